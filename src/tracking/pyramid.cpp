/*
 * Makes the next smaller level of an image pyramid, and works out how far a frame is to be shrunk
 * and how many levels it then has. pyramidStep checks and allocates, then hands out bands of
 * output rows to nextLevelRow, which reads four input rows for each output row. Bands overlap only
 * in the input, which they just read, so they may run in any order.
 */
#include "vantil/tracking/pyramid.h"

#include "base/simd.h"
#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "tracking/pyramid_step.h"
#include "tracking/work_split.h"

namespace vtl {
namespace {

// A tracker's levels, up to 500 x 375 pixels, take some tens of microseconds on one thread: too few to share.
constexpr int64_t kLeastSharedPixels = 1 << 20;

/// Six of a block's 16 pixels, with these weights in even columns and their mirror image in odd ones:
///
///   . . 1 .
///   . 2 . 1
///   1 . 2 .
///   . 1 . .
void nextLevelRow(uint8_t* out, Plane<const uint8_t> level, int y, int width) {
  const uint8_t *r0 = level.row(2 * y), *r1 = level.row(2 * y + 1);
  const uint8_t *r2 = level.row(2 * y + 2), *r3 = level.row(2 * y + 3);
  simd::forEachVector<uint16_t>(0, width, [&](int x, auto lanes) {
    const auto at = [&](const uint8_t* row, int column) {
      return simd::loadBytePairs<uint16_t>(lanes, row + 2 * x + (column & 2))[column & 1];
    };
    // The weights add up to 8, hence the shift by 3, which rounds down. The largest sum, 8 x 255 =
    // 2040, fits the 16-bit lanes.
    const auto even = at(r0, 2) + at(r1, 3) + at(r2, 0) + at(r3, 1) + 2 * (at(r1, 1) + at(r2, 2));
    const auto odd = at(r0, 1) + at(r1, 0) + at(r2, 3) + at(r3, 2) + 2 * (at(r1, 2) + at(r2, 1));
    if constexpr (lanes == 1) {
      simd::store(out + x, (x & 1 ? odd : even) >> 3);
    } else {  // whole vectors start in even columns
      simd::store(out + x, ((simd::iota<uint16_t>(lanes) & 1) != 0 ? odd : even) >> 3);
    }
  });
}

}  // namespace

vtl_Status pyramidStep(vtl_Image& next, const vtl_Image& level, vtl_ParallelExecutor* executor) {
  if (replacesItsSource(next, level, VTL_FORMAT_UINT8) || level.format != VTL_FORMAT_UINT8 ||
      !isReadableAs(level, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  VTL_TRY(allocateImage(next, nextLevelSide(level.width), nextLevelSide(level.height), VTL_FORMAT_UINT8));

  const auto out = plane<uint8_t>(next);
  const auto in = plane<const uint8_t>(level);
  executor = poolFor(executor, int64_t{out.width} * out.height, kLeastSharedPixels);
  return forEachBand(executor, sixteenBands(out.height), [&](Rows rows) {
    for (int y : rows) nextLevelRow(out.row(y), in, y, out.width);
  });
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerUtil_calcShrinkRatio(uint32_t* ratio, int32_t targetArea, int32_t width, int32_t height) {
  if (!ratio) return VTL_STATUS_BAD_ARGUMENT;
  *ratio = 1;
  if (targetArea < 1) return VTL_STATUS_BAD_ARGUMENT;
  // The quotients reach 0 in the end, which is below any target of 1 or more; a smaller target
  // would never stop the loop. For 1920 x 1080 and a target of 76800, 5 still gives 384 x 216 =
  // 82944 but 6 only 320 x 180 = 57600, so the ratio is 5.
  for (int64_t k = 2; (width / k) * (height / k) >= targetArea; ++k) ++*ratio;
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerUtil_calcResoNum(uint32_t* levels, int32_t minArea, int32_t width, int32_t height) {
  if (!levels) return VTL_STATUS_BAD_ARGUMENT;
  // For 320 x 240 and a least area of 600 the answer is 4: 40 x 30 = 1200 is enough, 20 x 15 = 300
  // is not. It is 0 if even the full size is too small.
  for (uint32_t halvings = 0; halvings < 32; ++halvings) {  // further ones change nothing
    if (int64_t{width >> halvings} * (height >> halvings) >= minArea) continue;
    *levels = halvings;
    return VTL_STATUS_OK;
  }
  return VTL_STATUS_BAD_ARGUMENT;
}

vtl_Status vtl_FeatTrackerUtil_shrink2ForMvecDetect(vtl_Image* dst, const vtl_Image* src,
                                                    vtl_ParallelExecutor* executor) {
  return dst && src ? pyramidStep(*dst, *src, executor) : VTL_STATUS_BAD_ARGUMENT;
}
