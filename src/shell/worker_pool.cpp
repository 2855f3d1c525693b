#include "shell/worker_pool.hpp"

#include <glib.h>

namespace kivrana {

namespace {

constexpr int kWorkers = 4;

void run_job(gpointer data, gpointer) {
  auto* job = static_cast<std::function<void()>*>(data);
  (*job)();
  delete job;
}

GThreadPool* pool() {
  // Lives for the whole process: workers may still finish a job while the loop ends.
  static GThreadPool* const workers = g_thread_pool_new(run_job, nullptr, kWorkers, FALSE, nullptr);
  return workers;
}

}  // namespace

void run_in_worker(std::function<void()> job) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace kivrana
