#pragma once
// Raised by whoever asked for a piece of work once its result is no longer
// wanted; the work looks at it between its steps and gives up. Copies share
// one flag.
#include <atomic>
#include <memory>

namespace kivrana {

class StopToken {
 public:
  void stop() const { flag_->store(true, std::memory_order_relaxed); }
  bool stopped() const { return flag_->load(std::memory_order_relaxed); }
  bool same_as(const StopToken& other) const { return flag_ == other.flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kivrana
