/*
 * Runs decode jobs on worker threads that share one queue and a stop flag, both guarded by mutex_.
 * A job goes from submit through the queue to a worker, which calls its done with the result after
 * letting go of the lock. The destructor answers what is still queued.
 */
#include "core/decode_pool.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace kivrana {
namespace {

Result<EncodedImage> run_guarded(const DecodePool::Job& job) {
  try {
    return job();
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode the image"};
  } catch (const std::exception& e) {
    return Error{std::string("decoding failed: ") + e.what()};
  }
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
unsigned DecodePool::default_workers() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

DecodePool::DecodePool(unsigned workers, std::size_t queue_limit) : queue_limit_(queue_limit) {
  workers_.reserve(std::max(workers, 1u));
  for (unsigned i = 0; i < std::max(workers, 1u); ++i) workers_.emplace_back([this] { work(); });
}

DecodePool::~DecodePool() {
  std::deque<Task> waiting;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the queue under the lock leaves each waiting task to the destructor alone, which
    // answers it after the join.
    waiting.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (Task& task : waiting) task.done(Error{"decoding stopped"});
}

Status DecodePool::submit(Job job, Done done) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Error{"decoding stopped", ErrorCode::unavailable};
    if (queue_.size() >= queue_limit_) return Error{"too many images waiting to be decoded", ErrorCode::busy};
    queue_.push_back({std::move(job), std::move(done)});
  }
  wake_.notify_one();
  return ok_status();
}

void DecodePool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping is checked before the queue, which the destructor has emptied by then.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task.done(run_guarded(task.job));
  }
}

}  // namespace kivrana
