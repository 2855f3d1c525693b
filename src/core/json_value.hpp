#pragma once
// A small strict JSON reader for documents from outside (the update feed):
// the text's size and the nesting depth are bounded before anything is built.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;                              // of an array
  std::vector<std::pair<std::string, JsonValue>> members;  // of an object, in document order

  // The member of an object by name (the last one when repeated), or null.
  const JsonValue* member(std::string_view name) const;
};

struct JsonLimits {
  std::size_t max_bytes;
  std::size_t max_depth;  // arrays and objects inside each other
};

// RFC 8259 text in UTF-8; fails beyond the limits.
Result<JsonValue> parse_json(std::string_view text, JsonLimits limits);

}  // namespace kivrana
