#pragma once
// The bytes of a maker note that the page's maker readers may read. Each
// maker's reader tries several readings of the note (start, byte order, value
// base); the walk keeps the bytes of all of them, whatever the Make, so the
// page's reader finds what it would find in the whole head.
#include <cstdint>

#include "core/head_walk.hpp"

namespace kivrana {

// Walks the MakerNote entry at entry of a TIFF block whose header is at tiff_start.
void walk_maker_note(HeadWalk& walk, int64_t entry, int64_t tiff_start, bool le);

}  // namespace kivrana
