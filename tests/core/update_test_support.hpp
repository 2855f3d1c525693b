#pragma once
// What the update tests share: a transport that trusts the test CA, with short
// time limits, and feed texts.
#include <string>

#include "core/update_check.hpp"
#include "https_test_server.hpp"

namespace kivrana {

inline UpdateTransport test_transport(std::uint64_t package_cap = 1 << 20) {
  return {HttpsClient(TestCertificates::get().ca.string()), {MAX_FEED_BYTES, 2s, 3s, 1s}, {package_cap, 2s, 5s, 1s}};
}

inline std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// A feed with this build's platform entry.
inline std::string platform_feed(const std::string& version, const std::string& url, const std::string& signature) {
  return "{\"version\": " + json_string(version) + ", \"notes\": \"fixes\", \"pub_date\": \"2026-12-01T00:00:00Z\"," +
         " \"platforms\": {\"windows-x86_64\": {\"url\": \"https://example.invalid/x.msi\", \"signature\": \"eA==\"}, " +
         json_string(platform_key()) + ": {\"url\": " + json_string(url) + ", \"signature\": " + json_string(signature) +
         "}}}";
}

}  // namespace kivrana
