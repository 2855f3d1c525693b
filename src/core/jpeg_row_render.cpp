#include "core/jpeg_row_render.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/jpeg_decoder.hpp"
#include "core/jpeg_row_encoder.hpp"
#include "core/jpeg_scans.hpp"
#include "core/row_resampler.hpp"

namespace kivrana {
namespace {

// Shared by the decoding thread and the one that resizes and encodes.
class RowFeed final : public DecodeWatch {
 public:
  void started(bool rows_as_read) override {
    const std::lock_guard lock(mutex_);
    abandoned_ = !rows_as_read;
    changed_.notify_all();
  }
  void decoded(int rows) override {
    const std::lock_guard lock(mutex_);
    rows_ = rows;
    changed_.notify_all();
  }
  // No more rows come: the decode ended, well or not.
  void end() {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  // Waits for rows past `have`; the rows now final, or -1 once no more come
  // or the rows are not to be followed.
  int wait_past(int have) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || ended_ || rows_ > have; });
    if (abandoned_ || rows_ <= have) return -1;
    return rows_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int rows_ = 0;
  bool abandoned_ = false;
  bool ended_ = false;
};

class IntoEncoder final : public RowSink {
 public:
  IntoEncoder(JpegRowEncoder& encoder, int width) : encoder_(encoder), row_(static_cast<std::size_t>(width) * 3) {}
  uint8_t* row(int) override { return row_.data(); }
  void written(int) override { encoder_.write(row_.data()); }

 private:
  JpegRowEncoder& encoder_;
  std::vector<uint8_t> row_;
};

// Resizes and encodes the rows as the feed gives them; none when the rows
// stopped coming before the copy was whole.
std::optional<Result<std::vector<uint8_t>>> follow(RowFeed& feed, const RgbImage& image, const RowRenderPlan& plan) {
  const TapTable rows = filter_taps(image.height, plan.from.y0, plan.from.height(), plan.height);
  RowResampler resampler(image.width, image.height, plan.from, plan.width, plan.height, rows, 0, plan.height);
  JpegRowEncoder encoder(plan.width, plan.height, plan.quality);
  IntoEncoder sink(encoder, plan.width);
  int next = 0;
  while (next < resampler.end_row()) {
    const int ready = feed.wait_past(next);
    if (ready < 0) return std::nullopt;
    for (; next < ready; ++next) resampler.add(next, image.at(0, next), sink);
  }
  return encoder.finish();
}

}  // namespace

Result<RowRender> render_rows(std::span<const uint8_t> jpeg, const JpegHeader& header, const RowRenderPlan& plan,
                              const StopToken& stop) {
  if (Status size = check_decode_size(header.width, header.height); !size) return size.failure();
  if (Status scans = check_scan_progression(jpeg); !scans) return scans.failure();
  RgbImage image = RgbImage::blank(scaled_size(header.width, plan.factor), scaled_size(header.height, plan.factor));
  RowFeed feed;
  std::optional<Result<std::vector<uint8_t>>> copy;
  Status decoded = ok_status();
  {
    // Joined before the picture it reads goes.
    const std::jthread follower([&] { copy = follow(feed, image, plan); });
    decoded = decode_rgb(jpeg, plan.factor, stop, image, &feed);
    feed.end();
  }
  if (!decoded) return decoded.failure();
  if (!copy) return RowRender{std::nullopt, std::move(image)};
  if (!*copy) return copy->failure();
  return RowRender{std::move(**copy), RgbImage{}};
}

}  // namespace kivrana
