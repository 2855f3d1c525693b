#pragma once
// A value or a failure, for operations whose failure the caller turns into an
// answer (a rejected page call, an error response). A failure carries a kind,
// so a caller can tell "busy, try again" from "this file cannot be decoded".
#include <optional>
#include <string>
#include <utility>

namespace kivrana {

enum class ErrorCode {
  internal,       // anything not named below
  bad_request,    // the arguments are missing, malformed or out of range
  not_found,      // no such file or command
  refused,        // not allowed: outside the opened folders, not granted, not permitted
  too_large,      // over a size limit
  busy,           // the host is at capacity; the same call may succeed later
  cannot_decode,  // the bytes are not a picture the host can decode
  unavailable,    // the operation is not offered (now, or in this build)
};

struct Error {
  std::string message;
  ErrorCode code = ErrorCode::internal;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): plain returns
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_.message; }
  // The failure whole, to pass on with its kind.
  const Error& failure() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace kivrana
