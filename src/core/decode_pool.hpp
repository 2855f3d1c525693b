#pragma once
// A fixed set of worker threads for image decoding, so no decode runs on the
// thread that owns the window, and at most a few full-size pictures are in
// memory at once.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/jpeg_render.hpp"
#include "core/result.hpp"

namespace kivrana {

class DecodePool {
 public:
  using Job = std::function<Result<EncodedImage>()>;
  // Runs on the worker that ran the job (for jobs still waiting when the pool
  // stops, on the thread that destroys it); the caller moves the answer to
  // its own thread.
  using Done = std::function<void(Result<EncodedImage>)>;

  static constexpr std::size_t DEFAULT_QUEUE_LIMIT = 64;

  // min(4, hardware threads), at least 1.
  static unsigned default_workers();

  explicit DecodePool(unsigned workers = default_workers(), std::size_t queue_limit = DEFAULT_QUEUE_LIMIT);
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;
  // Lets running jobs finish; jobs still waiting are answered with an error.
  ~DecodePool();

  // Queues the job. Never waits: with queue_limit jobs already waiting the
  // job is refused (and `done` is not called), so a caller on the window's
  // thread never blocks. A job that throws is answered with an error.
  Status submit(Job job, Done done);

 private:
  struct Task {
    Job job;
    Done done;
  };

  void work();

  const std::size_t queue_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kivrana
