#pragma once
// What the update tests share: a transport that trusts the test CA, with short
// time limits, and feed texts.
#include <elf.h>

#include <string>

#include "core/elf_identity.hpp"
#include "core/update_check.hpp"
#include "https_test_server.hpp"
#include "test_files.hpp"

namespace kivrana {

using namespace std::chrono_literals;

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

inline ElfIdentity running_identity() { return *read_elf_identity(std::filesystem::path("/proc/self/exe")); }

// The ELF header of this test program, made out for `machine`, and a body.
inline std::string elf_program(const std::string& body, std::uint16_t machine = running_identity().machine) {
  std::string header(sizeof(Elf64_Ehdr), '\0');
  std::ifstream("/proc/self/exe", std::ios::binary).read(header.data(), static_cast<std::streamsize>(header.size()));
  header[EI_NIDENT + 2] = static_cast<char>(machine & 0xff);
  header[EI_NIDENT + 3] = static_cast<char>(machine >> 8);
  return header + body;
}

}  // namespace kivrana
