#pragma once
// The update service's state between the page's calls: each check that finds
// an update keeps it under a check number, and an install names only that
// number, so the page never hands over an address or a signature. One install
// runs at a time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/minisign.hpp"
#include "core/update_check.hpp"

namespace kivrana {

struct FoundUpdate {
  std::uint64_t check = 0;
  UpdateOffer offer;
};

class UpdaterSession {
 public:
  // `executable` is the running program's file, as read at start-up.
  UpdaterSession(UpdateTransport transport, std::string feed_url, MinisignKey key, std::filesystem::path executable)
      : transport_(std::move(transport)),
        feed_url_(std::move(feed_url)),
        key_(key),
        executable_(std::move(executable)) {}

  // Blocks on the network. Nothing when no newer version is offered.
  Result<std::optional<FoundUpdate>> check(std::string_view running_version);

  // Blocks until the executable has been replaced, or fails and leaves it as it was.
  Status install(std::uint64_t check);

 private:
  const UpdateTransport transport_;
  const std::string feed_url_;
  const MinisignKey key_;
  const std::filesystem::path executable_;
  std::mutex mutex_;
  std::uint64_t last_check_ = 0;
  std::map<std::uint64_t, UpdateOffer> found_;
  std::atomic<bool> installing_ = false;
};

}  // namespace kivrana
