// Compares square blocks of two images, each without its mean.
//
// The block of a pixel starts side / 2 before it. Sides other than 4, 5, 7 and 15 have a mean and a difference of 0.
#pragma once

#include <cstdlib>

#include "mvecdetect/detector_state.h"

namespace vtl {

/// More than any block can differ.
constexpr int kNoMatch = 0x40000000;

struct BlockMatch {
  Pixel position;
  int64_t difference = kNoMatch;
};

int blockMean(Pixels image, Pixel centre, int side);

/// The block of a feature, to be found in another image.
struct FeatureBlock {
  Pixels image;
  const vtl_FeatPnt& feature;
  int side;

  /// Whether the blocks of all pixels within `radius` of the prediction lie inside `other`.
  bool canSearch(Pixels other, Pixel predicted, int radius) const;

  /// The sum of absolute differences from a block of `other`. It may stop short once it is above `limit`.
  int differenceAt(Pixels other, Pixel centre, int limit = kNoMatch) const;

  /// The best block and its difference for each pixel or, unless `canSearch`, the prediction and kNoMatch.
  BlockMatch search(Pixels other, Pixel predicted, int radius) const;
};

/// The offset within `radius` that has the least `cost(offset, leastSoFar)`. Of equals it is the nearest, and of those
/// the first in reading order.
template <class Cost>
BlockMatch findLeast(int radius, Cost cost) {
  const auto rank = [](BlockMatch match) {
    return std::pair(match.difference, std::abs(match.position.x) + std::abs(match.position.y));
  };
  BlockMatch best = {{}, cost(Pixel{}, kNoMatch)};  // the likeliest comes first, so that the others can give up early
  for (int y = -radius; y <= radius; ++y) {
    for (int x = -radius; x <= radius; ++x) {
      if (x == 0 && y == 0) continue;
      const BlockMatch match = {{x, y}, cost(Pixel{x, y}, best.difference)};
      if (rank(match) < rank(best)) best = match;
    }
  }
  return best;
}

}  // namespace vtl
