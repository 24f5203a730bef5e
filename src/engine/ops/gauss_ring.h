// What the engine's blurs, its sharpness score and its sharpening share.
#pragma once

#include <algorithm>
#include <functional>

#include "concurrent/bands.h"
#include "image/plane.h"
#include "imageproc/filter/gauss_rows.h"
#include "imageproc/filter/row_ring.h"

namespace vtl {

constexpr int kLeastFilterWidth = 7;

/// Every band filters its borders again, so there are only enough of them to even out the workers' speeds.
inline Bands filterBands(const vtl_ParallelExecutor* executor, int height) {
  constexpr int kMostBands = 16;
  return ringBands(height, std::min({kMostBands, bandCount(executor), 2 * workerCount(executor)}));
}

/// Five or seven taps along a row, into 1/32 units. `centre(sum)` gives what the first tap multiplies.
template <int Radius, class Centre = std::identity>
void gaussRow(int16_t* out, const uint8_t* in, int width, MirrorTaps<Radius> taps, Centre centre = {}) {
  filterAlongRow<int16_t, Radius, 1>(out, in, width, 0, width, [=](auto sums) {
    sums[0] = centre(sums[0]);
    return roundedSum<15 - kRowFractionBits>(sums, taps);
  });
}

}  // namespace vtl
