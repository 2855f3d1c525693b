#pragma once
// The JSON arguments of a page call, and JSON answers built from host values.
#include <json-glib/json-glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/host_call.hpp"

namespace kivrana {

// The argument object of a call; a call without a body has no arguments.
class CallArgs {
 public:
  // Fails when the body is not a JSON object.
  static Result<CallArgs> parse(const HostRequest& request);

  CallArgs(const CallArgs&) = delete;
  CallArgs& operator=(const CallArgs&) = delete;
  CallArgs(CallArgs&& other) noexcept : root_(other.root_) { other.root_ = nullptr; }
  CallArgs& operator=(CallArgs&&) = delete;
  ~CallArgs();

  // A member of that type, or nothing when it is missing, null or of another type.
  std::optional<std::string> text(const char* name) const;
  std::optional<bool> flag(const char* name) const;
  std::optional<double> number(const char* name) const;
  // A whole number 0 .. 2^53, the largest a page number holds exactly.
  std::optional<uint64_t> count(const char* name) const;

 private:
  explicit CallArgs(JsonNode* root) : root_(root) {}
  JsonNode* member(const char* name, GType type) const;

  JsonNode* root_;
};

// JSON texts of answers.
std::string json_text(std::string_view utf8);
std::string json_bool(bool value);
inline constexpr std::string_view JSON_NULL = "null";

// Turns a JSON node into its text and frees it.
std::string json_take(JsonNode* node);

}  // namespace kivrana
