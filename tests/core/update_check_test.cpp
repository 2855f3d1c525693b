#include "core/update_check.hpp"

#include <gtest/gtest.h>

#include "update_test_support.hpp"

namespace kivrana {
namespace {

constexpr const char* kRunning = "1.19.0";
const std::string kPackageUrl = "https://updates.example/kivrana/kivrana-1.20.0";
const std::string kSignature = "dW50cnVzdGVkIGNvbW1lbnQ6IHg=";

std::string feed_with(const std::string& members) { return "{" + members + "}"; }

TEST(UpdateCheck, FeedAnswers) {
  const std::string good_entry = "\"url\": " + json_string(kPackageUrl) + ", \"signature\": " + json_string(kSignature);
  auto with_url = [](const std::string& url) { return platform_feed("1.20.0", url, kSignature); };
  struct Case {
    const char* what;
    TestReply reply;
    const char* offered;  // the version offered, "" for none, nullptr for a failure
  } cases[] = {
      // answers that mean no update
      {"204", {.status = 204}, ""},
      {"equal", {.body = platform_feed("1.19.0", kPackageUrl, kSignature)}, ""},
      {"older", {.body = platform_feed("1.18.3", kPackageUrl, kSignature)}, ""},
      {"equal with build metadata", {.body = platform_feed("1.19.0+build.9", kPackageUrl, kSignature)}, ""},
      // offers
      {"newer", {.body = platform_feed("1.20.0", kPackageUrl, kSignature)}, "1.20.0"},
      {"pre-release of the next", {.body = platform_feed("1.20.0-rc.1", kPackageUrl, kSignature)}, "1.20.0-rc.1"},
      {"build metadata", {.body = platform_feed("1.20.0+build", kPackageUrl, kSignature)}, "1.20.0+build"},
      {"top-level form", {.body = feed_with("\"version\": \"1.20.0\", " + good_entry)}, "1.20.0"},
      // server failures
      {"404", {.status = 404}, nullptr},
      {"500", {.status = 500, .body = platform_feed("1.20.0", kPackageUrl, kSignature)}, nullptr},
      {"503", {.status = 503}, nullptr},
      // not a feed
      {"not JSON", {.body = "<html>maintenance</html>"}, nullptr},
      {"too big", {.body = feed_with("\"version\": \"1.20.0\", \"notes\": " + json_string(std::string(70000, 'n')))}, nullptr},
      {"too deep", {.body = feed_with("\"version\": \"1.20.0\", \"x\": " + std::string(20, '[') + std::string(20, ']'))}, nullptr},
      {"an array", {.body = "[]"}, nullptr},
      {"version missing", {.body = feed_with(good_entry)}, nullptr},
      {"version a number", {.body = feed_with("\"version\": 1.2, " + good_entry)}, nullptr},
      {"version 1.20", {.body = platform_feed("1.20", kPackageUrl, kSignature)}, nullptr},
      {"version v1.20.0", {.body = platform_feed("v1.20.0", kPackageUrl, kSignature)}, nullptr},
      {"notes a number", {.body = feed_with("\"version\": \"1.20.0\", \"notes\": 3, " + good_entry)}, nullptr},
      {"platforms not an object", {.body = feed_with("\"version\": \"1.20.0\", \"platforms\": [], " + good_entry)}, nullptr},
      {"platforms without this platform",
       {.body = feed_with("\"version\": \"1.20.0\", \"platforms\": {\"windows-x86_64\": {" + good_entry + "}}")},
       nullptr},
      {"entry not an object",
       {.body = feed_with("\"version\": \"1.20.0\", \"platforms\": {" + json_string(platform_key()) + ": \"x\"}")},
       nullptr},
      {"top-level form without a signature", {.body = feed_with("\"version\": \"1.20.0\", \"url\": " + json_string(kPackageUrl))}, nullptr},
      // package addresses
      {"http address", {.body = with_url("http://updates.example/kivrana")}, nullptr},
      {"file address", {.body = with_url("file:///usr/bin/kivrana")}, nullptr},
      {"user name", {.body = with_url("https://user:secret@updates.example/kivrana")}, nullptr},
      {"control character", {.body = with_url("https://updates.example/kiv\x01rana")}, nullptr},
      {"space", {.body = with_url("https://updates.example/kiv rana")}, nullptr},
      {"relative", {.body = with_url("/kivrana/kivrana-1.20.0")}, nullptr},
      {"3 KiB", {.body = with_url("https://updates.example/" + std::string(3072, 'a'))}, nullptr},
      // signatures
      {"signature not Base64", {.body = platform_feed("1.20.0", kPackageUrl, "not base64!")}, nullptr},
      {"signature huge", {.body = platform_feed("1.20.0", kPackageUrl, std::string(8192, 'A'))}, nullptr},
  };
  HttpsTestServer server;
  const UpdateTransport transport = test_transport();
  for (const auto& c : cases) {
    server.route("/feed", c.reply);
    const auto answer = check_for_update(transport, server.url("/feed"), kRunning);
    if (!c.offered) {
      EXPECT_FALSE(answer.ok()) << c.what;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error();
    EXPECT_EQ(answer->has_value(), *c.offered != '\0') << c.what;
    if (answer->has_value()) {
      EXPECT_EQ((*answer)->version, c.offered) << c.what;
      EXPECT_EQ((*answer)->url, kPackageUrl) << c.what;
      EXPECT_EQ((*answer)->signature, kSignature) << c.what;
    }
  }
}

TEST(UpdateCheck, AsksForJsonAsTheUpdater) {
  HttpsTestServer server;
  server.route("/feed", {.status = 204});
  ASSERT_TRUE(check_for_update(test_transport(), server.url("/feed"), kRunning).ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "kivrana-updater/1.19.0");
}

TEST(UpdateCheck, FollowsAtMostFiveHttpsRedirects) {
  HttpsTestServer server;
  server.route("/feed", {.body = platform_feed("1.20.0", kPackageUrl, kSignature)});
  for (int hop = 0; hop < 6; ++hop)
    server.route("/hop" + std::to_string(hop),
                 {.status = 302, .headers = {{"Location", hop == 5 ? "/feed" : "/hop" + std::to_string(hop + 1)}}});
  server.route("/loop", {.status = 301, .headers = {{"Location", "/loop"}}});
  server.route("/plain", {.status = 302, .headers = {{"Location", "http" + server.url("/feed").substr(5)}}});
  const UpdateTransport transport = test_transport();

  const auto five = check_for_update(transport, server.url("/hop1"), kRunning);
  ASSERT_TRUE(five.ok()) << five.error();
  EXPECT_TRUE(five->has_value());
  EXPECT_FALSE(check_for_update(transport, server.url("/hop0"), kRunning).ok()) << "six redirects";
  EXPECT_FALSE(check_for_update(transport, server.url("/loop"), kRunning).ok());
  EXPECT_FALSE(check_for_update(transport, server.url("/plain"), kRunning).ok());
}

TEST(UpdateCheck, OnlyAVerifiedHttpsServerIsAsked) {
  const TestCertificates& certs = TestCertificates::get();
  HttpsTestServer other_name(certs.other_name_cert, certs.other_name_key);
  HttpsTestServer unknown_ca(certs.self_signed_cert, certs.self_signed_key);
  HttpsTestServer good;
  for (HttpsTestServer* server : {&other_name, &unknown_ca, &good})
    server->route("/feed", {.body = platform_feed("1.20.0", kPackageUrl, kSignature)});
  const UpdateTransport transport = test_transport();
  ASSERT_TRUE(check_for_update(transport, good.url("/feed"), kRunning).ok());
  EXPECT_FALSE(check_for_update(transport, other_name.url("/feed"), kRunning).ok()) << "wrong host";
  EXPECT_FALSE(check_for_update(transport, unknown_ca.url("/feed"), kRunning).ok()) << "wrong certificate";
  EXPECT_FALSE(check_for_update(transport, "http" + good.url("/feed").substr(5), kRunning).ok()) << "plain http";

  UpdateTransport system_trust = test_transport();
  system_trust.client = HttpsClient();
  EXPECT_FALSE(check_for_update(system_trust, good.url("/feed"), kRunning).ok()) << "without the test CA";
}

TEST(UpdateCheck, ASilentServerEndsByTheStallLimitOrTheTimeLimit) {
  HttpsTestServer server;
  server.route("/feed", {.mode = TestReply::Mode::silent});
  struct Case {
    TransferLimits limits;
    const char* reason;
  } cases[] = {
      {{MAX_FEED_BYTES, 2s, 5s, 1s}, "too slow"},
      {{MAX_FEED_BYTES, 2s, 1500ms, 10s}, "timed out"},
  };
  for (const auto& c : cases) {
    UpdateTransport transport = test_transport();
    transport.feed = c.limits;
    const auto answer = check_for_update(transport, server.url("/feed"), kRunning);
    ASSERT_FALSE(answer.ok()) << c.reason;
    EXPECT_NE(answer.error().find(c.reason), std::string::npos) << answer.error();
  }
}

TEST(UpdateCheck, ExpandsTheAddressTemplate) {
  const std::string arch(build_architecture());
  EXPECT_EQ(expand_feed_url("https://u.example/kivrana/latest.json", "1.19.0"), "https://u.example/kivrana/latest.json");
  EXPECT_EQ(expand_feed_url("https://u.example/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", "1.19.0"),
            "https://u.example/linux/" + arch + "/1.19.0?k=elf");
  EXPECT_EQ(expand_feed_url("https://u.example/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D", "1.19.0"),
            "https://u.example/linux-" + arch + "/1.19.0");
  EXPECT_EQ(expand_feed_url("https://u.example/{{other}}/{{target}", "1.19.0"), "https://u.example/{{other}}/{{target}");
  EXPECT_EQ(platform_key(), "linux-" + arch);
}

}  // namespace
}  // namespace kivrana
