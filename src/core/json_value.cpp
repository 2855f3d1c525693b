/*
 * Parses a complete JSON text into a tree of JsonValue by recursive descent. The size limit and
 * the UTF-8 check come first, then one Reader moves a single byte cursor forward through the text,
 * and each read method leaves it just past what it accepted. A method that returns false has
 * recorded its message, which document() turns into the Error while the half-built tree is
 * dropped.
 */
#include "core/json_value.hpp"

#include <charconv>
#include <cmath>

#include "core/utf8.hpp"

namespace kivrana {

namespace {

class Reader {
 public:
  Reader(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  Result<JsonValue> document() {
    JsonValue value;
    if (!read_value(value, 0)) return Error{failure_};
    skip_space();
    if (at_ != text_.size()) return fail_at("text after the value");
    return value;
  }

 private:
  // The offset is zero-based and taken from the cursor as it stands, which may already be past the
  // offending byte.
  Error fail_at(const char* what) {
    failure_ = std::string("JSON: ") + what + " at byte " + std::to_string(at_);
    return Error{failure_};
  }
  bool fail(const char* what) {
    fail_at(what);
    return false;
  }

  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Checks no word boundary: "truex" is taken as true, and the leftover x is then refused by the
  // caller.
  bool take_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Expects a freshly constructed value, since null leaves it untouched and containers append to
  // it. The depth is the number of containers already open.
  bool read_value(JsonValue& value, std::size_t depth) {
    skip_space();
    if (at_ >= text_.size()) return fail("missing value");
    const char c = text_[at_];
    if (c == '{' || c == '[') {
      // Bounds the recursion, and so the stack. With a limit of 2, "[[1]]" passes and a third open
      // bracket fails.
      if (depth >= max_depth_) return fail("nesting too deep");
      return c == '{' ? read_object(value, depth + 1) : read_array(value, depth + 1);
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::string;
      return read_string(value.text);
    }
    if (take_word("true") || take_word("false")) {
      value.kind = JsonValue::Kind::boolean;
      // Still the first character seen before the word was taken, so it tells true from false.
      value.boolean = c == 't';
      return true;
    }
    if (take_word("null")) return true;
    return read_number(value);
  }

  // The cursor is on the opening brace. After a comma the loop demands another name, so a trailing
  // comma fails. Repeated names are all kept, in text order.
  bool read_object(JsonValue& value, std::size_t depth) {
    value.kind = JsonValue::Kind::object;
    ++at_;
    skip_space();
    if (take('}')) return true;
    do {
      skip_space();
      std::string name;
      if (at_ >= text_.size() || text_[at_] != '"') return fail("member name expected");
      if (!read_string(name)) return false;
      skip_space();
      if (!take(':')) return fail("':' expected");
      JsonValue member;
      if (!read_value(member, depth)) return false;
      value.members.emplace_back(std::move(name), std::move(member));
      skip_space();
    } while (take(','));
    return take('}') || fail("'}' expected");
  }

  // A comma must be followed by a value: in "[1,]" the closing bracket reaches read_number, which
  // refuses it.
  bool read_array(JsonValue& value, std::size_t depth) {
    value.kind = JsonValue::Kind::array;
    ++at_;
    skip_space();
    if (take(']')) return true;
    do {
      JsonValue item;
      if (!read_value(item, depth)) return false;
      value.items.push_back(std::move(item));
      skip_space();
    } while (take(','));
    return take(']') || fail("']' expected");
  }

  bool read_hex4(unsigned& code) {
    if (at_ + 4 > text_.size()) return fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      code <<= 4;
      if (h >= '0' && h <= '9') code |= h - '0';
      else if (h >= 'a' && h <= 'f') code |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') code |= h - 'A' + 10;
      else return fail("bad \\u escape");
    }
    return true;
  }

  // Expects a code point up to 0x10FFFF that is no surrogate, which read_escape ensures. For
  // example, 0x20AC becomes the bytes E2 82 AC.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool read_escape(std::string& out) {
    if (at_ >= text_.size()) return fail("unfinished escape");
    const char c = text_[at_++];
    switch (c) {
      case '"': case '\\': case '/': out += c; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return fail("unknown escape");
    }
    unsigned code = 0;
    if (!read_hex4(code)) return false;
    // Surrogates have no UTF-8 form, so a high one must be followed at once by an escaped low one.
    // Letting either through alone would put invalid UTF-8 in the result.
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low = 0;
      if (!take('\\') || !take('u') || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF)
        return fail("lone high surrogate");
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  // The cursor must be on the opening quote, which is skipped unchecked. Bytes outside escapes are
  // copied as they are, because parse_json has already checked the encoding.
  bool read_string(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
      // control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c == '\\') {
        if (!read_escape(out)) return false;
      } else {
        out += c;
      }
    }
    return fail("unterminated string");
  }

  bool read_number(JsonValue& value) {
    const std::size_t start = at_;
    take('-');
    // Nothing more is read after a leading zero, so "012" yields 0 and leaves "12" for the caller
    // to refuse.
    if (take('0')) {
    } else if (!read_digits()) {
      return fail("unexpected character");
    }
    if (take('.') && !read_digits()) return fail("digits expected after '.'");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!read_digits()) return fail("digits expected in the exponent");
    }
    // from_chars ignores the locale, unlike strtod.
    value.kind = JsonValue::Kind::number;
    // The scan above has fixed the extent and the grammar, so spellings such as "inf", which
    // from_chars would accept, never get here. A value like 1e999 is refused as out of range.
    const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + at_, value.number);
    return (ec == std::errc{} && end == text_.data() + at_ && std::isfinite(value.number)) || fail("number out of range");
  }

  bool read_digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  // Only a view: the caller's text must outlive the Reader. The resulting values own copies of
  // their strings.
  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
  std::string failure_;
};

}  // namespace

// Searches from the back, so the last of repeated names wins: {"a":1,"a":2} gives 2. The pointer
// refers into this value and lasts only while its members stay unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

Result<JsonValue> parse_json(std::string_view text, JsonLimits limits) {
  // Comes before the UTF-8 check so that an oversized text is refused without being scanned;
  // exactly max_bytes still passes.
  if (text.size() > limits.max_bytes)
    return Error{"JSON: the text has " + std::to_string(text.size()) + " bytes, more than " +
                 std::to_string(limits.max_bytes)};
  if (!is_valid_utf8(text)) return Error{"JSON: the text is not UTF-8"};
  return Reader(text, limits.max_depth).document();
}

}  // namespace kivrana
