/*
 * Mixes two 8-bit images byte by byte under a third image of weights, where a weight of 128 takes
 * the first source whole and 0 takes the second. Both public functions check formats and layout
 * and then drive the same byte kernel. One walks greyscale and RGB rows in a plain loop and drops
 * the fraction; the other cuts RGB or 4:2:0 frames into bands and rounds to nearest. They also
 * read the weights of an RGB image differently: one per pixel in the first, one per byte in the
 * second.
 */
#include "vantil/imageproc/blend.h"

#include "base/simd.h"
#include "concurrent/bands.h"
#include "image/convert/pixel_run.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

/// What is added to a sum in Q7 before its fraction is dropped.
constexpr uint16_t kRoundDown = 0, kRoundToNearest = kOneQ7 / 2;

/// One row of one plane of the three images.
struct BlendRow {
  uint8_t* out;
  const uint8_t *a, *b;

  BlendRow(const vtl_ImageProcBlendTask& task, int y, int planeIndex = 0)
      : out(plane<uint8_t>(*task.dst, planeIndex).row(y)),
        a(plane<uint8_t>(*task.a, planeIndex).row(y)),
        b(plane<uint8_t>(*task.b, planeIndex).row(y)) {}
};

/// Blends `count` bytes from `first` on, by one weight each.
void blendBytes(BlendRow row, int first, int count, const uint8_t* weights, uint16_t bias) {
  simd::forEachVector<uint16_t>(0, count, [=](int i, auto lanes) {
    const auto at = [&](const uint8_t* bytes) { return simd::loadAs<uint16_t>(lanes, bytes + i); };
    // A weight above 128 leaves nothing for b and scales a past one: 200 at weight 255 gives 51000
    // >> 7 = 398, stored as 255.
    const auto ofA = at(weights), ofB = simd::subSaturated(simd::splat<uint16_t>(lanes, kOneQ7), ofA);
    // Unsigned 16-bit lanes suffice, since the largest sum is 255 * 255 + 64 = 65089.
    const auto sum = at(row.a + first) * ofA + at(row.b + first) * ofB + simd::splat<uint16_t>(lanes, bias);
    // At most 508 is left after the shift, so the signed view stays positive and the saturating
    // store caps it at 255.
    simd::storeSaturated(row.out + first + i, simd::reinterpret<int16_t>(sum >> 7));
  });
}

// Repeats each weight for the three bytes of its pixel, in chunks that fit a fixed stack buffer:
// 600 pixels run as 256, 256 and 88.
void blendRgbPixels(BlendRow row, int width, const uint8_t* weights) {
  constexpr int kChunk = 256;
  uint8_t tripled[3 * kChunk];
  for (int x = 0; x < width; x += kChunk) {
    const int count = std::min(width - x, kChunk);
    triplicate(tripled, weights + x, count);
    blendBytes(row, 3 * x, 3 * count, tripled, kRoundDown);
  }
}

// Chroma byte x takes weight x of the even luma row, so the two bytes of a pair are weighted by
// neighbouring columns.
void blendChroma(BlendRow row, int width, const uint8_t* weights) {
  blendBytes(row, 0, width, weights, kRoundToNearest);
  // An odd width still has a whole last chroma pair, one byte past the weights: at width 5, byte 5
  // reuses weight 4.
  if (width % 2 != 0) blendBytes(row, width, 1, weights + width - 1, kRoundToNearest);
}

const uint8_t* weightsOf(const vtl_ImageProcBlendTask& task, int y) { return plane<uint8_t>(*task.alpha).row(y); }

bool imagesFit(const vtl_ImageProcBlendTask& task, int weightsPerPixel) {
  const vtl_Image& dst = *task.dst;
  const auto alpha = plane<uint8_t>(*task.alpha);
  // Missing planes are ruled out first, since the later tests look at the memory behind them.
  if (!havePlanes(dst, *task.a, *task.b, *task.alpha) || !holds(dst, dst.format, 0, 0, dst.width, dst.height) ||
      !covers(*task.a, dst.format, dst) || !covers(*task.b, dst.format, dst) ||
      alpha.width < dst.width * weightsPerPixel || alpha.height < dst.height || !rowsLieApart(bytesOf(*task.alpha))) {
    return false;
  }
  // Either source may be the destination itself; the weights are a third image.
  const ByteRows weights(alpha.data, int64_t{dst.width} * weightsPerPixel, dst.height, alpha.pitch);
  for (int i = 0; i < planeCount(dst); ++i) {
    if (shareBytes(bytesOf(dst, dst.format, i, dst.width, dst.height), weights)) return false;
  }
  return !writesOverItsSource(dst, *task.a, dst.format) && !writesOverItsSource(dst, *task.b, dst.format);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_blend(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b,
                               const vtl_Image* alpha) {
  vtl_ImageProcBlendTask task = {self, dst, a, b, alpha};
  if (dst->format != a->format) return VTL_STATUS_BAD_ARGUMENT;
  // Semiplanar frames are rounded and run in bands; the formats below drop the fraction.
  if (isSemiplanar420(dst->format)) return vtl_ImageProc_blendImageWrapper(&task);
  const bool isRgb = dst->format == VTL_FORMAT_RGB888;
  if (!isRgb && dst->format != VTL_FORMAT_UINT8) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(*dst)) return VTL_STATUS_OK;
  if (!imagesFit(task, 1)) return VTL_STATUS_BAD_ARGUMENT;

  for (int y = 0; y < dst->height; ++y) {
    if (isRgb) {
      blendRgbPixels({task, y}, dst->width, weightsOf(task, y));
    } else {
      blendBytes({task, y}, 0, dst->width, weightsOf(task, y), kRoundDown);
    }
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_blendImageWrapper(vtl_ImageProcBlendTask* task) {
  const vtl_Image& dst = *task->dst;
  const bool isRgb = dst.format == VTL_FORMAT_RGB888;
  const int bytesPerPixel = isRgb ? 3 : 1;
  if (!isRgb && !isSemiplanar420(dst.format)) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(dst)) return VTL_STATUS_OK;
  if (!imagesFit(*task, bytesPerPixel)) return VTL_STATUS_BAD_ARGUMENT;

  // The executor runs over rows that exist, because empty images have returned above.
  const Bands bands = eightBands(dst.height);
  *task = {task->self, task->dst, task->a, task->b, task->alpha, 0, bands[bands.count - 1].first,
           dst.width,  dst.height};
  return forEachBand(task->self->executor, bands, [&](Rows rows) {
    for (int y : rows) {
      // Chroma row y / 2 goes with its even luma row, so it is blended once wherever the bands are
      // cut.
      if (!isRgb && y % 2 == 0) blendChroma({*task, y / 2, 1}, dst.width, weightsOf(*task, y));
      blendBytes({*task, y}, 0, dst.width * bytesPerPixel, weightsOf(*task, y), kRoundToNearest);
    }
  });
}
