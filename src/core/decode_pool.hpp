#pragma once
// A fixed set of worker threads for image decoding, one per hardware thread,
// so no decode runs on the thread that owns the window. Work for the photo on
// screen goes first: work ahead of it waits while it runs and never takes the
// last free worker; work no longer wanted is dropped.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/jpeg_render.hpp"
#include "core/result.hpp"
#include "core/stop_token.hpp"

namespace kivrana {

// Whom a decode is for: the photo on screen, or one decoded ahead of need.
enum class DecodeLane { shown, ahead };

class DecodePool {
 public:
  using Job = std::function<Result<EncodedImage>()>;
  // Runs on the worker that ran the job (for jobs still waiting when the pool
  // stops, on the thread that destroys it); the caller moves the answer to
  // its own thread.
  using Done = std::function<void(Result<EncodedImage>)>;

  static constexpr std::size_t DEFAULT_QUEUE_LIMIT = 64;

  static constexpr unsigned MAX_WORKERS = 16;

  // One worker per hardware thread (0: unknown, one worker), at most MAX_WORKERS.
  static unsigned workers_for(unsigned hardware_threads);
  // workers_for(the machine's hardware threads).
  static unsigned default_workers();

  explicit DecodePool(unsigned workers = default_workers(), std::size_t queue_limit = DEFAULT_QUEUE_LIMIT);
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;
  // Lets running jobs finish; jobs still waiting are answered with an error.
  ~DecodePool();

  // Queues the job. Never waits: with queue_limit jobs already waiting the
  // job is refused (and `done` is not called), so a caller on the window's
  // thread never blocks. A job that throws is answered with an error. Shown
  // jobs are taken before ahead ones; an ahead job starts only while no
  // shown job waits or runs, and ahead jobs run on at most all workers but
  // one (with one worker, on it). A job whose stop is raised before it
  // runs is answered "no longer wanted" without running; the job itself
  // watches the stop while it runs.
  Status submit(Job job, Done done, DecodeLane lane = DecodeLane::shown, StopToken stop = StopToken());

  // Answers the waiting jobs whose stop is raised at once.
  void drop_stopped();

 private:
  struct Task {
    Job job;
    Done done;
    DecodeLane lane = DecodeLane::shown;
    StopToken stop;
  };

  void work();
  // The next task a free worker may take, or the queue's end; under the lock.
  std::deque<Task>::iterator next_task();

  const std::size_t queue_limit_;
  const unsigned ahead_limit_;
  unsigned ahead_running_ = 0;
  unsigned shown_running_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kivrana
