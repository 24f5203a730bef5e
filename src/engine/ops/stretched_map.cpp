/*
 * Interpolates a small map at image positions and blends rows by the result. mapRowsAt picks two
 * map rows and their weights, and MapCache stretches them on demand and mixes them.
 */
#include "engine/ops/stretched_map.h"

#include <utility>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "imageproc/geometry/resize_core.h"

namespace vtl {

MapRows mapRowsAt(int y, int height, int mapHeight) {
  // Image row 3 of 8 over 2 map rows lies at 3.5 * 2 / 8 - 0.5 = 0.375, so rows 0 and 1 mix with a
  // lower share of 48. Row 0 lies at -0.375, where both indices clamp to 0.
  const int64_t position = ((2 * int64_t{y} + 1) * mapHeight - height) * kOneQ15 / (2 * int64_t{height});
  const auto upper = static_cast<int>(position >> 15);
  return {clampIndex(upper, mapHeight), clampIndex(upper + 1, mapHeight),
          static_cast<uint8_t>(roundShift(position & 32767, 8))};
}

const uint8_t* MapCache::stretched(int y) {
  const int slot = y & 1;  // so neighbours never displace each other
  if (std::exchange(held_[slot], y) != y) resizeRow(rows_.row(slot), rows_.width, map_.row(y), map_.width);
  return rows_.row(slot);
}

void MapCache::mix(uint8_t* out, MapRows at, int first, int count, uint8_t limit) {
  const uint8_t *upper = stretched(at.upper) + first, *lower = stretched(at.lower) + first;
  simd::forEachVector<uint8_t>(0, count, [=](int x, auto lanes) {
    const auto mixed = simd::lerpQ7(simd::load(lanes, upper + x), simd::load(lanes, lower + x),
                                    simd::splat<uint8_t>(lanes, at.lowerShare));
    simd::store(out + x, simd::min(mixed, simd::splat<uint8_t>(lanes, limit)));
  });
}

void blendRow(uint8_t* target, const uint8_t* samples, const uint8_t* ratios, int count) {
  simd::forEachVector<uint8_t>(0, count, [=](int x, auto lanes) {
    // A ratio of 32 turns target 100 and sample 200 into 175.
    simd::store(target + x, simd::lerpQ7(simd::load(lanes, samples + x), simd::load(lanes, target + x),
                                         simd::load(lanes, ratios + x)));
  });
}

}  // namespace vtl
