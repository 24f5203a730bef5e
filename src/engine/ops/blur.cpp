/*
 * Blurs byte images with separable Gaussian kernels and scores how much two such blurs of one
 * image differ. Rows are filtered horizontally into 16-bit ring buffers, and the vertical pass
 * works on a window of those rows, band by band on the executor. The single-row filters share the
 * horizontal step but take their taps from the caller.
 */
#include "vantil/engine/ops/blur.h"

#include <algorithm>
#include <atomic>

#include "base/simd.h"
#include "base/try.h"
#include "engine/ops/gauss_ring.h"
#include "engine/ops/image_arguments.h"
#include "vantil/imageproc/small_filters.h"

namespace vtl {
namespace {

/// With a caller's kernel, whose centre tap is whole and signed.
template <int Radius>
vtl_Status filterRow(int16_t* out, const uint8_t* in, int width, const int16_t* centre) {
  // Refused before anything is read or written; the row filter needs this least width.
  if (width < kLeastFilterWidth) return VTL_STATUS_BAD_ARGUMENT;
  MirrorTaps<Radius> taps;
  // Reads from the centre tap onward, one side only, because the kernel is symmetric.
  std::copy_n(centre, taps.size(), taps.begin());
  gaussRow<Radius>(out, in, width, taps, [](auto doubled) { return doubled >> 1; });
  return VTL_STATUS_OK;
}

/// The sum of |A - B| over a row whose window holds `width` values of kernel A and then those of kernel B.
uint32_t sumOfDifferences(RowWindow<int16_t, 3> window, int width, MirrorTaps<3> tapsA, MirrorTaps<3> tapsB) {
  simd::Vec<uint32_t> sums = {};
  simd::forEachVector<int16_t>(0, width, [&](int x, auto lanes) {
    // Both kernels are finished vertically at the same column: A's rows start at 0 and B's at
    // `width`, so the window must be twice as wide as the image.
    const auto difference = simd::absDiff(sumOfRoundedTerms(columnSums<int16_t>(lanes, window, x), tapsA),
                                          sumOfRoundedTerms(columnSums<int16_t>(lanes, window, width + x), tapsB));
    if constexpr (lanes == 1) {
      sums[0] += difference[0];
    } else {
      // Neighbouring 16-bit differences are added into 32-bit lanes, which leaves room for a whole
      // row. The single-column case has no neighbour and goes into lane 0.
      sums += simd::sumPairs(simd::reinterpret<uint16_t>(difference));
    }
  });
  return simd::sumLanes<uint32_t>(sums);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_filterRow7(int16_t* out, const uint8_t* in, int32_t width, const int16_t* centre) {
  // Radius 3 makes 3 + 1 + 3 = 7 taps; the five-tap variant uses radius 2.
  return filterRow<3>(out, in, width, centre);
}

vtl_Status vtl_ImageStab4ImageFunc_filterRow5(int16_t* out, const uint8_t* in, int32_t width, const int16_t* centre) {
  return filterRow<2>(out, in, width, centre);
}

vtl_Status vtl_ImageStab4ImageFunc_blur_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                              const vtl_Image* src, double sigma) {
  if (!havePlanes(dst, src) || !holds(*dst, VTL_FORMAT_UINT8) || !holds(*src, VTL_FORMAT_UINT8) ||
      src->width < kLeastFilterWidth || !sameSize(*dst, *src) || writesOverItsSource(*dst, *src, VTL_FORMAT_UINT8))
    return VTL_STATUS_BAD_ARGUMENT;
  const auto out = rawPlane<uint8_t>(*dst);
  const auto in = rawPlane<const uint8_t>(*src);
  const auto taps = gaussTaps<3>(sigma);
  // The first function fills a ring row from source row y, the second writes output row y from the
  // window of filtered rows. Both must use the same `taps`, or the two directions would be blurred
  // differently.
  return filterThroughRings<int16_t, 3>(
      env, exec, filterBands(exec, in.height), in.width,
      [&](int16_t* row, int y) { gaussRow<3>(row, in.row(y), in.width, taps); },
      [&](int y, const auto& window) { gaussColumns7ByTerm(out.row(y), window, in.width, taps); });
}

vtl_Status vtl_ImageStab4ImageFunc_blur_uint88(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                               const vtl_Image* src, double sigma) {
  if (!havePlanes(dst, src) || src->width < kLeastFilterWidth || !sameSize(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  // Only wraps the caller's environment and executor for this one call. Formats are not looked at
  // here.
  vtl_ImageProc proc = {env, exec};
  return vtl_ImageProc_filterGaussianBlur7x7_uint88(&proc, dst, src, sigma);
}

vtl_Status vtl_ImageStab4ImageFunc_evalBlur(vtl_ParallelExecutor* exec, vtl_Env* env, uint32_t* score,
                                            const vtl_Image* image, double sigmaA, double sigmaB) {
  *score = 0;
  if (!havePlanes(image) || !holds(*image, VTL_FORMAT_UINT8) || image->width < kLeastFilterWidth)
    return VTL_STATUS_BAD_ARGUMENT;
  const auto in = rawPlane<const uint8_t>(*image);
  const auto tapsA = gaussTaps<3>(sigmaA), tapsB = gaussTaps<3>(sigmaB);

  std::atomic<uint32_t> total = 0;
  const auto filterBoth = [&](int16_t* row, int y) {
    gaussRow<3>(row, in.row(y), in.width, tapsA);
    // B's result goes right behind A's in the same ring row, the layout `sumOfDifferences`
    // expects. Equal sigmas make both halves alike and the score 0.
    gaussRow<3>(row + in.width, in.row(y), in.width, tapsB);
  };
  const auto compare = [&](int, const auto& window) {
    // Bands may run at once, so the total is atomic. Relaxed order is enough, since only the sum
    // counts and it is read after the filtering has returned.
    total.fetch_add(sumOfDifferences(window, in.width, tapsA, tapsB), std::memory_order_relaxed);
  };
  // Ring rows are 2 * width long, computed in 64 bits to avoid overflow. On failure the early
  // return leaves the score at 0.
  VTL_TRY(filterThroughRings<int16_t, 3>(env, exec, filterBands(exec, in.height), int64_t{2} * in.width, filterBoth,
                                         compare));
  *score = total;
  return VTL_STATUS_OK;
}
