#pragma once
// JSON texts of answers and events, built from host values.
#include <json-glib/json-glib.h>

#include <string>
#include <string_view>

namespace kivrana {

// A JSON string literal of UTF-8 text, NUL characters included. It is safe
// inside a script too: "<" and the line separators U+2028/U+2029 are escaped.
std::string json_text(std::string_view utf8);
std::string json_bool(bool value);

// Turns a JSON node into its text and frees it.
std::string json_take(JsonNode* node);

}  // namespace kivrana
