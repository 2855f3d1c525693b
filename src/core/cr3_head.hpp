#pragma once
// The bytes of a CR3 file's head that the page's reader uses: the box
// headers it walks (moov, trak, mdia, minf and uuid, four levels deep) and,
// in each CMT box, the TIFF block's header, directories and values.
#include <cstddef>

#include "core/head_walk.hpp"

namespace kivrana {

// The head the page reads of a CR3 file: its first 2 MiB.
constexpr size_t kCr3HeadBytes = 2 * 1024 * 1024;

void walk_cr3(HeadWalk& walk);

}  // namespace kivrana
