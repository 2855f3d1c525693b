/*
 * Hands one rendered image from the thread that makes it to the one that asks for it, through a
 * single slot under a mutex. expect marks the slot pending, prepared fills it and wakes the
 * waiters, take empties it. Each expect needs a later prepared or drop, or a take of that path
 * waits forever.
 */
#include "core/head_start_render.hpp"

namespace kivrana {

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return FileStamp{size, modified};
}

void HeadStartRender::expect(std::string path, RenderRequest request) {
  std::lock_guard lock(mutex_);
  state_ = State::pending;
  path_ = std::move(path);
  request_ = request;
  image_.reset();
  stamp_.reset();
}

void HeadStartRender::prepared(Result<EncodedImage> image, std::optional<FileStamp> stamp) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::pending) return;  // dropped meanwhile
    state_ = State::ready;
    image_ = std::move(image);
    stamp_ = stamp;
  }
  ready_.notify_all();
}

// The same output: the same request, or both wider than the picture, which
// then comes whole either way.
bool HeadStartRender::same_render(const RenderRequest& request) const {
  if (request.orientation_mode != request_.orientation_mode || request.quality != request_.quality ||
      request.crop.has_value() || request_.crop.has_value())
    return false;
  if (request.orientation_mode == OrientationMode::given && request.orientation != request_.orientation) return false;
  if (request.target_width == request_.target_width) return true;
  // A copy prepared for width 2560 that came out 2000 wide is the whole picture, so a request for
  // 2400 matches and one for 1800 does not.
  const int whole = image_ && image_->ok() ? image_->value().width : 0;
  return whole > 0 && whole < request_.target_width && request.target_width >= whole;
}

std::optional<EncodedImage> HeadStartRender::take(const std::string& path, const RenderRequest& request,
                                                  const std::function<std::optional<FileStamp>()>& stamp_now) {
  std::unique_lock lock(mutex_);
  // Another photo's render returns without waiting and leaves the slot as it is.
  if (state_ == State::none || path != path_) return std::nullopt;
  ready_.wait(lock, [this] { return state_ != State::pending; });
  // The wait releases the lock, so a drop or another take may have emptied the slot.
  if (state_ != State::ready) return std::nullopt;
  std::optional<EncodedImage> taken;
  // stamp_ is tested by itself because two absent stamps would compare equal. stamp_now runs with
  // the mutex held, so it must not call back into this object.
  if (same_render(request) && image_->ok() && stamp_ && stamp_ == stamp_now()) taken = std::move(image_->value());
  state_ = State::none;
  image_.reset();
  return taken;
}

void HeadStartRender::drop() {
  {
    std::lock_guard lock(mutex_);
    state_ = State::none;
    image_.reset();
  }
  ready_.notify_all();
}

}  // namespace kivrana
