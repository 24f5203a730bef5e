// Spike removal: a pixel that stands out from the rings at distances 2 and 3 moves toward the mean of its eight
// neighbours, by a Q7 share of its excess times a gain of the noise strength.
#pragma once

#include "engine/denoise/noise_strength.h"

namespace vtl::denoise {

constexpr int kSpikeReach = 3;

enum class SpikeRule {
  kBothWays,           // the excess over both rings, less a margin: a quarter of the range that they share
  kBothWaysUnfloored,  // the same, but rings that share no range make the margin negative
  kDark,               // the depth below either ring, plus one
  kDarkTruncated,      // the same, with the result rounded down
};

struct SpikeFilter {
  Plane<const uint8_t> src;
  StrengthMap map;
  SpikeRule rule;
  Gain gain;  // capped at kOneQ7
};

/// Writes a run of `out`, which is a row of the source or, without grouping, of another image.
void filterRun(const SpikeFilter& filter, uint8_t* out, Run run, Grouping grouping = Grouping::kNone);

/// Writes `width` columns of `out`, a row of another image: by `inner` from column 4 up to `innerEnd`, and by `outer`
/// on either side.
void filterRow(const SpikeFilter& inner, const SpikeFilter& outer, uint8_t* out, int y, int innerEnd, int width);

}  // namespace vtl::denoise
