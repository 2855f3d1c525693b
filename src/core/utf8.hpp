#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivrana {

struct Utf8Char {
  char32_t value = 0;
  std::size_t length = 1;  // bytes taken; for a broken sequence, its longest well-formed start
  bool valid = false;
};

// The character that starts at text[pos] (pos < text.size()).
Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// The text cut to at most `max_chars` characters of valid UTF-8, the last of
// them "…" when anything was cut.
std::string capped_text(std::string_view utf8, std::size_t max_chars);

}  // namespace kivrana
