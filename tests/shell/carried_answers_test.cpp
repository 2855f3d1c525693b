#include "shell/carried_answers.hpp"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <array>

#include "shell/command_router.hpp"
#include "shell/host_script.hpp"
#include "shell/launch_file.hpp"

namespace kivrana {
namespace {

constexpr std::array<std::string_view, 2> OWN = {"get_launch_file", "total_memory_mb"};

CommandRouter router_of(std::shared_ptr<LaunchFile> launch) {
  return [launch](const HostRequest& request) { return command_router(*launch, request); };
}

// The carried object's member `name` as text ("" when it is no text), failing when the object does not parse.
std::string carried_text(const std::string& object, const char* name) {
  JsonParser* parser = json_parser_new();
  EXPECT_TRUE(json_parser_load_from_data(parser, object.c_str(), -1, nullptr)) << object;
  JsonNode* root = json_parser_get_root(parser);
  std::string text;
  if (root && JSON_NODE_HOLDS_OBJECT(root)) {
    JsonNode* member = json_object_get_member(json_node_get_object(root), name);
    if (member && json_node_get_value_type(member) == G_TYPE_STRING) text = json_node_get_string(member);
  }
  g_object_unref(parser);
  return text;
}

TEST(CarriedAnswers, AHostileLaunchPathTravelsAsDataNotScript) {
  const std::string paths[] = {
      "/photos/IMG_0001.JPG",
      "/p/it's \"q\" a\\b <\u2028/script> x\u2029y.jpg",
      "/p/a</script><script>alert(1)</script>.jpg",
      "/p/\"+alert(1)+\"/\\\"});alert(1);//.jpg",
      "/p/tab\there\nline.jpg",
  };
  for (const std::string& path : paths) {
    const std::string object = carried_answers(router_of(std::make_shared<LaunchFile>(path)), OWN);
    EXPECT_EQ(carried_text(object, "get_launch_file"), path);
    // No closing tag and no raw line separator can end the script or the literal early.
    EXPECT_EQ(object.find('<'), std::string::npos) << object;
    EXPECT_EQ(object.find("\u2028"), std::string::npos) << object;
    EXPECT_EQ(object.find("\u2029"), std::string::npos) << object;
    EXPECT_EQ(object.find('\n'), std::string::npos) << object;
  }
}

TEST(CarriedAnswers, CarriesOnlyWhatTheRouterAnswersWithJsonText) {
  const CommandRouter router = [](const HostRequest& request) -> std::optional<HostReply> {
    if (request.command == "null") return HostReply::null();
    if (request.command == "number") return HostReply::json("16384");
    if (request.command == "bytes") return HostReply::bytes("\x01\x02");
    if (request.command == "refused") return HostReply::error(Error{"no"});
    if (request.command == "not_json") return HostReply::json("alert(1)");
    if (request.command == "not_utf8") return HostReply::json("\"/p/\xff\xfe.jpg\"");
    return std::nullopt;
  };
  const std::array<std::string_view, 7> asked = {"null", "number", "bytes", "refused", "not_json", "not_utf8", "unknown"};
  EXPECT_EQ(carried_answers(router, asked), R"({"null":null,"number":16384})");
  EXPECT_EQ(carried_answers(nullptr, asked), "{}");
  EXPECT_EQ(carried_answers(router, {}), "{}");
}

TEST(CarriedAnswers, NoLaunchPathIsCarriedAsNull) {
  const std::string object = carried_answers(router_of(std::make_shared<LaunchFile>(std::nullopt)), OWN);
  EXPECT_TRUE(object.starts_with(R"({"get_launch_file":null,"total_memory_mb":)")) << object;
}

TEST(CarriedAnswers, TheCoreScriptTakesThemInPlaceOfItsEmptyObject) {
  const std::string object = R"({"get_launch_file":"/p/a.jpg"})";
  const std::string script = host_core_script(object);
  EXPECT_NE(script.find("const CARRIED = Object.freeze(" + object + ");"), std::string::npos);
  EXPECT_EQ(script.size(), host_script("core").size() - std::string_view("{/* carried answers */}").size() + object.size());
}

}  // namespace
}  // namespace kivrana
