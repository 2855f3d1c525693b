#pragma once
// The launch photo's fit copy, decoded while the window and the page start,
// so the page's first render of it is answered at once. Used once: the
// render that takes it, or a render of the same photo at another size,
// drops it; so does a change of the file since it was read, and a copy
// that could not be made leaves the render to decode as it always does.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/jpeg_render.hpp"
#include "core/result.hpp"

namespace kivrana {

// A file as last written: its size and modification time.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file; nothing when it cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

class HeadStartRender {
 public:
  // The render being prepared; takes wait for it from now on.
  void expect(std::string path, RenderRequest request);
  // The outcome, with the file's stamp from before it was read.
  void prepared(Result<EncodedImage> image, std::optional<FileStamp> stamp);
  // The prepared copy when this render is the one expected and the file is
  // as it was read (waits while it is being made); nothing otherwise. Any
  // render of the expected photo ends the head start.
  // stamp_now is asked only for the expected photo.
  std::optional<EncodedImage> take(const std::string& path, const RenderRequest& request,
                                   const std::function<std::optional<FileStamp>()>& stamp_now);
  // Frees the copy, made or not.
  void drop();

 private:
  enum class State { none, pending, ready };
  bool same_render(const RenderRequest& request) const;

  std::mutex mutex_;
  std::condition_variable ready_;
  State state_ = State::none;
  std::string path_;
  RenderRequest request_;
  std::optional<Result<EncodedImage>> image_;
  std::optional<FileStamp> stamp_;
};

}  // namespace kivrana
