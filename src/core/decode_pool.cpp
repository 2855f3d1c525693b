/*
 * Runs decode jobs from one bounded queue on a fixed set of worker threads. A submitted task waits
 * until next_task lets a worker take it; the worker runs the job and hands its result to the
 * task's done callback. One mutex guards the queue, the stop flag and the running counts, but jobs
 * and callbacks run outside it, so a callback may submit again. Each accepted task gets one done
 * call, from a worker, drop_stopped or the destructor.
 */
#include "core/decode_pool.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace kivrana {
namespace {

// An exception leaving a worker's thread function would end the process, so it becomes an error
// for the callback.
Result<EncodedImage> run_guarded(const DecodePool::Job& job) {
  try {
    return job();
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode the image"};
  } catch (const std::exception& e) {
    return Error{std::string("decoding failed: ") + e.what()};
  }
}

Error no_longer_wanted() { return Error{"the picture is no longer wanted", ErrorCode::unavailable}; }

}  // namespace

unsigned DecodePool::workers_for(unsigned hardware_threads) { return std::clamp(hardware_threads, 1u, MAX_WORKERS); }

unsigned DecodePool::default_workers() { return workers_for(std::thread::hardware_concurrency()); }

// Leaves one worker free of ahead tasks: 4 workers allow 3. A single worker still allows 1, or
// ahead tasks would never run.
DecodePool::DecodePool(unsigned workers, std::size_t queue_limit)
    : queue_limit_(queue_limit), ahead_limit_(std::max(workers, 2u) - 1) {
  workers_.reserve(std::max(workers, 1u));
  for (unsigned i = 0; i < std::max(workers, 1u); ++i) workers_.emplace_back([this] { work(); });
}

DecodePool::~DecodePool() {
  std::deque<Task> waiting;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (Task& task : waiting) task.done(Error{"decoding stopped"});
}

Status DecodePool::submit(Job job, Done done, DecodeLane lane, StopToken stop) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Error{"decoding stopped", ErrorCode::unavailable};
    if (queue_.size() >= queue_limit_) return Error{"too many images waiting to be decoded", ErrorCode::busy};
    queue_.push_back({std::move(job), std::move(done), lane, std::move(stop)});
  }
  wake_.notify_all();
  return ok_status();
}

void DecodePool::drop_stopped() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->stop.stopped()) {
        dropped.push_back(std::move(*it));
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Task& task : dropped) task.done(no_longer_wanted());
}

// Call with mutex_ held. The oldest shown or stopped task goes first; others wait until no shown
// task runs and fewer than ahead_limit_ ahead tasks do. Returns end() when nothing may start.
std::deque<DecodePool::Task>::iterator DecodePool::next_task() {
  const auto shown = std::find_if(queue_.begin(), queue_.end(), [](const Task& t) {
    return t.lane == DecodeLane::shown || t.stop.stopped();
  });
  if (shown != queue_.end() || shown_running_ > 0 || ahead_running_ >= ahead_limit_) return shown;
  return queue_.begin();
}

void DecodePool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || next_task() != queue_.end(); });
      if (stopping_) return;
      const auto next = next_task();
      task = std::move(*next);
      queue_.erase(next);
      if (task.stop.stopped()) {
        lock.unlock();
        task.done(no_longer_wanted());
        continue;
      }
      ++(task.lane == DecodeLane::ahead ? ahead_running_ : shown_running_);
    }
    task.done(run_guarded(task.job));
    {
      std::lock_guard lock(mutex_);
      --(task.lane == DecodeLane::ahead ? ahead_running_ : shown_running_);
    }
    // A lower count may let a waiting ahead task start, so sleeping workers must check again.
    wake_.notify_all();
  }
}

}  // namespace kivrana
