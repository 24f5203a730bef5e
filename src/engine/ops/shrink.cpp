/*
 * Averages boxes of 2x2 or 4x4 bytes to reduce luma and semiplanar 4:2:0 images, and chains such
 * steps with a final resize for other ratios. A shrink call checks its images, then spreads the
 * output rows over a pool. Within a row, vectors cover the boxes that lie inside the source, and a
 * scalar loop finishes with repeated edge samples. shrinkInSteps calls itself on ever smaller
 * temporary images until the last step writes the destination. beginsWithBoxStep predicts its
 * first branch, so the conditions in both must change together.
 */
#include "vantil/engine/ops/shrink.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/ops/image_arguments.h"
#include "engine/ops/shrink_steps.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "imageproc/operands.h"
#include "vantil/imageproc/resize.h"

namespace vtl {
namespace {

template <int Factor>
using BoxRows = std::array<const uint8_t*, Factor>;

/// For one vector of bytes from `first` on: the sums over all rows and two neighbouring samples, channel by channel.
template <int Channels, size_t Factor>
VTL_INLINE auto sumsOfTwoColumns(const std::array<const uint8_t*, Factor>& rows, int first) {
  simd::Vec<uint16_t> sums = {};
  for (const uint8_t* row : rows) {
    auto bytes = simd::load(simd::kFull<uint8_t>, row + first);
    if constexpr (Channels == 2) {  // from U V U V to U U V V
      bytes = simd::permute<simd::kBytes>(bytes, bytes, [](int i) { return (i & ~3) + i % 2 * 2 + i / 2 % 2; });
    }
    sums += simd::sumPairs(bytes);
  }
  return sums;
}

/// The sums for one vector of output bytes from `x` on.
template <int Factor, int Channels>
VTL_INLINE auto boxSums(const BoxRows<Factor>& rows, int x) {
  const auto sums = sumsOfTwoColumns<Channels>(rows, x * Factor);
  if constexpr (Factor == 2) {
    return sums;
  } else {
    using Sample = std::conditional_t<Channels == 1, uint16_t, uint32_t>;
    // For chroma, a 32-bit lane holds a U sum beside a V sum, so adding lanes joins neighbouring
    // columns without mixing channels. No carry crosses over, as 16 samples give at most 16 * 255
    // = 4080.
    const auto left = simd::reinterpret<Sample>(sums);
    const auto right = simd::reinterpret<Sample>(sumsOfTwoColumns<Channels>(rows, x * Factor + simd::kBytes));
    return simd::reinterpret<uint16_t>(simd::evenLanes(left, right) + simd::oddLanes(left, right));
  }
}

template <int Factor, int Channels>
void shrinkRow(Plane<uint8_t> dst, Plane<const uint8_t> src, int y) {
  constexpr int kAreaBits = Factor == 2 ? 2 : 4;
  BoxRows<Factor> rows;
  for (int i = 0; i < Factor; ++i) rows[i] = src.clampedRow(y * Factor + i);
  uint8_t* const out = dst.row(y);
  const int srcColumns = src.width / Channels;
  // Output bytes whose boxes end before the source's right edge, which keeps the vector loads
  // inside the row. Chroma of 10 bytes has 5 columns; at 4:1 that gives 5 / 4 * 2 = 2 bytes, as
  // the next box would need columns 4 to 7.
  const int withinSource = std::min(dst.width, srcColumns / Factor * Channels);

  // The rows are too short for the processor to get ahead by itself.
  const ptrdiff_t toNextRows = (y + 2) * Factor <= src.height ? Factor * src.pitch : 0;

  int byte = 0;
  for (; byte + simd::kFull<int16_t> <= withinSource; byte += simd::kFull<int16_t>) {
    // Tested on the source offset, so a cache line is requested once however many vectors it
    // spans.
    if (byte * Factor % simd::kCacheLine == 0) {
      for (const uint8_t* row : rows) __builtin_prefetch(row + toNextRows + byte * Factor);
    }
    const auto sums = simd::reinterpret<int16_t>(boxSums<Factor, Channels>(rows, byte));
    simd::storeSaturated(out + byte, roundShift(sums, kAreaBits));
  }
  for (; byte < dst.width; ++byte) {
    int sum = 0;
    for (int i = 0; i < Factor; ++i) {
      // For chroma byte 5 at 2:1 the box has columns 4 and 5, and channel 1 reads bytes 9 and 11.
      // If the source has only 5 columns, column 4 counts twice.
      const int column = clampIndex(byte / Channels * Factor + i, srcColumns);
      for (const uint8_t* row : rows) sum += row[column * Channels + byte % Channels];
    }
    out[byte] = static_cast<uint8_t>(roundShift(sum, kAreaBits));
  }
}

template <int Factor, class Pool>
vtl_Status shrink(Pool* pool, const vtl_Image& dst, const vtl_Image& src) {
  if (!isLumaPair(dst.format, src.format)) return VTL_STATUS_UNSUPPORTED;
  if (!havePlanes(dst, src) || !holds(dst, dst.format)) return VTL_STATUS_BAD_ARGUMENT;
  // Clamping needs at least one source row and column, and rows are written while others are still
  // being read, so the images may not overlap.
  if (isEmpty(dst) || isEmpty(src) || shareBytes(dst, dst.format, src, dst.format)) return VTL_STATUS_BAD_ARGUMENT;

  const bool hasChroma = isSemiplanar420(dst.format);
  const auto dstLuma = plane<uint8_t>(dst), dstChroma = plane<uint8_t>(dst, 1);
  const auto srcLuma = plane<const uint8_t>(src), srcChroma = plane<const uint8_t>(src, 1);
  const auto shrinkRows = [&](Rows rows) {
    for (int y : rows) {
      shrinkRow<Factor, 1>(dstLuma, srcLuma, y);
      // Tied to the even row of a pair, so a chroma row is written once even where a band ends
      // between the two. A height of 5 makes chroma rows 0, 1 and 2.
      if (hasChroma && y % 2 == 0) shrinkRow<Factor, 2>(dstChroma, srcChroma, y / 2);
    }
  };
  if constexpr (std::is_same_v<Pool, vtl_Pel>) {
    return forEachStrip(pool, dst.height, shrinkRows);
  } else {
    return forEachBand(pool, evenBands(dst.height, bandCount(pool)), shrinkRows);
  }
}

}  // namespace

vtl_Status shrinkInSteps(vtl_ImageProc proc, vtl_Pel* pel, vtl_Image& dst, const vtl_Image& src, ExactHalf exactHalf) {
  if (!havePlanes(dst, src) || !holds(dst, dst.format)) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(dst) || isEmpty(src) || shareBytes(dst, dst.format, src, dst.format)) return VTL_STATUS_BAD_ARGUMENT;

  // Whole-number division, so 299 to 100 counts as 2 and goes straight to the last step. From
  // 1920x1080 to 200x100 the ratio is 9: one 4:1 step gives 480x270, whose ratio of 2 ends the
  // recursion.
  const int ratio = std::min(src.width / dst.width, src.height / dst.height);
  const int factor = ratio >= 4 ? 4 : 2;
  const int stepWidth = src.width / factor & ~1, stepHeight = src.height / factor & ~1;
  if (ratio > 2 && stepWidth > 0 && stepHeight > 0) {
    ScopedImage step(proc.heap, stepWidth, stepHeight, src.format);
    if (!step) return VTL_STATUS_OUT_OF_MEMORY;
    VTL_TRY(factor == 4 ? shrink<4>(proc.executor, step, src) : shrink<2>(pel, step, src));
    // Returns from within the scope of `step`, which the nested call still reads; steps of several
    // levels are therefore alive together.
    return shrinkInSteps(proc, pel, dst, step, exactHalf);
  }
  if (exactHalf == ExactHalf::kBoxMeans && src.width == 2 * dst.width && src.height == 2 * dst.height) {
    return shrink<2>(pel, dst, src);
  }
  return vtl_ImageProc_resizeImage(&proc, &dst, &src);
}

bool beginsWithBoxStep(int width, int height, const vtl_Image& src, ExactHalf exactHalf) {
  if (width <= 0 || height <= 0) return false;
  const int ratio = std::min(src.width / width, src.height / height);
  const int factor = ratio >= 4 ? 4 : 2;
  // Halving once more asks whether the even step size is above zero, as shrinkInSteps does: 3x3 to
  // 1x1 has ratio 3, but 3 / 2 / 2 is 0, so no box step is made.
  if (ratio > 2 && src.width / factor / 2 > 0 && src.height / factor / 2 > 0) return true;
  return exactHalf == ExactHalf::kBoxMeans && src.width == 2 * width && src.height == 2 * height;
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_shrink2(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src) {
  return shrink<2>(exec, *dst, *src);
}

vtl_Status vtl_ImageStab4ImageFunc_shrink2_PEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src) {
  return shrink<2>(pel, *dst, *src);
}

vtl_Status vtl_ImageStab4ImageFunc_shrink4(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src) {
  return shrink<4>(exec, *dst, *src);
}

vtl_Status vtl_ImageStab4ImageFunc_shrinkImage(vtl_ParallelExecutor* exec, vtl_Pel* pel, vtl_Image* dst,
                                               const vtl_Image* src) {
  return shrinkInSteps({dst->env, exec}, pel, *dst, *src, ExactHalf::kBoxMeans);
}
