/*
 * Links a check to a later install through a number: check stores each offer in found_, and
 * install looks it up there. The mutex guards found_ and last_check_ and is not held during
 * network work, while installing_ admits one install at a time.
 */
#include "core/updater_session.hpp"

#include "core/update_install.hpp"

namespace kivrana {

Result<std::optional<FoundUpdate>> UpdaterSession::check(std::string_view running_version) {
  auto offer = check_for_update(transport_, feed_url_, running_version);
  if (!offer) return Error{offer.error()};
  if (!*offer) return std::optional<FoundUpdate>();
  const std::lock_guard lock(mutex_);
  const std::uint64_t number = ++last_check_;
  // Stored as a copy, because the next line moves the offer out to the caller.
  found_[number] = **offer;
  return std::optional<FoundUpdate>(FoundUpdate{number, std::move(**offer)});
}

Status UpdaterSession::install(std::uint64_t check) {
  UpdateOffer offer;
  {
    const std::lock_guard lock(mutex_);
    const auto it = found_.find(check);
    if (it == found_.end()) return Error{"install: no check found this update"};
    // Copied so the lock can be released before the long install. The entry stays, so a failed
    // install can be retried with the same number.
    offer = it->second;
  }
  // exchange sets the flag and gives its old value in one step. A refused caller returns before
  // `done` exists and so cannot clear the flag of the running install.
  if (installing_.exchange(true)) return Error{"install: an update is already being installed"};
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{installing_};

  if (executable_.empty()) return Error{"install: the program's own file is unknown"};
  // The running image itself, even when its file has been replaced meanwhile.
  const auto machine = read_elf_identity(std::filesystem::path("/proc/self/exe"));
  if (!machine) return Error{"install: " + machine.error()};
  return install_update(transport_, offer, key_, {executable_, *machine});
}

}  // namespace kivrana
