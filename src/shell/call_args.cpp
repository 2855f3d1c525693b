/*
 * Turns the body of a page call into a checked argument object and reads typed members from it.
 * parse() rejects NUL characters in the raw text, lets json-glib build the tree, then checks that
 * the root is an object and its texts are valid UTF-8. The accessors rely on these checks: they
 * read root_ as an object without testing it again. An absent member and one of the wrong type
 * give the same empty result, and holds() helps to tell them apart.
 */
#include "shell/call_args.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

namespace {

// A NUL byte, or a \u0000 escape; escapes stand only inside strings, so
// skipping each escaped character is enough to read them right.
bool holds_nul(std::string_view json) {
  for (std::size_t at = 0; at < json.size(); ++at) {
    if (json[at] == '\0') return true;
    if (json[at] != '\\') continue;
    // In an escaped backslash followed by u0000, the first backslash sees another backslash next,
    // not u0000, and the step below skips that one; the rest is plain text and passes. When a
    // backslash is the last byte, substr starts at the end and gives an empty view, which is
    // allowed.
    if (json.substr(at + 1, 5) == "u0000") return true;
    ++at;
  }
  return false;
}

// Every member name and string value is valid UTF-8; the parser turns an
// escaped lone surrogate into bytes that are not.
bool all_text_valid(JsonNode* root) {
  // Walks the tree with its own stack instead of recursion, so deeply nested arguments do not use
  // up the call stack here. The order of the visit does not matter, since one bad text fails the
  // whole.
  std::vector<JsonNode*> pending = {root};
  while (!pending.empty()) {
    JsonNode* node = pending.back();
    pending.pop_back();
    if (JSON_NODE_HOLDS_OBJECT(node)) {
      JsonObjectIter members;
      const gchar* name;
      JsonNode* value;
      json_object_iter_init(&members, json_node_get_object(node));
      while (json_object_iter_next(&members, &name, &value)) {
        if (!is_valid_utf8(name)) return false;
        pending.push_back(value);
      }
    } else if (JSON_NODE_HOLDS_ARRAY(node)) {
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) pending.push_back(json_array_get_element(array, i));
    } else if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) {
      if (!is_valid_utf8(json_node_get_string(node))) return false;
    }
  }
  return true;
}

}  // namespace

// An empty object instead of a null root lets the accessors work unchanged, each finding no
// member.
CallArgs CallArgs::none() { return CallArgs(json_node_init_object(json_node_alloc(), json_object_new())); }

Result<CallArgs> CallArgs::parse(const HostRequest& request) {
  if (request.body.empty()) return none();
  // Has to come before the parser, since its C strings would no longer show where a NUL had cut
  // them.
  if (holds_nul(request.body)) return bad_arguments(request.command + ": the arguments hold a NUL character");
  JsonParser* parser = json_parser_new_immutable();
  GError* error = nullptr;
  if (!json_parser_load_from_data(parser, request.body.data(), static_cast<gssize>(request.body.size()), &error)) {
    std::string message = request.command + ": the arguments are not JSON: " + error->message;
    g_error_free(error);
    g_object_unref(parser);
    return bad_arguments(std::move(message));
  }
  // Stealing the root passes its ownership to this function, so the tree outlives the parser
  // released next.
  JsonNode* root = json_parser_steal_root(parser);
  g_object_unref(parser);
  // Owns the root from here, so the error returns below release it too. The root is null when the
  // body holds only white space.
  CallArgs args(root);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return bad_arguments(request.command + ": the arguments are not an object");
  if (!all_text_valid(root))
    return bad_arguments(request.command + ": the arguments hold text that is not valid Unicode");
  return args;
}

CallArgs::~CallArgs() {
  // Null after a move. A moved-from object may only be destroyed, as the accessors would read
  // through the null root.
  if (root_) json_node_unref(root_);
}

// The node returned is borrowed from the tree and valid as long as this object. Objects, arrays
// and null are not values in json-glib's sense and give nothing.
JsonNode* CallArgs::member(const char* name, GType type) const {
  JsonNode* node = json_object_get_member(json_node_get_object(root_), name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node)) return nullptr;
  const GType held = json_node_get_value_type(node);
  // The parser stores 3 as an integer and 3.5 as a double, so a request for a number accepts both.
  if (type == G_TYPE_DOUBLE) return held == G_TYPE_DOUBLE || held == G_TYPE_INT64 ? node : nullptr;
  return held == type ? node : nullptr;
}

std::optional<std::string> CallArgs::text(const char* name) const {
  JsonNode* node = member(name, G_TYPE_STRING);
  return node ? std::optional<std::string>(json_node_get_string(node)) : std::nullopt;
}

std::optional<std::vector<std::string>> CallArgs::texts(const char* name) const {
  JsonNode* node = json_object_get_member(json_node_get_object(root_), name);
  if (!node || !JSON_NODE_HOLDS_ARRAY(node)) return std::nullopt;
  JsonArray* array = json_node_get_array(node);
  std::vector<std::string> out;
  for (guint i = 0; i < json_array_get_length(array); ++i) {
    JsonNode* element = json_array_get_element(array, i);
    // One element of another type voids the whole list: ["a", 1] gives nothing, while [] gives an
    // empty list.
    if (!JSON_NODE_HOLDS_VALUE(element) || json_node_get_value_type(element) != G_TYPE_STRING) return std::nullopt;
    out.emplace_back(json_node_get_string(element));
  }
  return out;
}

std::optional<CallArgs> CallArgs::object(const char* name) const {
  JsonNode* node = json_object_get_member(json_node_get_object(root_), name);
  if (!node || !JSON_NODE_HOLDS_OBJECT(node)) return std::nullopt;
  // The extra reference is owned by the new object, so it can outlive the one it was read from.
  return CallArgs(json_node_ref(node));
}

bool CallArgs::holds(const char* name) const {
  JsonNode* node = json_object_get_member(json_node_get_object(root_), name);
  return node && !JSON_NODE_HOLDS_NULL(node);
}

std::optional<bool> CallArgs::flag(const char* name) const {
  JsonNode* node = member(name, G_TYPE_BOOLEAN);
  return node ? std::optional<bool>(json_node_get_boolean(node)) : std::nullopt;
}

std::optional<double> CallArgs::number(const char* name) const {
  JsonNode* node = member(name, G_TYPE_DOUBLE);
  if (!node) return std::nullopt;
  return json_node_get_value_type(node) == G_TYPE_INT64 ? static_cast<double>(json_node_get_int(node))
                                                        : json_node_get_double(node);
}

std::optional<uint64_t> CallArgs::count(const char* name) const {
  constexpr double kLargestExact = 9007199254740992.0;  // 2^53
  const auto value = number(name);
  // The range is checked before the cast, because converting a double outside the target's range
  // is undefined. 3 and 3.0 both give 3; -1 and 2.5 give nothing.
  if (!value || !std::isfinite(*value) || *value < 0 || *value > kLargestExact || std::floor(*value) != *value)
    return std::nullopt;
  return static_cast<uint64_t>(*value);
}

}  // namespace kivrana
