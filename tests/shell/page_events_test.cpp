/*
 * Runs the scripts built by page_event_script under node and checks that event names and payloads
 * arrive as data, whatever characters they hold. Each case's script is written to a temporary file
 * behind a stub window, and node's standard output is compared with the expected JSON text. Node
 * must be on the PATH for this to work.
 */
#include "shell/page_events.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace kivrana {
namespace {

// Runs the event script under node with a __HOST__ that prints what __emit
// receives, as JSON; "" when nothing was emitted.
std::string emitted_by(const std::string& script) {
  char path[] = "/tmp/kivrana-event-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return "cannot write the script";
  ::close(fd);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before node opens it.
  std::ofstream(path) << "const window = { __HOST__: { __emit: (name, payload) => "
                         "process.stdout.write(JSON.stringify([name, payload])) } };\n"
                      << script << "\n";
  FILE* node = ::popen(("node " + std::string(path)).c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; node && (got = std::fread(buffer, 1, sizeof buffer, node)) > 0;) out.append(buffer, got);
  if (node) ::pclose(node);
  std::remove(path);
  return out;
}

TEST(PageEvents, NameAndPayloadStayDataWhateverTheyHold) {
  struct Case {
    const char* name;
    std::string event;
    std::string payload;
    std::string emitted;
  } cases[] = {
      {"plain", "progress", R"({"n":1})", R"(["progress",{"n":1}])"},
      {"quote and call in the name", R"("); globalThis.hit = 1; (")", "null",
       R"(["\"); globalThis.hit = 1; (\"",null])"},
      {"script end in the payload", "e", R"("</script><script>x()</script>")",
       R"(["e","</script><script>x()</script>"])"},
      {"line separators", "e\xe2\x80\xa8" "f", "\"a\xe2\x80\xa9" "b\"", "[\"e\xe2\x80\xa8" "f\",\"a\xe2\x80\xa9" "b\"]"},
      {"a NUL in the name", std::string("a\0b", 3), "1", R"(["a\u0000b",1])"},
      {"payload that is not JSON", "e", "alert(1)", ""},
  };
  for (const auto& c : cases) {
    const std::string script = page_event_script(c.event, c.payload);
    // An HTML parser ends an inline script at "</script" even inside a string literal, so the
    // sequence must be absent here yet reappear in what node emits.
    EXPECT_EQ(script.find("</"), std::string::npos) << c.name;
    EXPECT_EQ(emitted_by(script), c.emitted) << c.name;
  }
}

}  // namespace
}  // namespace kivrana
