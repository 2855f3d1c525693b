/*
 * Builds a table from process id to start time in whole seconds since the epoch. take reads the
 * boot time first, since the kernel gives each process's start as ticks after boot, then goes
 * through the numeric folders of /proc. Without a boot time or a listing the table is empty, and a
 * process whose stat cannot be read or parsed is left out.
 */
#include "core/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace kivrana {
namespace {

constexpr int START_TIME_FIELD = 22;  // of /proc/<pid>/stat, counted from 1
constexpr int FIRST_FIELD_AFTER_NAME = 3;
constexpr long FALLBACK_TICKS_PER_SECOND = 100;

std::optional<uint64_t> parse_decimal(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12a", an empty text and a number beyond 64 bits are all
  // refused.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  // A failed read discards what was gathered, so a cut-off text is not parsed as a whole one.
  if (got < 0) return std::nullopt;
  return text;
}

std::optional<uint32_t> pid_of_entry_name(std::string_view name) {
  const auto value = parse_decimal(name);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

}  // namespace

std::optional<uint64_t> parse_stat_start_ticks(std::string_view stat) {
  // The name in parentheses may itself hold spaces and ")", as in "7 (a) b) S 1", so counting
  // starts after the last ")". There "S" is field 3.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(name_end + 1);
  int field = FIRST_FIELD_AFTER_NAME;
  while (true) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // find_first_of answers npos for the last field, which min turns into the rest's length.
    const auto end = std::min(rest.find_first_of(" \n"), rest.size());
    if (field == START_TIME_FIELD) return parse_decimal(rest.substr(0, end));
    rest.remove_prefix(end);
    ++field;
  }
}

std::optional<uint64_t> parse_boot_time(std::string_view proc_stat) {
  constexpr std::string_view KEY = "btime ";
  size_t line_start = 0;
  while (line_start < proc_stat.size()) {
    const auto line_end = std::min(proc_stat.find('\n', line_start), proc_stat.size());
    const auto line = proc_stat.substr(line_start, line_end - line_start);
    if (line.starts_with(KEY)) {
      auto value = line.substr(KEY.size());
      value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
      return parse_decimal(value.substr(0, std::min(value.find(' '), value.size())));
    }
    line_start = line_end + 1;
  }
  return std::nullopt;
}

ProcessTable ProcessTable::take() {
  ProcessTable table;
  const auto proc_stat = read_small_file("/proc/stat");
  const auto boot_time = proc_stat ? parse_boot_time(*proc_stat) : std::nullopt;
  if (!boot_time) return table;
  long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) ticks_per_second = FALLBACK_TICKS_PER_SECOND;

  DIR* proc = ::opendir("/proc");
  if (!proc) return table;
  while (const dirent* entry = ::readdir(proc)) {
    const auto pid = pid_of_entry_name(entry->d_name);
    // Skips entries that are not processes, such as "self" and "meminfo".
    if (!pid) continue;
    // A process that ended since the listing has no stat file any more.
    const auto stat = read_small_file("/proc/" + std::string(entry->d_name) + "/stat");
    const auto ticks = stat ? parse_stat_start_ticks(*stat) : std::nullopt;
    if (!ticks) continue;
    // Part seconds are dropped: boot time 1000 and 250 ticks at 100 per second give 1002.
    table.start_times[*pid] = *boot_time + *ticks / static_cast<uint64_t>(ticks_per_second);
  }
  ::closedir(proc);
  return table;
}

}  // namespace kivrana
