/*
 * Replaces each pixel by the maximum or minimum of the square around it, with the edge samples
 * repeated outward. The entry points choose a comparison and a radius; `filter` checks the images
 * and turns their format into a sample type. `filterPlane` then takes the extreme along each row
 * into a ring row, and the extreme of those ring rows down the columns, which together span the
 * square.
 */
#include "vantil/imageproc/morphology.h"

#include <functional>

#include "base/simd.h"
#include "imageproc/filter/row_ring.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

/// The extreme of `sampleAt(-Radius)` to `sampleAt(Radius)`. Where `Keeps` fails, as with a NaN, the later one is
/// taken.
template <class Keeps, int Radius, class SampleAt>
VTL_INLINE auto extremeOf(SampleAt sampleAt) {
  auto extreme = sampleAt(-Radius);
  for (int k = 1 - Radius; k <= Radius; ++k) {
    const auto sample = sampleAt(k);
    // For a maximum over 3, NaN, 2 the NaN replaces the 3 and the 2 then replaces the NaN, so the
    // result is 2: a NaN wipes out the samples before it.
    extreme = Keeps{}(extreme, sample) ? extreme : sample;
  }
  return extreme;
}

template <class Keeps, int Radius, class T>
void extremeAlongRow(T* out, const T* in, int width) {
  const auto nearEdge = [&](int begin, int end) {
    for (int x = begin; x < end; ++x) {
      out[x] = extremeOf<Keeps, Radius>([&](int k) { return in[clampIndex(x + k, width)]; });
    }
  };
  // Clamped so that the three ranges adjoin and cover each column once even in a narrow row: with
  // Radius 2 and width 1 they are [0, 1), [1, 1) and [1, 1). Only inner columns have all their
  // neighbours in the row and can do without `clampIndex`.
  const int innerBegin = std::min(Radius, width), innerEnd = std::max(width - Radius, innerBegin);
  nearEdge(0, innerBegin);
  simd::forEachVector<T>(innerBegin, innerEnd, [&](int x, auto lanes) {
    simd::store(out + x, extremeOf<Keeps, Radius>([&](int k) { return simd::load(lanes, in + x + k); }));
  });
  nearEdge(innerEnd, width);
}

template <class Keeps, int Radius, class T>
vtl_Status filterPlane(vtl_Env* heap, vtl_ParallelExecutor* executor, Plane<T> out, Plane<const T> in) {
  return filterThroughRings<T, Radius>(
      heap, executor, ringBands(out.height, workerCount(executor)), out.width,
      [&](T* row, int y) { extremeAlongRow<Keeps, Radius>(row, in.row(y), out.width); },
      [&](int y, RowWindow<T, Radius> window) {
        T* row = out.row(y);
        simd::forEachVector<T>(0, out.width, [&](int x, auto lanes) {
          simd::store(row + x,
                      extremeOf<Keeps, Radius>([&](int k) { return simd::load(lanes, window[Radius + k] + x); }));
        });
      });
}

template <class Keeps, int Radius>
vtl_Status filter(vtl_Env* heap, vtl_ParallelExecutor* executor, const vtl_Image& dst, const vtl_Image& src) {
  // Working exactly in place is accepted because the rings hold the filtered source rows that are
  // still needed when a row is overwritten.
  if (!canFilter(dst, src, dst.format) || sharesOtherThanInPlace(dst, src, dst.format)) return VTL_STATUS_BAD_ARGUMENT;
  if (dst.format == VTL_FORMAT_UINT8 && isLumaPair(dst.format, src.format)) {
    return filterPlane<Keeps, Radius>(heap, executor, plane<uint8_t>(dst), plane<const uint8_t>(src));
  }
  if (dst.format == VTL_FORMAT_FLOAT && src.format == VTL_FORMAT_FLOAT) {
    return filterPlane<Keeps, Radius>(heap, executor, plane<float>(dst), plane<const float>(src));
  }
  return VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format) {
  return saturate<uint32_t>(int64_t{vtl_Image_getSize(width, height, format, VTL_SIZE_TOTAL_BYTES)} + 64);
}

vtl_Status vtl_ImageProc_filterRankMax3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filter<std::greater_equal<>, 1>(self->heap, self->executor, *dst, *src);
}

vtl_Status vtl_ImageProc_filterRankMin3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filter<std::less_equal<>, 1>(self->heap, self->executor, *dst, *src);
}

vtl_Status vtl_ImageProc_filterRankMax5x5(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  // Passes no executor, unlike the 3x3 forms; the result does not depend on how the rows are
  // split.
  return filter<std::greater_equal<>, 2>(self->heap, nullptr, *dst, *src);
}
