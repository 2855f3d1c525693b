#pragma once
// The renders in the decode pool that the page marked with a photo's ticket,
// so that it can say which photos it still wants: the others stop.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/stop_token.hpp"

namespace kivrana {

class WantedRenders {
 public:
  // A render for the ticket's photo, from when it is queued until it is answered.
  void add(const std::string& ticket, const StopToken& stop);
  void remove(const std::string& ticket, const StopToken& stop);

  // Raises the stop of every render whose ticket is not among these.
  void keep_only(const std::set<std::string>& tickets);

 private:
  std::mutex mutex_;
  std::multimap<std::string, StopToken> renders_;
};

}  // namespace kivrana
