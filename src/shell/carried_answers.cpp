/*
 * Asks the router once for each named command, with an empty argument object and the main window's
 * page as caller, and joins the usable answers into one JSON object text.
 */
#include "shell/carried_answers.hpp"

#include <json-glib/json-glib.h>

#include "config/app_page.hpp"
#include "core/utf8.hpp"
#include "shell/json_text.hpp"

namespace kivrana {

namespace {

bool is_json(const std::string& text) {
  JsonParser* parser = json_parser_new();
  const bool parsed = json_parser_load_from_data(parser, text.c_str(), static_cast<gssize>(text.size()), nullptr);
  g_object_unref(parser);
  return parsed;
}

}  // namespace

std::string carried_answers(const CommandRouter& router, std::span<const std::string_view> commands) {
  std::string object = "{";
  for (const std::string_view command : commands) {
    const HostRequest request{std::string(command), "application/json", "{}",
                              {std::string(MAIN_WINDOW_LABEL), std::string(PAGE_ORIGIN)}};
    const std::optional<HostReply> reply = router ? router(request) : std::nullopt;
    if (!reply || reply->status != 200 || reply->content_type != "application/json") continue;
    // The body is pasted in unquoted, so one that does not parse would break the whole object.
    if (!is_valid_utf8(reply->body) || !is_json(reply->body)) continue;
    // A size above 1 means a member already follows the brace, so skipped commands leave no stray
    // comma.
    if (object.size() > 1) object += ',';
    object += json_text(command) + ':' + reply->body;
  }
  return object + '}';
}

}  // namespace kivrana
