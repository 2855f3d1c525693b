#pragma once
// Choice of the JPEG decoder's DCT reduction: decoding at 1/2, 1/4 or 1/8
// size costs a fraction of a full decode, so a small output never pays for
// the full picture.
#include <span>
#include <vector>

namespace kivrana {

struct ScaleFactor {
  int num = 1;
  int denom = 1;
  bool operator==(const ScaleFactor&) const = default;
};

// A dimension decoded at the factor, rounded up as the decoder does.
int scaled_size(int size, ScaleFactor factor);

// The smallest factor (among those <= 1) at which source_width still spans
// needed_width; 1/1 when none does.
ScaleFactor choose_dct_scale(int source_width, int needed_width, std::span<const ScaleFactor> factors);

// The reductions (factors <= 1) the installed decoder offers.
const std::vector<ScaleFactor>& decoder_reductions();

}  // namespace kivrana
