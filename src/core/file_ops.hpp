#pragma once
// The file-system service's operations on paths the file scope has accepted.
// Plain functions without shared state, safe to run on worker threads.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  uint64_t size = 0;
  int64_t mtime_ms = 0;  // modification time, milliseconds since the Unix epoch
};

// The folder's entries (not "." or ".."), in listing order; symbolic links
// report their target. Sub-folders are not entered.
Result<std::vector<DirEntry>> read_dir(const std::filesystem::path& folder);

// Bytes of a file: all of them, or `length` bytes from `offset` (fewer at the end).
Result<std::vector<unsigned char>> read_file(const std::filesystem::path& file, uint64_t offset = 0,
                                             std::optional<uint64_t> length = std::nullopt);

// A file's text: a leading byte-order mark dropped, invalid UTF-8 replaced by U+FFFD.
Result<std::string> read_text_file(const std::filesystem::path& file);

// Creates or replaces the file with exactly these bytes. Written to a
// temporary file in the same folder and renamed over it, so the old file
// stays whole when anything fails.
Status write_text_file(const std::filesystem::path& file, std::string_view bytes);

Result<bool> path_exists(const std::filesystem::path& path);

// Creates the folder and its missing parents; an existing folder is no error.
Status make_dirs(const std::filesystem::path& folder);

enum class Overwrite { no, yes };

// Copies a file through a temporary file renamed into place. Refuses to copy a
// file onto itself, and replaces an existing destination only when asked.
Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to, Overwrite overwrite);

// Deletes a file permanently; folders are refused.
Status remove_file(const std::filesystem::path& file);

// Valid UTF-8 text of these bytes: a leading byte-order mark dropped, every
// invalid sequence replaced by U+FFFD.
std::string decode_utf8_text(std::string_view bytes);

}  // namespace kivrana
