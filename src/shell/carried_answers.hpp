#pragma once
// The answers of own commands that never change, given to the page with its
// document so that it has them without a call.
#include <span>
#include <string>
#include <string_view>

#include "shell/bridge.hpp"

namespace kivrana {

// A JSON object text from command name to the router's answer, for the named
// commands the router answers with JSON that is valid UTF-8 (a path of other
// bytes stays with the call). Any JSON text is a script expression too; the
// answers' texts are taken as the router made them.
std::string carried_answers(const CommandRouter& router, std::span<const std::string_view> commands);

}  // namespace kivrana
