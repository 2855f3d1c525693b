#pragma once
// Runs blocking work (file reads and writes) off the main loop, so that the
// window and other page calls never wait for a disk.
#include <functional>

namespace kivrana {

// Queues the job for one of a few worker threads; jobs run in no fixed order.
void run_in_worker(std::function<void()> job);

}  // namespace kivrana
