#include "shell/call_args.hpp"

#include <cmath>
#include <cstdio>

namespace kivrana {

Result<CallArgs> CallArgs::parse(const HostRequest& request) {
  if (request.body.empty()) return CallArgs(json_node_init_object(json_node_alloc(), json_object_new()));
  JsonParser* parser = json_parser_new_immutable();
  GError* error = nullptr;
  if (!json_parser_load_from_data(parser, request.body.data(), static_cast<gssize>(request.body.size()), &error)) {
    std::string message = request.command + ": the arguments are not JSON: " + error->message;
    g_error_free(error);
    g_object_unref(parser);
    return Error{std::move(message)};
  }
  JsonNode* root = json_parser_steal_root(parser);
  g_object_unref(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
    if (root) json_node_unref(root);
    return Error{request.command + ": the arguments are not an object"};
  }
  return CallArgs(root);
}

CallArgs::~CallArgs() {
  if (root_) json_node_unref(root_);
}

JsonNode* CallArgs::member(const char* name, GType type) const {
  JsonNode* node = json_object_get_member(json_node_get_object(root_), name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node)) return nullptr;
  const GType held = json_node_get_value_type(node);
  if (type == G_TYPE_DOUBLE) return held == G_TYPE_DOUBLE || held == G_TYPE_INT64 ? node : nullptr;
  return held == type ? node : nullptr;
}

std::optional<std::string> CallArgs::text(const char* name) const {
  JsonNode* node = member(name, G_TYPE_STRING);
  return node ? std::optional<std::string>(json_node_get_string(node)) : std::nullopt;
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
  if (!value || !std::isfinite(*value) || *value < 0 || *value > kLargestExact || std::floor(*value) != *value)
    return std::nullopt;
  return static_cast<uint64_t>(*value);
}

std::string json_take(JsonNode* node) {
  gchar* text = json_to_string(node, FALSE);
  std::string out = text;
  g_free(text);
  json_node_unref(node);
  return out;
}

// Escaped by hand: a text may hold NUL characters, which C strings would cut.
std::string json_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace kivrana
