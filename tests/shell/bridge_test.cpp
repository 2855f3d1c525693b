#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include "answers.hpp"
#include "config/app_page.hpp"
#include "config/permission_set.hpp"

namespace kivrana {
namespace {

const CallerIdentity MAIN_PAGE{std::string(MAIN_WINDOW_LABEL), std::string(PAGE_ORIGIN)};

// One service "fs" with "readDir" echoing its path argument.
Bridge test_bridge() {
  HostService fs{"fs", {{"readDir", answer_now([](const HostCall& call) -> Result<HostReply> {
                           const auto path = call.args.text("path");
                           if (!path) return bad_arguments("readDir: the path is missing");
                           return HostReply::json(*path);
                         })}}};
  CommandRouter router = [](const HostRequest& request) -> std::optional<HostReply> {
    if (request.command == "get_launch_file") return HostReply::null();
    return std::nullopt;
  };
  return Bridge(router, {fs}, build_permission_set());
}

HostReply dispatched(const Bridge& bridge, HostRequest request) {
  std::optional<HostReply> reply;
  bridge.dispatch(request, answer_into(reply));
  EXPECT_TRUE(wait_for(reply)) << request.command;
  return reply.value_or(HostReply{});
}

TEST(Bridge, AnswersEachCallWithItsOutcomeAndCode) {
  const Bridge bridge = test_bridge();
  struct Case {
    const char* name;
    HostRequest request;
    int status;
    std::string body;
  } cases[] = {
      {"an operation", {"fs.readDir", "application/json", R"({"path":"/p"})", MAIN_PAGE}, 200, "/p"},
      {"an own command", {"get_launch_file", "", "", MAIN_PAGE}, 200, "null"},
      {"bad arguments", {"fs.readDir", "application/json", "{}", MAIN_PAGE}, 400,
       R"({"code":"bad_request","message":"readDir: the path is missing"})"},
      {"not JSON", {"fs.readDir", "application/json", "{", MAIN_PAGE}, 400, ""},
      {"granted, not implemented", {"fs.stat", "application/json", "{}", MAIN_PAGE}, 501,
       R"({"code":"unavailable","message":"fs.stat is not available"})"},
      {"granted, no such service", {"event.emit", "application/json", "{}", MAIN_PAGE}, 501,
       R"({"code":"unavailable","message":"event.emit is not available"})"},
      {"not granted", {"fs.chmod", "application/json", "{}", MAIN_PAGE}, 403, ""},
      {"unknown command", {"nope", "", "", MAIN_PAGE}, 404,
       R"({"code":"not_found","message":"unknown command: nope"})"},
      {"unknown service", {"nosuch.op", "", "", MAIN_PAGE}, 404,
       R"({"code":"not_found","message":"unknown command: nosuch.op"})"},
      {"another window", {"fs.readDir", "application/json", R"({"path":"/p"})", {"second", std::string(PAGE_ORIGIN)}},
       403, R"({"code":"refused","message":"fs.readDir is not allowed from this page"})"},
      {"another origin", {"get_launch_file", "", "", {std::string(MAIN_WINDOW_LABEL), "https://example.com"}}, 403,
       R"({"code":"refused","message":"get_launch_file is not allowed from this page"})"},
  };
  for (const auto& c : cases) {
    const HostReply reply = dispatched(bridge, c.request);
    EXPECT_EQ(reply.status, c.status) << c.name;
    if (!c.body.empty()) {
      EXPECT_EQ(reply.body, c.body) << c.name;
    }
    if (c.status != 200) {
      EXPECT_EQ(reply.content_type, "application/json") << c.name;
    }
  }
}

TEST(Bridge, BinaryBodyReachesTheOperationWithoutArguments) {
  std::string seen;
  HostService image{"image", {{"renderBytes", answer_now([&seen](const HostCall& call) -> Result<HostReply> {
                                 seen = call.request.body;
                                 return HostReply::null();
                               })}}};
  const Bridge bridge({}, {image}, build_permission_set());
  const std::string body("\0\xff{", 3);
  const HostReply reply = dispatched(bridge, {"image.renderBytes", "application/octet-stream", body, MAIN_PAGE});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(seen, body);
}

}  // namespace
}  // namespace kivrana
