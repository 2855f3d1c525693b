/*
 * Drives the decode pool with jobs that wait on a gate, so that a test decides when a worker is
 * busy and when the queue is full. Results arrive through callbacks that may run on other threads,
 * which is why the counts are atomic and promises signal the end. Two tests put the pool in an
 * inner scope, so that its destructor has run before they check their counts.
 */
#include "core/decode_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace kivrana {
namespace {

using namespace std::chrono_literals;

// A gate the test opens to let blocked jobs finish.
class Gate {
 public:
  void wait() { opened_.wait(); }
  // Can be called once per gate; from then on the gate stays open and later waits return at once.
  void open() { promise_.set_value(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_ = promise_.get_future().share();
};

TEST(DecodePool, HasOneWorkerPerHardwareThread) {
  // The standard library may report 0 hardware threads when it can't tell, and that still has to
  // give one worker. At 64 the upper limit applies.
  const struct {
    unsigned hardware_threads, workers;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {15, 15}, {16, 16}, {64, DecodePool::MAX_WORKERS}};
  for (const auto& c : cases) EXPECT_EQ(DecodePool::workers_for(c.hardware_threads), c.workers) << c.hardware_threads;
  EXPECT_EQ(DecodePool::default_workers(), DecodePool::workers_for(std::thread::hardware_concurrency()));
}

TEST(DecodePool, RunsJobsOnWorkersAndAnswersEach) {
  std::atomic<int> running{0}, most{0}, answered{0};
  std::promise<void> all_done;
  const auto caller = std::this_thread::get_id();
  constexpr int JOBS = 20;
  {
    // The queue has room for all 20 jobs, so no submit is refused even if the workers are slow to
    // start.
    DecodePool pool(3, JOBS);
    for (int i = 0; i < JOBS; ++i) {
      ASSERT_TRUE(pool.submit(
          [&, i]() -> Result<EncodedImage> {
            const int now = ++running;
            // Raises the maximum without a lock. If now is 3 and seen is 1 but another job has
            // just stored 2, the exchange fails, reloads seen as 2 and tries again; had it stored
            // 3, the loop would end.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
            EXPECT_NE(std::this_thread::get_id(), caller);
            std::this_thread::sleep_for(2ms);
            --running;
            // The job's index travels as the width, so the callback can tell that it got its own
            // job's result.
            return EncodedImage{{}, i, 0};
          },
          [&, i](Result<EncodedImage> result) {
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(result->width, i);
            // The atomic increment gives the value 20 to one callback alone, so the promise is set
            // once.
            if (++answered == JOBS) all_done.set_value();
          }));
    }
    ASSERT_EQ(all_done.get_future().wait_for(10s), std::future_status::ready);
  }
  EXPECT_EQ(answered, JOBS);
  EXPECT_LE(most, 3);
}

TEST(DecodePool, RefusesWhenTheQueueIsFullWithoutWaiting) {
  Gate gate;
  std::promise<void> started;
  std::atomic<int> answered{0};
  DecodePool pool(1, 2);
  auto blocked = [&]() -> Result<EncodedImage> {
    gate.wait();
    return EncodedImage{};
  };
  auto count = [&](Result<EncodedImage>) { ++answered; };
  ASSERT_TRUE(pool.submit(
      [&]() -> Result<EncodedImage> {
        started.set_value();
        gate.wait();
        return EncodedImage{};
      },
      count));
  // Without this wait the first job could still take up one of the two queue places.
  started.get_future().wait();  // the worker is busy; the queue is empty
  EXPECT_TRUE(pool.submit(blocked, count).ok());
  EXPECT_TRUE(pool.submit(blocked, count).ok());
  // One job runs and two wait, so this fourth one is over the limit. The gate is still closed: a
  // submit that waited for room would hang here.
  const Status refused = pool.submit(blocked, count);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("too many"), std::string::npos);
  gate.open();
  for (int i = 0; i < 500 && answered < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(answered, 3);
}

TEST(DecodePool, FailuresOfAJobBecomeErrors) {
  DecodePool pool(1);
  std::promise<std::string> threw, no_memory;
  ASSERT_TRUE(pool.submit([]() -> Result<EncodedImage> { throw std::runtime_error("boom"); },
                          [&](Result<EncodedImage> r) { threw.set_value(r.ok() ? "" : r.error()); }));
  // Goes to the same single worker, which must have survived the exception before it.
  ASSERT_TRUE(pool.submit([]() -> Result<EncodedImage> { throw std::bad_alloc(); },
                          [&](Result<EncodedImage> r) { no_memory.set_value(r.ok() ? "" : r.error()); }));
  EXPECT_EQ(threw.get_future().get(), "decoding failed: boom");
  EXPECT_EQ(no_memory.get_future().get(), "not enough memory to decode the image");
}

TEST(DecodePool, StoppingFinishesTheRunningJobAndAnswersTheWaitingOnes) {
  Gate gate;
  std::promise<void> started;
  std::atomic<int> finished{0}, stopped{0};
  auto record = [&](Result<EncodedImage> r) { r.ok() ? ++finished : ++stopped; };
  {
    DecodePool pool(1);
    ASSERT_TRUE(pool.submit(
        [&]() -> Result<EncodedImage> {
          started.set_value();
          gate.wait();
          return EncodedImage{};
        },
        record));
    started.get_future().wait();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit([] { return Result<EncodedImage>(EncodedImage{}); }, record));
    // The destructor blocks this thread until the running job ends, so another thread has to open
    // the gate. The delay gives the destructor time to begin, so that the three waiting jobs are
    // answered as stopped and not run.
    std::thread opener([&] {
      std::this_thread::sleep_for(20ms);
      gate.open();
    });
    opener.detach();
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(stopped, 3);
}

}  // namespace
}  // namespace kivrana
