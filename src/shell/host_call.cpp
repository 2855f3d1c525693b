#include "shell/host_call.hpp"

#include <glib.h>

#include <atomic>

namespace kivrana {

struct Responder::State {
  Deliver deliver;
  std::atomic<bool> answered = false;

  ~State() {
    if (!answered) post(HostReply::error(500, "the host gave no answer"));
  }

  void post(HostReply reply) {
    struct Pending {
      Deliver deliver;
      HostReply reply;
    };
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

void Responder::operator()(HostReply reply) const {
  if (state_->answered.exchange(true)) return;
  state_->post(std::move(reply));
}

}  // namespace kivrana
