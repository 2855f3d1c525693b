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

}  // namespace
}  // namespace kivrana
