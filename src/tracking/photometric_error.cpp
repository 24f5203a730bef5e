// How well a motion maps the base onto the last frame, judged by their pixels.
#include "base/scratch.h"
#include "image/plane.h"
#include "tracking/point_geometry.h"
#include "tracking/tracker_levels.h"
#include "vantil/tracking/tracker.h"

namespace vtl {
namespace {

constexpr int kMaxShift = 12;  // so that the square of a cell's summed differences fits 64 bits
// Above any real result, since a mean of squared differences of bytes is at most 255 * 255 =
// 65025.
constexpr int32_t kNoOverlap = 0x40000000;

/// Squared differences, less what each cell's mean difference accounts for.
struct Variance {
  uint64_t sum = 0;
  uint64_t count = 0;
};

/// A square of 2^`shift` pixels of the base, and where the motion puts its corners.
struct Cell {
  // Only the corners go through the motion itself. Positions between them are interpolated, which
  // spares a perspective division for each pixel.
  int left, top, shift;
  PointQ15 topLeft, topRight, bottomLeft, bottomRight;

  /// Where its pixel (x, y) ends up.
  PointQ15 at(int x, int y) const {
    // Goes down the left and the right side by y, then across between those two positions by x.
    return between(between(topLeft, bottomLeft, y), between(topRight, bottomRight, y), x);
  }

  // An offset of 2^`shift` would give `b`, which is the next cell's first position. With shift 3
  // and corners 8 pixels apart, offset 2 adds 262144 * 2 >> 3 = 65536, or two pixels. The product
  // needs the 64 bits of `mix`.
  PointQ15 between(PointQ15 a, PointQ15 b, int offset) const {
    const auto mix = [&](int64_t from, int64_t to) {
      return static_cast<int32_t>(from + ((to - from) * offset >> shift));
    };
    return {mix(a.x, b.x), mix(a.y, b.y)};
  }
};

/// Whether the pixel at a position has `margin` more to its right and below it.
bool isInside(Plane<const uint8_t> image, PointQ15 position, int margin) {
  // Sampling reads the pixel to the right and the one below, so it needs a margin of at least 1.
  return position.x >= 0 && position.y >= 0 && (position.x >> 15) < image.width - margin &&
         (position.y >> 15) < image.height - margin;
}

/// Bilinear, with `bits` of the position's fractions.
int sampleAt(Plane<const uint8_t> image, PointQ15 position, int bits) {
  // Each mix leaves its result 2^`bits` times too large, and the two nested ones are undone
  // together by the last shift. With 8 bits, halfway between 10 and 20 is 2560 + 10 * 128 = 3840,
  // or 15 * 256. With 15 bits the values pass 32 bits. The remainder is a fraction only for
  // positions that are not negative.
  const auto mix = [&](int64_t a, int64_t b, int32_t coordinate) {
    return (a << bits) + (b - a) * (coordinate % kOneQ15 >> (15 - bits));
  };
  const uint8_t* upper = &image.at(position.x >> 15, position.y >> 15);
  const uint8_t* lower = upper + image.pitch;
  const int64_t value = mix(mix(upper[0], upper[1], position.x), mix(lower[0], lower[1], position.x), position.y);
  return static_cast<int>(value >> 2 * bits);
}

void addCell(Variance& variance, Plane<const uint8_t> base, Plane<const uint8_t> current, const Cell& cell) {
  // Interpolated positions stay between the corners, so if all four have this margin, the test of
  // each pixel below rejects none. Such cells are sampled with 8-bit fractions, others with all 15
  // bits.
  const bool isWhole = isInside(current, cell.topLeft, 2) && isInside(current, cell.topRight, 2) &&
                       isInside(current, cell.bottomLeft, 2) && isInside(current, cell.bottomRight, 2);
  const int side = 1 << cell.shift;
  int64_t sum = 0, squares = 0, sampled = 0;
  for (int y = 0; y < std::min(side, base.height - 1 - cell.top); ++y) {
    for (int x = 0; x < std::min(side, base.width - 1 - cell.left); ++x) {
      const PointQ15 position = cell.at(x, y);
      if (!isInside(current, position, 1)) continue;
      const int difference = base.at(cell.left + x, cell.top + y) - sampleAt(current, position, isWhole ? 8 : 15);
      sum += difference;
      squares += difference * difference;
      ++sampled;
    }
  }

  const uint64_t count = isWhole ? side * side : sampled;
  // Unsigned, because the square can need all 64 bits.
  const uint64_t offset = std::abs(sum);
  // Subtracting the squared sum over the count removes the cell's mean, so an even change of
  // brightness costs nothing: four differences of 10 give 400 - 40 * 40 / 4 = 0, while 10, 10, 10
  // and 14 give 496 - 484 = 12. A cell without samples is skipped, which also avoids dividing by
  // zero.
  if (count > 0) variance = {variance.sum + squares - offset * offset / count, variance.count + count};
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTracker_calcYDiff(const vtl_FeatTracker* self, int32_t* out, const vtl_Mvec8Real* mvec,
                                     int32_t level, int32_t cell, int32_t shift) {
  if (!self || !out || !mvec) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED) return VTL_STATUS_BAD_STATE;
  // The ranges are tested first, since `level` then serves as an index and `shift` as a shift
  // count.
  if (level < 0 || level >= self->levelCount || shift < 0 || shift > kMaxShift || cell != 1 << shift ||
      self->basePyramid[level].format != VTL_FORMAT_UINT8 || self->currentPyramid[level].format != VTL_FORMAT_UINT8 ||
      !isReadableAs(self->basePyramid[level], VTL_FORMAT_UINT8) ||
      !isReadableAs(self->currentPyramid[level], VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const auto base = plane<const uint8_t>(self->basePyramid[level]);
  const auto current = plane<const uint8_t>(self->currentPyramid[level]);
  // Only whole cells count: of 100 columns at shift 3, 12 cells cover 96, and the last 4 are not
  // judged.
  const int columns = base.width >> shift, rows = base.height >> shift;
  const Scratch<PointQ15> corners(self->env, 2 * (int64_t{columns} + 1));
  if (!corners) return VTL_STATUS_OUT_OF_MEMORY;

  vtl_Mvec8Real motion = *mvec;
  // Works on a copy, so the caller's motion keeps its coordinates.
  toPyramid(motion, originOf(*self, self->currentPyramid), level);
  Variance variance;
  PointQ15 *upper = corners.data(), *lower = upper + columns + 1;
  // Maps each corner once. A pass fills `lower`, and the swap makes it the `upper` of the next, so
  // the first pass only fills and pass j adds the cells of row j - 1.
  for (int j = 0; j <= rows; ++j, std::swap(upper, lower)) {
    for (int i = 0; i <= columns; ++i) lower[i] = mapPoint(motion, {i * cell << 15, j * cell << 15});
    for (int i = 0; j > 0 && i < columns; ++i) {
      addCell(variance, base, current,
              {i * cell, (j - 1) * cell, shift, upper[i], upper[i + 1], lower[i], lower[i + 1]});
    }
  }
  *out = variance.count > 0 ? static_cast<int32_t>(variance.sum / variance.count) : kNoOverlap;
  return VTL_STATUS_OK;
}
