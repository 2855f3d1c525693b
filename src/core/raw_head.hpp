#pragma once
// The bytes of a TIFF-based RAW file's head (DNG, NEF, CR2, ARW, PEF, ORF,
// RW2) or a RAF's that the page's reader uses. The page reads the TIFF block
// at the start, a RAF's embedded JPEG and TIFF, and searches the head for
// further TIFF and JPEG signatures; the walk keeps every one of them with the
// bytes its reading takes, so the page's search finds the same blocks.
#include <cstddef>
#include <cstdint>

#include "core/head_walk.hpp"

namespace kivrana {

// The head the page reads of a TIFF-based RAW or RAF file: its first 4 MiB.
constexpr size_t kRawHeadBytes = 4 * 1024 * 1024;

void walk_raw(HeadWalk& walk);

}  // namespace kivrana
