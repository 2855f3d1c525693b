#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kivrana {
namespace {

TEST(Utf8, WellFormedOnly) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xe5\x86\x99", true},          // U+5199
      {"\xf0\x9f\x93\xb7", true},      // U+1F4F7
      {"\xc3", false},                 // cut short
      {"\x80", false},                 // stray continuation byte
      {"\xc0\xaf", false},             // overlong "/"
      {"\xe0\x80\xaf", false},         // overlong "/"
      {"\xed\xa0\x80", false},         // surrogate
      {"\xf4\x90\x80\x80", false},     // past U+10FFFF
      {"\xff", false},
      {"\xe5\x86", false},           // three-byte form cut short
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, CappedTextEndsInAnEllipsisAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    std::string capped;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "ab\u2026"},
      {"\u524a\u9664\u5019\u88dc", 4, "\u524a\u9664\u5019\u88dc"},
      {"\u524a\u9664\u5019\u88dc", 3, "\u524a\u9664\u2026"},
      {"a\U0001F4F7b", 2, "a\u2026"},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(capped_text(c.text, c.max_chars), c.capped) << c.text << " " << c.max_chars;
}

}  // namespace
}  // namespace kivrana
