/*
 * Brings an answer from whichever thread has it back to the main loop. Copies of a Responder share
 * one State; the first call sets its atomic flag and posts the reply as a GLib idle source, which
 * runs the deliver function. If the last copy goes without an answer, the State's destructor posts
 * an error instead, so the page is not left waiting.
 */
#include "shell/host_call.hpp"

#include <glib.h>

#include <atomic>

#include "shell/json_text.hpp"

namespace kivrana {

namespace {

// There is no default label, so a compiler can warn when a new code is not listed; internal ends
// at 500.
int http_status(ErrorCode code) {
  switch (code) {
    case ErrorCode::bad_request: return 400;
    case ErrorCode::refused: return 403;
    case ErrorCode::not_found: return 404;
    case ErrorCode::too_large: return 413;
    case ErrorCode::cannot_decode: return 422;
    case ErrorCode::unavailable: return 501;
    case ErrorCode::busy: return 503;
    case ErrorCode::internal: break;
  }
  return 500;
}

}  // namespace

std::string_view error_code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::bad_request: return "bad_request";
    case ErrorCode::refused: return "refused";
    case ErrorCode::not_found: return "not_found";
    case ErrorCode::too_large: return "too_large";
    case ErrorCode::cannot_decode: return "cannot_decode";
    case ErrorCode::unavailable: return "unavailable";
    case ErrorCode::busy: return "busy";
    case ErrorCode::internal: break;
  }
  return "internal";
}

HostReply HostReply::null() { return json("null"); }

HostReply HostReply::error(const Error& error) {
  return {http_status(error.code), "application/json",
          "{\"code\":" + json_text(error_code_name(error.code)) + ",\"message\":" + json_text(error.message) + "}"};
}

struct Responder::State {
  Deliver deliver;
  std::atomic<bool> answered = false;

  ~State() {
    if (!answered) post(HostReply::error({"the host gave no answer"}));
  }

  void post(HostReply reply) {
    struct Pending {
      Deliver deliver;
      HostReply reply;
    };
    // Holds its own copy of deliver, since the State may be destroyed before the main loop gets
    // here.
    auto* pending = new Pending{deliver, std::move(reply)};
    // Always later from the main loop, never inside the caller's stack.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          p->deliver(std::move(p->reply));
          return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<Pending*>(data); });
  }
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) { state_->deliver = std::move(deliver); }

void Responder::operator()(Result<HostReply> reply) const {
  // exchange returns the earlier value: the first caller sees false and goes on, a later one sees
  // true and its reply is dropped.
  if (state_->answered.exchange(true)) return;
  state_->post(reply ? std::move(*reply) : HostReply::error(reply.failure()));
}

}  // namespace kivrana
