/*
 * Decodes UTF-8 one character at a time and builds validation and shortening on that.
 * decode_utf8_at reports a length of at least 1 even for broken input, so loops that step by it
 * come to an end.
 */
#include "core/utf8.hpp"

namespace kivrana {

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  // The sequence's length and the range its second byte must fall in; these
  // ranges leave out overlong forms, surrogates and values past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  // Reached for 0x80 to 0xC1 and 0xF5 to 0xFF, which cannot start a character; the default result
  // is invalid with length 1.
  if (length == 0) return {};
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // For C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9.
  char32_t value = lead & (0x7F >> length);
  std::size_t taken = 1;
  while (taken < length && pos + taken < text.size()) {
    const unsigned char c = byte(pos + taken);
    if (c < (taken == 1 ? low : 0x80) || c > (taken == 1 ? high : 0xBF)) break;
    value = (value << 6) | (c & 0x3F);
    ++taken;
  }
  // The byte that broke the sequence is not counted, so the next call starts on it: E2 82 41 gives
  // length 2, then 'A'.
  if (taken < length) return {0, taken, false};
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_at(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

std::string capped_text(std::string_view utf8, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t keep = 0;  // bytes of the first max_chars - 1 characters
  for (std::size_t pos = 0; pos < utf8.size(); ++chars) {
    if (chars + 1 == max_chars) keep = pos;
    // Reached only when another character follows the first max_chars. With a limit of 3, "abcd"
    // has keep = 2 and becomes "ab…", while "abc" leaves the loop and returns whole.
    if (chars == max_chars) return max_chars == 0 ? std::string() : std::string(utf8.substr(0, keep)) + "\u2026";
    pos += decode_utf8_at(utf8, pos).length;
  }
  return std::string(utf8);
}

}  // namespace kivrana
