/*
 * Fills this build's values into the feed address, fetches it and turns the answer into an offer,
 * an empty optional for no update, or an error. check_for_update parses the running version first,
 * so a malformed one fails before a request is made. The body is gathered piece by piece and then
 * handed to read_update_feed, which compares the versions.
 */
#include "core/update_check.hpp"

#include <cctype>

namespace kivrana {

namespace {

// The one package kind of this build: the program's own executable.
constexpr std::string_view kBundleType = "elf";

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Replaces each `name` in `text`; `ignore_case` for percent-encoded forms, whose hex digits may be either case.
std::string replace_all(std::string text, std::string_view name, std::string_view value, bool ignore_case) {
  // The size is read anew each round because a replacement changes it. Adding to `at` instead of
  // subtracting from the size keeps a text shorter than the name from wrapping the unsigned bound.
  for (std::size_t at = 0; at + name.size() <= text.size();) {
    if (ignore_case ? same_ignoring_case(std::string_view(text).substr(at, name.size()), name)
                    : std::string_view(text).substr(at, name.size()) == name) {
      text.replace(at, name.size(), value);
      // Skips the inserted value, so a value that contains the name is not expanded again in this
      // pass.
      at += value.size();
    } else {
      ++at;
    }
  }
  return text;
}

}  // namespace

std::string expand_feed_url(std::string_view url, std::string_view current_version) {
  const std::pair<std::string_view, std::string_view> variables[] = {
      {"current_version", current_version}, {"target", "linux"}, {"arch", build_architecture()}, {"bundle_type", kBundleType}};
  std::string text(url);
  for (const auto& [name, value] : variables) {
    text = replace_all(std::move(text), "{{" + std::string(name) + "}}", value, false);
    // With case ignored, "%7b%7barch%7d%7d" is replaced just like "%7B%7Barch%7D%7D".
    text = replace_all(std::move(text), "%7B%7B" + std::string(name) + "%7D%7D", value, true);
  }
  return text;
}

Result<std::optional<UpdateOffer>> check_for_update(const UpdateTransport& transport, std::string_view feed_url,
                                                    std::string_view running_version) {
  const auto running = parse_semantic_version(running_version);
  if (!running) return Error{running.error()};
  std::string body;
  const auto status = transport.client.get({expand_feed_url(feed_url, running_version), "application/json", transport.feed},
                                           [&body](std::string_view piece) {
                                             body += piece;
                                             return true;
                                           });
  if (!status) return Error{status.error()};
  // Tested before the range check, since 204 is also a 2xx status but brings no body to parse.
  if (*status == 204) return std::optional<UpdateOffer>();
  if (*status < 200 || *status >= 300) return Error{"update feed: the server answered " + std::to_string(*status)};
  return read_update_feed(body, *running, platform_key());
}

}  // namespace kivrana
