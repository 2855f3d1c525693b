#pragma once
// A host service: a name (its member under __HOST__ and its command prefix)
// and a table of operations. The service answers an unknown operation and
// arguments that are not a JSON object itself; an operation answers with a
// Result, whose failure reaches the page with its code.
//
// Registering one: write the service's function returning a HostService,
// add it to host_services(), grant its operations in config/permission_set.cpp
// and, when the page gets a member for it, add src/shell/script/<name>.js.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/call_args.hpp"
#include "shell/host_call.hpp"

namespace kivrana {

struct HostCall {
  const HostRequest& request;
  const CallArgs& args;  // the JSON arguments; none for a binary body
};

// Answers through the responder, at once or later from any thread.
using Operation = std::function<void(const HostCall&, Responder)>;

// An operation that answers before it returns.
Operation answer_now(std::function<Result<HostReply>(const HostCall&)> run);

struct HostService {
  std::string name;
  std::map<std::string, Operation, std::less<>> operations;

  void handle(std::string_view operation, const HostRequest& request, Responder respond) const;
};

// "<command> is not available", for calls nothing answers.
Error not_available(std::string_view command);

Error bad_arguments(std::string message);

}  // namespace kivrana
