/*
 * Keeps a text file of running instances, one "pid:start time" per line, in a folder owned by the
 * current user. register_instance and remove_instance first ask for the lock, then read the list
 * without dead entries, change it and write it back whole. The lock file and the registry are both
 * opened through open_in_registry_directory, which finds and checks the folder anew on each call.
 * The stored start time tells an instance from a later process that was given the same pid.
 */
#include "core/instance_registry.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/unique_fd.hpp"
#include "core/utf8.hpp"

namespace kivrana {
namespace {

constexpr const char* REGISTRY_FILE = "kivrana-instances.txt";
// The lock is a sibling file, so rewriting the registry never disturbs it.
constexpr const char* LOCK_FILE = "kivrana-instances.lock";
constexpr mode_t PRIVATE_FILE_MODE = 0600;
constexpr mode_t PRIVATE_DIR_MODE = 0700;

// --- text ---

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char first = decode_utf8_at(text, 0);
    if (!first.valid || !is_white_space(first.value)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    // Steps back over at most three continuation bytes to the start of the last character. U+3000
    // is E3 80 80, so start moves back two bytes and three are removed.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const Utf8Char last = decode_utf8_at(text, start);
    // The decoded character must end exactly where the text ends, or stray bytes after it would be
    // cut as well.
    if (!last.valid || start + last.length != text.size() || !is_white_space(last.value)) break;
    text.remove_suffix(last.length);
  }
  return text;
}

// Digits only, with one optional leading "+", at most `largest`.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t largest) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value cannot overflow. With a largest of 255 and value 25,
    // digit 5 passes (250 / 10 = 25) and digit 6 is refused (249 / 10 = 24).
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<InstanceEntry> parse_instances(std::string_view text) {
  std::vector<InstanceEntry> entries;
  // One invalid sequence anywhere discards the whole text, not just its line.
  if (!is_valid_utf8(text)) return entries;
  size_t line_start = 0;
  while (line_start <= text.size()) {
    const size_t line_end = std::min(text.find('\n', line_start), text.size());
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (line_end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    // A line that does not parse is skipped, and so is gone after the next rewrite.
    if (const auto entry = parse_instance_line(line)) entries.push_back(*entry);
    line_start = line_end + 1;
  }
  return entries;
}

bool is_live(const InstanceEntry& entry, const ProcessTable& table) {
  const auto running_since = table.start_time(entry.pid);
  if (!running_since) return false;
  // The smaller is taken from the larger because an unsigned difference would wrap below zero.
  const uint64_t distance =
      *running_since > entry.start_time ? *running_since - entry.start_time : entry.start_time - *running_since;
  return distance <= START_TIME_TOLERANCE_SECS;
}

// --- location ---

bool is_own_directory(int fd, mode_t forbidden_bits) {
  // Asks the open descriptor, not the path, so the answer holds for the very folder used
  // afterwards.
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & forbidden_bits) == 0;
}

UniqueFd open_directory_no_follow(int base_fd, const char* path) {
  // O_NOFOLLOW refuses a link in the last part of the path; links in earlier parts are still
  // followed.
  return UniqueFd(::openat(base_fd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

UniqueFd open_runtime_directory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!is_absolute(runtime)) return UniqueFd();
  UniqueFd dir = open_directory_no_follow(AT_FDCWD, runtime);
  // Others may read this folder but not write to it; the folder under the temporary directory is
  // held to no access at all.
  if (!dir.valid() || !is_own_directory(dir.get(), S_IWGRP | S_IWOTH)) return UniqueFd();
  return dir;
}

UniqueFd open_private_temp_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  const char* base_path = is_absolute(tmpdir) ? tmpdir : "/tmp";
  // The base may itself be a link, so it is opened without O_NOFOLLOW; the strict checks apply to
  // the folder inside it.
  const UniqueFd base(::open(base_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.valid()) return UniqueFd();
  const std::string name = "kivrana-" + std::to_string(::geteuid());
  // EEXIST is the usual case after a first run. As another user could have made that name in a
  // shared folder, owner and mode are checked below.
  if (::mkdirat(base.get(), name.c_str(), PRIVATE_DIR_MODE) != 0 && errno != EEXIST) return UniqueFd();
  UniqueFd dir = open_directory_no_follow(base.get(), name.c_str());
  if (!dir.valid() || !is_own_directory(dir.get(), S_IRWXG | S_IRWXO)) return UniqueFd();
  return dir;
}

// The result depends on XDG_RUNTIME_DIR and TMPDIR, so instances started with different values may
// not see each other's entries.
UniqueFd open_registry_directory() {
  UniqueFd runtime = open_runtime_directory();
  if (runtime.valid()) return runtime;
  return open_private_temp_directory();
}

// Only a regular file of the registry's folder is opened for reading or
// writing. A link, a folder, a FIFO or a device there is refused: checked
// before the open, and again on what was opened, with O_NONBLOCK so that a
// FIFO never holds the open.
UniqueFd open_in_registry_directory(const char* name, int flags) {
  const UniqueFd dir = open_registry_directory();
  if (!dir.valid()) return UniqueFd();
  struct stat info;
  // A missing file passes this test, which lets O_CREAT make it below.
  if (::fstatat(dir.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) return UniqueFd();
  UniqueFd file(::openat(dir.get(), name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, PRIVATE_FILE_MODE));
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return UniqueFd();
  return file;
}

std::optional<std::string> read_all(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    // An interrupted read goes round again; any other error drops the text read so far, so a
    // partial list is not taken for a full one.
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (got > 0) text.append(buffer, static_cast<size_t>(got));
  }
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno != EINTR) return;
    // write may take only part of the text; the rest goes out in the next round.
    if (put > 0) text.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace

RegistryLock lock_instance_registry() {
  UniqueFd file = open_in_registry_directory(LOCK_FILE, O_RDWR | O_CREAT);
  if (!file.valid()) return RegistryLock();
  int locked;
  do {
    // Waits while another holder has the lock. flock belongs to the opened file, so a second call
    // in the same process would wait for the first one's lock too: do not call register_instance
    // or remove_instance while holding it.
    locked = ::flock(file.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return RegistryLock();
  // The lock lasts as long as the descriptor handed over here stays open.
  return RegistryLock(std::move(file));
}

std::vector<InstanceEntry> read_instances(const ProcessTable& table) {
  const UniqueFd file = open_in_registry_directory(REGISTRY_FILE, O_RDONLY);
  if (!file.valid()) return {};
  const auto text = read_all(file.get());
  // A missing or unreadable registry reads as no instances, not as an error.
  if (!text) return {};
  std::vector<InstanceEntry> live;
  for (const auto& entry : parse_instances(*text))
    if (is_live(entry, table)) live.push_back(entry);
  return live;
}

void write_instances(const std::vector<InstanceEntry>& entries) {
  // Rewritten in place: every writer holds the registry's lock.
  const UniqueFd file = open_in_registry_directory(REGISTRY_FILE, O_WRONLY | O_CREAT | O_TRUNC);
  if (file.valid()) write_all(file.get(), format_instances(entries));
}

bool register_instance(uint32_t pid, const ProcessTable& table) {
  const RegistryLock lock = lock_instance_registry();
  std::vector<InstanceEntry> live = read_instances(table);
  // Dead entries are already gone from this count. A refusal writes nothing, so their lines stay
  // in the file until a later rewrite.
  if (live.size() >= MAX_INSTANCES) return false;
  live.push_back({pid, table.start_time(pid).value_or(0)});
  write_instances(live);
  return true;
}

void remove_instance(uint32_t pid) {
  const RegistryLock lock = lock_instance_registry();
  // A fresh process table is taken, so this also clears out other instances that ended without
  // removing themselves.
  auto entries = read_instances(ProcessTable::take());
  std::erase_if(entries, [pid](const InstanceEntry& entry) { return entry.pid == pid; });
  write_instances(entries);
}

std::optional<InstanceEntry> parse_instance_line(std::string_view line) {
  const size_t first_colon = line.find(':');
  if (first_colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(first_colon + 1);
  // The UINT32_MAX limit is what makes the narrowing cast below lossless.
  const auto pid = parse_unsigned(trim_white_space(line.substr(0, first_colon)), UINT32_MAX);
  // Anything after a second colon is ignored: "12:500:x" gives pid 12 and start time 500.
  const auto start_time = parse_unsigned(trim_white_space(rest.substr(0, rest.find(':'))), UINT64_MAX);
  if (!pid || !start_time) return std::nullopt;
  return InstanceEntry{static_cast<uint32_t>(*pid), *start_time};
}

std::string format_instances(const std::vector<InstanceEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    // Newlines go between entries with none at the end, as in "12:500\n34:600"; an empty list
    // gives empty text, which reads back as no entries.
    if (!text.empty()) text += '\n';
    text += std::to_string(entry.pid) + ':' + std::to_string(entry.start_time);
  }
  return text;
}

}  // namespace kivrana
