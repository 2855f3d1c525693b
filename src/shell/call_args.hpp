#pragma once
// The JSON arguments of a page call.
#include <json-glib/json-glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "shell/host_call.hpp"

namespace kivrana {

// The argument object of a call; a call without a body has no arguments.
class CallArgs {
 public:
  // Fails (bad_request) when the body is not a JSON object, or holds a NUL
  // character or text that is not valid Unicode (a lone surrogate) anywhere:
  // the parser keeps texts as C strings, which a NUL would cut short.
  static Result<CallArgs> parse(const HostRequest& request);
  static CallArgs none();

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
  // An array whose elements are all texts.
  std::optional<std::vector<std::string>> texts(const char* name) const;
  // A member that is an object, read with the same accessors.
  std::optional<CallArgs> object(const char* name) const;
  // Whether the member is there and not null, whatever its type.
  bool holds(const char* name) const;

 private:
  explicit CallArgs(JsonNode* root) : root_(root) {}
  JsonNode* member(const char* name, GType type) const;

  JsonNode* root_;
};

}  // namespace kivrana
