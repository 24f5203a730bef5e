/*
 * Sharpens 8-bit luma by its distance from the 3 x 3 mean, and computes an eight-neighbour
 * Laplacian for 8-bit, 16-bit and float samples. Sharpening gets its sums of nine from
 * `filterWithSumsOfNine` and adds the boost in `sharpenRow`. The Laplacian puts unfiltered rows
 * with repeated ends into a ring, so that `laplacianRow` can read all nine samples without edge
 * cases.
 */
#include "vantil/imageproc/sharpen.h"

#include "imageproc/filter/mean_of_nine.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

/// `out` may be `in`.
void sharpenRow(uint8_t* out, const uint8_t* in, RowWindow<int16_t, 1> sums, int width, int16_t amountQ10) {
  simd::forEachVector<int16_t>(0, width, [&](int x, auto lanes) {
    const auto ninefold = simd::loadAs<int16_t>(lanes, in + x) * 9;
    // All terms are nine times too large until `ninthOf`, so the mean is not rounded early. A
    // centre of 100 among eight samples of 91 gives 900 - 828 = 72; an amount of 1024, which is
    // one in Q10, leads to 972 and so to 108. The difference stays within 2040 either way and fits
    // 16 bits.
    const auto boost = simd::mul(ninefold - sumOfNine(lanes, sums, x), simd::splat<int16_t>(lanes, amountQ10));
    // What saturates at 16 bits lies far outside a byte anyway.
    simd::storeSaturated(out + x, ninthOf(simd::addSaturated(ninefold, simd::narrow((boost + kOneQ10 / 2) >> 10))));
  });
}

/// Each of `rows` has one more sample at either end.
template <class Lane, class T>
void laplacianRow(T* out, RowWindow<T, 1> rows, int width) {
  simd::forEachVector<Lane>(0, width, [&](int x, auto lanes) {
    const auto at = [&](int dx, int dy) { return simd::loadAs<Lane>(lanes, rows[1 + dy] + x + 1 + dx); };
    // For floats, this order is part of the result.
    const auto lessTheOthers = [&](auto centreLessLeft) {
      return centreLessLeft - at(1, 0) - at(-1, -1) - at(0, -1) - at(1, -1) - at(-1, 1) - at(0, 1) - at(1, 1);
    };
    // Floats keep their sign, integers store the magnitude: a 10 among eight 12s gives -16 as a
    // float and 16 as a byte.
    if constexpr (std::is_floating_point_v<T>) {
      simd::store(out + x, lessTheOthers(simd::fma(at(0, 0), simd::splat<float>(lanes, 8), -at(-1, 0))));
    } else {
      simd::storeSaturated(out + x, simd::abs(lessTheOthers(at(0, 0) * 8 - at(-1, 0))));
    }
  });
}

template <class Lane, class T>
vtl_Status laplacian(vtl_Env* heap, const vtl_Image& dst, const vtl_Image& src) {
  const vtl_ImageFormat lumaFormat = firstPlaneFormat(dst);
  if (!canFilter(dst, src, lumaFormat) || writesOverItsSource(dst, src, lumaFormat)) return VTL_STATUS_BAD_ARGUMENT;
  // Must precede the copying, which takes the row ends from real samples and so needs a width of
  // at least 1.
  if (isEmpty(dst)) return VTL_STATUS_OK;
  const auto out = plane<T>(dst);
  const auto in = plane<const T>(src);
  const int width = dst.width;
  const auto copyWithEdges = [&](T* row, int y) {
    std::copy_n(in.row(y), width, row + 1);
    row[0] = row[1];
    row[width + 1] = row[width];
  };
  return filterThroughRings<T, 1>(heap, nullptr, evenBands(dst.height, 1), int64_t{width} + 2, copyWithEdges,
                                  [&](int y, const auto& rows) { laplacianRow<Lane>(out.row(y), rows, width); });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_filterSharpen(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t amount) {
  const bool planar = dst->format == VTL_FORMAT_YUV420_PLANAR && src->format == dst->format;
  if (!planar && !isLumaPair(dst->format, src->format)) return VTL_STATUS_BAD_ARGUMENT;
  // Amounts beyond 16 bits are clamped, so 40000 acts as 32767. Zero gives the samples back, and a
  // negative amount blurs: -1024 gives the plain mean.
  return filterWithSumsOfNine(self, *dst, *src, [&](uint8_t* out, const uint8_t* in, const auto& sums) {
    sharpenRow(out, in, sums, dst->width, saturate<int16_t>(amount));
  });
}

vtl_Status vtl_ImageProc_filterLaplacian(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (isLumaPair(dst->format, src->format)) return laplacian<int16_t, uint8_t>(self->heap, *dst, *src);
  switch (formatPair(dst->format, src->format)) {
    case formatPair(VTL_FORMAT_UINT16, VTL_FORMAT_UINT16): return laplacian<int32_t, uint16_t>(self->heap, *dst, *src);
    case formatPair(VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT): return laplacian<float, float>(self->heap, *dst, *src);
    default: return VTL_STATUS_BAD_ARGUMENT;
  }
}
