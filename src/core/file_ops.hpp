#pragma once
// The file-system service's operations on paths inside the opened folders
// (FileScope::locate), reached through core/file_access.hpp. Plain functions
// without shared state, safe to run on worker threads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_scope.hpp"
#include "core/result.hpp"
#include "core/temp_file.hpp"

namespace kivrana {

// The most one read hands over: larger files are no photographs, and reading
// them would only fill the memory.
inline constexpr uint64_t MAX_FILE_READ_BYTES = 512ull * 1024 * 1024;
// The most one text read hands over; list files are far smaller.
inline constexpr uint64_t MAX_TEXT_READ_BYTES = 8ull * 1024 * 1024;

struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  uint64_t size = 0;
  int64_t mtime_ms = 0;  // modification time, milliseconds since the Unix epoch
};

// The folder's entries (not "." or ".."), in listing order. A link entry
// reports the regular file it points to inside the opened folders, else
// neither a file nor a folder. Sub-folders are not entered.
Result<std::vector<DirEntry>> read_dir(const FileScope& scope, const ScopedPath& folder);

// Bytes of a regular file: all of them, or `length` bytes from `offset` (fewer
// at the end); refused when more than `limit` bytes would come back.
Result<std::vector<unsigned char>> read_file(const FileScope& scope, const ScopedPath& file, uint64_t offset,
                                             std::optional<uint64_t> length, uint64_t limit);

// A file's text: a leading byte-order mark dropped, invalid UTF-8 replaced by
// U+FFFD; refused when the file holds more than `limit` bytes.
Result<std::string> read_text_file(const FileScope& scope, const ScopedPath& file, uint64_t limit);

// Creates or replaces the regular file with exactly these bytes, through a
// temporary file put in place in one step, so the old file stays whole when
// anything fails. A link, folder or special file of that name is left alone.
Status write_text_file(const ScopedPath& file, std::string_view bytes);

// Whether the entry itself exists (a link counts, whatever it points to).
Result<bool> path_exists(const ScopedPath& path);

// Creates the folder and its missing parents; an existing folder is no error.
Status make_dirs(const ScopedPath& folder);

// Copies a regular file through a temporary file put in place in one step.
// Refuses to copy a file onto itself or onto a link, and replaces an existing
// destination only when asked.
Status copy_file(const FileScope& scope, const ScopedPath& from, const ScopedPath& to, Overwrite overwrite);

// Deletes a regular file permanently, or a link itself (never what it points
// to); folders and special files are refused.
Status remove_file(const ScopedPath& file);

// Valid UTF-8 text of these bytes: a leading byte-order mark dropped, every
// invalid sequence replaced by U+FFFD.
std::string decode_utf8_text(std::string_view bytes);

}  // namespace kivrana
