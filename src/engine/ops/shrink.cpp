#include "vantil/engine/ops/shrink.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/imageproc/resize.h"

namespace vtl {
namespace {

template <int N>
using BytePairs = std::array<simd::Vec<int16_t, N>, 2>;

template <int Factor>
using BoxRows = std::array<const uint8_t*, Factor>;

/// Sums over all rows and `Span` byte pairs, for `lanes` boxes from pair `first` on, each byte of a pair by itself.
/// With one channel both bytes belong to the same sum, which is returned first.
template <int Span, int Channels, size_t Factor, int N>
VTL_INLINE BytePairs<N> boxSums(simd::Lanes<N> lanes, const std::array<const uint8_t*, Factor>& rows, int first) {
  if constexpr (Span == 1) {
    BytePairs<N> sums = {};
    for (const uint8_t* row : rows) {
      const auto pairs = simd::loadBytePairs<int16_t>(lanes, row + 2 * first);
      sums = {sums[0] + pairs[0], sums[1] + pairs[1]};
    }
    return Channels == 1 ? BytePairs<N>{sums[0] + sums[1]} : sums;
  } else {
    const auto a = boxSums<Span / 2, Channels>(lanes, rows, first);
    const auto b = boxSums<Span / 2, Channels>(lanes, rows, first + N * Span / 2);
    const auto fold = [](auto low, auto high) { return simd::evenLanes(low, high) + simd::oddLanes(low, high); };
    return {fold(a[0], b[0]), fold(a[1], b[1])};
  }
}

template <int Factor, int Channels>
void shrinkRow(Plane<uint8_t> dst, Plane<const uint8_t> src, int y) {
  constexpr int kAreaBits = Factor == 2 ? 2 : 4;
  BoxRows<Factor> rows;
  for (int i = 0; i < Factor; ++i) rows[i] = src.clampedRow(y * Factor + i);
  uint8_t* const out = dst.row(y);
  const int srcColumns = src.width / Channels;
  const int wholeBoxes = std::min(dst.width / Channels, srcColumns / Factor);

  simd::forEachVector<int16_t>(0, wholeBoxes, [=](int x, auto lanes) {
    constexpr int kSpan = Factor * Channels / 2;
    const auto sums = boxSums<kSpan, Channels>(lanes, rows, x * kSpan);
    if constexpr (Channels == 1) {
      simd::storeSaturated(out + x, roundShift(sums[0], kAreaBits));
    } else {
      simd::storeBytePairs(out + 2 * x, roundShift(sums[0], kAreaBits), roundShift(sums[1], kAreaBits));
    }
  });

  for (int byte = wholeBoxes * Channels; byte < dst.width; ++byte) {
    int sum = 0;
    for (int i = 0; i < Factor; ++i) {
      const int column = clampIndex(byte / Channels * Factor + i, srcColumns);
      for (const uint8_t* row : rows) sum += row[column * Channels + byte % Channels];
    }
    out[byte] = static_cast<uint8_t>(roundShift(sum, kAreaBits));
  }
}

template <int Factor, class Pool>
vtl_Status shrink(Pool* pool, const vtl_Image& dst, const vtl_Image& src) {
  const bool hasChroma = isSemiplanar420(src.format);
  if (dst.format != src.format || !(hasChroma || src.format == VTL_FORMAT_UINT8)) return VTL_STATUS_UNSUPPORTED;
  if (isEmpty(dst) || isEmpty(src)) return VTL_STATUS_BAD_ARGUMENT;

  const auto dstLuma = plane<uint8_t>(dst), dstChroma = plane<uint8_t>(dst, 1);
  const auto srcLuma = plane<const uint8_t>(src), srcChroma = plane<const uint8_t>(src, 1);
  const auto shrinkRows = [&](Rows rows) {
    for (int y : rows) {
      shrinkRow<Factor, 1>(dstLuma, srcLuma, y);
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
  if (isEmpty(*dst) || isEmpty(*src)) return VTL_STATUS_BAD_ARGUMENT;

  const int ratio = std::min(src->width / dst->width, src->height / dst->height);
  const int factor = ratio >= 4 ? 4 : 2;
  const int stepWidth = src->width / factor & ~1, stepHeight = src->height / factor & ~1;
  if (ratio > 2 && stepWidth > 0 && stepHeight > 0) {
    ScopedImage step(dst->env, stepWidth, stepHeight, src->format);
    if (!step) return VTL_STATUS_OUT_OF_MEMORY;
    VTL_TRY(factor == 4 ? vtl_ImageStab4ImageFunc_shrink4(exec, &step, src)
                        : vtl_ImageStab4ImageFunc_shrink2_PEL(pel, &step, src));
    return vtl_ImageStab4ImageFunc_shrinkImage(exec, pel, dst, &step);
  }
  if (src->width == 2 * dst->width && src->height == 2 * dst->height) {
    return vtl_ImageStab4ImageFunc_shrink2_PEL(pel, dst, src);
  }
  vtl_ImageProc resizer = {dst->env, exec};
  return vtl_ImageProc_resizeImage(&resizer, dst, src);
}
