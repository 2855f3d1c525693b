/*
 * Keeps a mutex-guarded multimap from ticket to stop token, so one ticket can hold several renders
 * and a removal takes out just the entry with the matching token.
 */
#include "shell/wanted_renders.hpp"

namespace kivrana {

void WantedRenders::add(const std::string& ticket, const StopToken& stop) {
  std::lock_guard lock(mutex_);
  renders_.emplace(ticket, stop);
}

void WantedRenders::remove(const std::string& ticket, const StopToken& stop) {
  std::lock_guard lock(mutex_);
  const auto [first, last] = renders_.equal_range(ticket);
  for (auto it = first; it != last; ++it) {
    if (it->second.same_as(stop)) {
      renders_.erase(it);
      return;
    }
  }
}

void WantedRenders::keep_only(const std::set<std::string>& tickets) {
  std::lock_guard lock(mutex_);
  // Stopped entries stay in the map until remove is called for them.
  for (const auto& [ticket, stop] : renders_)
    if (!tickets.contains(ticket)) stop.stop();
}

}  // namespace kivrana
