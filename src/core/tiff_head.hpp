#pragma once
// The bytes of a TIFF block that the page's reader uses: the header, IFD0,
// the Exif and GPS directories, the values of the fields it reads and the
// maker note. Offsets count from the block's header and may point anywhere
// in the head, as the page reads them.
#include <cstdint>

#include "core/head_walk.hpp"

namespace kivrana {

// The TIFF units in bytes by type (1..12); type 0 and types above 12 count 1.
int64_t tiff_unit_size(uint32_t type);

// Walks the TIFF block whose header is at start.
void walk_tiff(HeadWalk& walk, int64_t start);

}  // namespace kivrana
