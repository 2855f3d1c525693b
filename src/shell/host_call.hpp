#pragma once
// One call of the page into the host, and its answer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/permission_check.hpp"
#include "core/result.hpp"

namespace kivrana {

struct HostRequest {
  std::string command;       // "get_launch_file", or "<service>.<operation>"
  std::string content_type;  // of the body: application/json or application/octet-stream
  std::string body;
  CallerIdentity caller;  // what the permission check goes by
};

struct HostReply {
  int status = 200;
  std::string content_type;
  std::string body;

  static HostReply json(std::string text) { return {200, "application/json", std::move(text)}; }
  static HostReply bytes(std::string data) { return {200, "application/octet-stream", std::move(data)}; }
  static HostReply null();
  // Rejects the page's promise with an Error of this message whose `code` is
  // the error's code name; the body is {"code": ..., "message": ...}.
  static HostReply error(const Error& error);
};

// The name the page sees for a code: "busy", "cannot_decode", ...
std::string_view error_code_name(ErrorCode code);

// Answers one request. May be called from any thread, at most once; the answer
// is delivered on the main loop. A responder dropped unanswered answers with an error.
class Responder {
 public:
  using Deliver = std::function<void(HostReply)>;
  explicit Responder(Deliver deliver);
  // A failed result answers as HostReply::error.
  void operator()(Result<HostReply> reply) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kivrana
