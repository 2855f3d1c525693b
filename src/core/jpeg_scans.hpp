#pragma once
// The scan sequence of a progressive JPEG, checked before decoding. The
// decoder only warns about a scan that repeats or skips a refinement, and
// then passes over the whole picture once for every such scan: a small file
// of thousands of repeated scans holds a decoder for a minute.
#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace kivrana {

// Refuses a progressive JPEG whose scans are out of sequence: an AC scan
// before its component's DC scan, or a scan whose successive-approximation
// start (Ah) is not where the earlier scans of those coefficients left off.
// Other files, and anything after a cut or a damaged segment, pass: the
// decoder judges those.
Status check_scan_progression(std::span<const uint8_t> jpeg);

}  // namespace kivrana
