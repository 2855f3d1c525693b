#pragma once
// Runs the main loop until a host answer arrives.
#include <glib.h>

#include <optional>

#include "shell/host_call.hpp"

namespace kivrana {

// A responder whose answer lands in `slot`.
inline Responder answer_into(std::optional<HostReply>& slot) {
  return Responder([&slot](HostReply reply) { slot = std::move(reply); });
}

// Iterates the default main context until the slot is filled or a few seconds pass.
inline bool wait_for(const std::optional<HostReply>& slot) {
  const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!slot && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  return slot.has_value();
}

}  // namespace kivrana
