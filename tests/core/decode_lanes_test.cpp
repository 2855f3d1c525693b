// The decode pool keeps a worker for the photo on screen and drops work no
// longer wanted; a decode stops once its stop is raised.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "../progressive_jpeg.hpp"
#include "core/decode_pool.hpp"
#include "core/jpeg_codec.hpp"

namespace kivrana {
namespace {

using namespace std::chrono_literals;

// A job that says when it runs and finishes when the test lets it.
struct HeldJob {
  std::promise<void> started;
  // Initialised from the promise above it, so the two must keep this order. A shared future can be
  // waited on and polled repeatedly.
  std::shared_future<void> has_run = started.get_future().share();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool let_go_ = false;
  std::promise<Result<EncodedImage>> answer;

  void let_go() {
    // A promise may be set once and throws on a second try. The exchange makes further calls do
    // nothing, which the first test uses when it lets go of every job at its end.
    if (!std::exchange(let_go_, true)) release.set_value();
  }

  DecodePool::Job job() {
    return [this]() -> Result<EncodedImage> {
      started.set_value();
      released.wait();
      return EncodedImage{};
    };
  }
  DecodePool::Done done() {
    return [this](Result<EncodedImage> r) { answer.set_value(std::move(r)); };
  }
  // A wait of zero seconds polls without blocking.
  bool has_started() const { return has_run.wait_for(0s) == std::future_status::ready; }
};

// The time limit turns a pool that never answers into a failed test instead of a hang.
bool ready(std::future<Result<EncodedImage>>& f, std::chrono::seconds within = 10s) {
  return f.wait_for(within) == std::future_status::ready;
}

TEST(DecodeLanes, WorkAheadNeverTakesTheLastFreeWorkerFromThePhotoOnScreen) {
  for (const unsigned workers : {2u, 4u}) {
    DecodePool pool(workers);
    // The jobs' closures hold the address of their HeldJob, so each one lives on the heap and
    // stays put while the vector grows.
    std::vector<std::unique_ptr<HeldJob>> ahead;
    for (unsigned i = 0; i < workers; ++i) {
      ahead.push_back(std::make_unique<HeldJob>());
      ASSERT_TRUE(pool.submit(ahead.back()->job(), ahead.back()->done(), DecodeLane::ahead).ok());
    }
    // Waits until all but one of the ahead jobs run. With 4 workers these are jobs 0 to 2, and job
    // 3 stays queued; with 2 workers job 0 runs and job 1 waits.
    for (unsigned i = 0; i + 1 < workers; ++i) ahead[i]->has_run.wait();
    // The shown photo runs on the worker kept free, while the last ahead job waits.
    HeldJob shown;
    auto shown_answer = shown.answer.get_future();
    ASSERT_TRUE(pool.submit(shown.job(), shown.done(), DecodeLane::shown).ok());
    shown.let_go();
    ASSERT_TRUE(ready(shown_answer)) << workers << " workers";
    EXPECT_TRUE(shown_answer.get().ok());
    auto last = ahead.back()->answer.get_future();
    EXPECT_FALSE(ready(last, 0s)) << workers << " workers: ahead work waits for an ahead slot";
    // Ending the first job frees an ahead slot. The last job is let go before it may have started,
    // which works because its released future stays ready.
    ahead.front()->let_go();
    ahead.back()->let_go();
    ASSERT_TRUE(ready(last)) << workers << " workers: it runs once a slot is free";
    for (auto& job : ahead) job->let_go();
  }
}

TEST(DecodeLanes, WorkAheadStartsOnlyOnceThePhotoOnScreenIsDecoded) {
  DecodePool pool(4);
  HeldJob shown;
  auto shown_answer = shown.answer.get_future();
  ASSERT_TRUE(pool.submit(shown.job(), shown.done(), DecodeLane::shown).ok());
  // The shown job must already be running when the ahead job is queued, or the order under test
  // would be left to chance.
  shown.has_run.wait();
  std::atomic<bool> shown_done{false};
  std::promise<bool> ahead_started_after;
  auto ahead_answer = ahead_started_after.get_future();
  ASSERT_TRUE(pool.submit([&]() -> Result<EncodedImage> {
                // Records the flag at the moment the ahead job starts: false would mean that it
                // overtook the held photo.
                ahead_started_after.set_value(shown_done.load());
                return EncodedImage{};
              },
                          [](Result<EncodedImage>) {}, DecodeLane::ahead)
                  .ok());
  // Another shown photo passes it meanwhile, on a free worker.
  std::promise<void> next_done;
  ASSERT_TRUE(pool.submit([] { return Result<EncodedImage>(EncodedImage{}); },
                          [&](Result<EncodedImage>) { next_done.set_value(); }, DecodeLane::shown)
                  .ok());
  next_done.get_future().wait();
  // Set before the job is let go, so an ahead job that starts after the shown one has ended is
  // sure to read true.
  shown_done = true;
  shown.let_go();
  ASSERT_TRUE(ready(shown_answer));
  ASSERT_EQ(ahead_answer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(ahead_answer.get()) << "work ahead waited for the photo on screen";
}

// Keeping one worker free would leave no ahead slot in a pool of one, so this size has to be an
// exception.
TEST(DecodeLanes, WithOneWorkerWorkAheadStillRuns) {
  DecodePool pool(1);
  HeldJob ahead;
  auto answer = ahead.answer.get_future();
  ASSERT_TRUE(pool.submit(ahead.job(), ahead.done(), DecodeLane::ahead).ok());
  ahead.let_go();
  ASSERT_TRUE(ready(answer));
  EXPECT_TRUE(answer.get().ok());
}

TEST(DecodeLanes, AWaitingJobNoLongerWantedIsAnsweredWithoutRunning) {
  DecodePool pool(1);
  HeldJob busy;
  ASSERT_TRUE(pool.submit(busy.job(), busy.done()).ok());
  // With the only worker held, the next job can do nothing but wait in the queue.
  busy.has_run.wait();
  HeldJob unwanted;
  auto answer = unwanted.answer.get_future();
  const StopToken stop;
  ASSERT_TRUE(pool.submit(unwanted.job(), unwanted.done(), DecodeLane::shown, stop).ok());
  // Raised after the submit, so drop_stopped has to notice it on a job that is already queued.
  stop.stop();
  pool.drop_stopped();
  ASSERT_TRUE(ready(answer, 0s)) << "answered at once, not after the running job";
  const auto result = answer.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, ErrorCode::unavailable);
  EXPECT_FALSE(unwanted.has_started());
  busy.let_go();
}

// A decode of hundreds of scans gives up at its next row once stopped, before or while it runs.
TEST(DecodeStop, AStoppedProgressiveDecodeEndsUnavailable) {
  const auto jpeg = test::progressive_jpeg(2048, 2048, 4);
  const auto header = read_jpeg_header(jpeg);
  ASSERT_TRUE(header.ok());
  ASSERT_TRUE(decode_jpeg(jpeg, *header, {1, 8}).ok()) << "the file decodes when nobody stops it";
  for (const bool before : {true, false}) {
    const StopToken stop;
    if (before) stop.stop();
    auto decode = std::async(std::launch::async, [&] { return decode_jpeg(jpeg, *header, {1, 8}, stop); });
    // On the first pass this raises a stop already raised. On the second it races with the decode
    // and may land before or during it; both must end the same way.
    stop.stop();
    const auto result = decode.get();
    ASSERT_FALSE(result.ok()) << (before ? "stopped before" : "stopped while running");
    EXPECT_EQ(result.failure().code, ErrorCode::unavailable);
  }
}

}  // namespace
}  // namespace kivrana
