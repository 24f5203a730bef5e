/*
 * Prepares 8-bit images for motion detection. Normalizing takes two passes for the mean and
 * variance, then maps every pixel through one table built from them. Shrinking and feature listing
 * pass straight on to the tracker's functions, with null as the last argument.
 */
#include "vantil/mvecdetect/work_image.h"

#include "base/try.h"
#include "image/look_up.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "tracking/brightness.h"
#include "vantil/base/integer_math.h"
#include "vantil/tracking/pyramid.h"

namespace vtl {
namespace {

/// The mean of the rows' means of `term(pixel)`, each rounded down.
template <class Term>
int meanOfRows(Plane<const uint8_t> image, Term term) {
  // Rounding down twice can lower the result: rows with means 1.5 and 2.5 give 1 and 2, and then
  // 1. The image must not be empty, as both sizes are divisors.
  int64_t sum = 0;
  for (int y = 0; y < image.height; ++y) {
    int64_t rowSum = 0;
    for (int x = 0; x < image.width; ++x) rowSum += term(image.at(x, y));
    sum += rowSum / image.width;
  }
  return static_cast<int>(sum / image.height);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageUint8_normForMvecDetect(vtl_Image* dst, const vtl_Image* src) {
  if (!dst || !src || src->format != VTL_FORMAT_UINT8 || !isReadableAs(*src, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  if (dst != src && ownsBytesOf(*dst, *src, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  if (dst != src) VTL_TRY(allocateImage(*dst, src->width, src->height, VTL_FORMAT_UINT8));
  const auto in = plane<const uint8_t>(*src);
  // This must precede meanOfRows, which would divide by zero.
  if (in.empty()) return VTL_STATUS_OK;

  const int mean = meanOfRows(in, [](int value) { return value; });
  const int variance = meanOfRows(in, [mean](int value) { return (value - mean) * (value - mean); });
  // A row of 10 and 20 has mean 15, variance 25 and deviation 5. A flat image has variance 0, so
  // the deviation is held to at least 1.
  lookUpPixels(plane<uint8_t>(*dst), in, normalizingTable({mean, std::max(vtl_isqrt(variance), 1)}).data());
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageUint8_shrink2ForMvecDetect(vtl_Image* dst, const vtl_Image* src) {
  return vtl_FeatTrackerUtil_shrink2ForMvecDetect(dst, src, nullptr);
}

vtl_Status vtl_calcFeatPntList(vtl_FeatPntList* list, const vtl_Image* image, int32_t maxPoints, int32_t border,
                               int32_t subdivide, int32_t scale, int32_t window) {
  return vtl_FeatTrackerFeatPntList_calc(list, image, maxPoints, border, subdivide, scale, window, nullptr);
}
