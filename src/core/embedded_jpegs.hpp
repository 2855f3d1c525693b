#pragma once
// The JPEG images a camera embeds in its RAW files (a preview, usually a
// thumbnail), found by pairing start and end markers in the file's first
// bytes. The page tries the largest ones as the photo's preview; the host cuts
// them out so that only those bytes travel, never the RAW file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

// How much of a RAW file the preview search reads: the bound of the page's
// metadata read. A preview that does not end within it is not found.
inline constexpr size_t PREVIEW_SEARCH_BYTES = 128 * 1024 * 1024;

struct JpegSegment {
  size_t start = 0;  // its FF D8
  size_t end = 0;    // just after its closing FF D9
  size_t size() const { return end - start; }
  bool operator==(const JpegSegment&) const = default;
};

// Up to `length` bytes of the file from `offset`, fewer at its end.
using ReadRange = std::function<Result<std::vector<unsigned char>>(uint64_t offset, uint64_t length)>;

// Every embedded JPEG of at least 1,024 bytes among the first `length`
// bytes, in file order, nested ones included; at most 64. Each start looks
// at most 16 MiB ahead for its end, and the searches together examine at
// most four bytes per byte. The bytes are read in windows of 32 MiB, so a
// long search never holds more.
Result<std::vector<JpegSegment>> scan_embedded_jpegs(uint64_t length, const ReadRange& read);

// The segments a preview is chosen from, largest first (equal sizes in file
// order): the six that are tried, then the smallest of the rest, which is
// the thumbnail source when one of the six is adopted.
std::vector<JpegSegment> preview_candidates(std::vector<JpegSegment> segments);

// The candidates' bytes for the page, little-endian: their number, then each
// one's length and bytes.
Result<std::string> pack_preview_candidates(const std::vector<JpegSegment>& candidates, const ReadRange& read);

}  // namespace kivrana
