/*
 * Rescales 8-bit images so that their mean and spread become the same. The entry point takes a
 * mean and deviation from its caller or measures them, builds a 256-entry table from the pair and
 * sends the pixels through it. It hands the pair back, so passing it in again with a second image
 * maps that image by the same table.
 */
#include "tracking/brightness.h"

#include "base/tabulate.h"
#include "base/try.h"
#include "image/look_up.h"
#include "image/member_image.h"
#include "vantil/base/integer_math.h"
#include "vantil/tracking/pyramid.h"

namespace vtl {
namespace {

/// From this area on, a mean is the mean of the rows' means, each rounded down.
constexpr int kAreaAveragedByRows = 1 << 15;

}  // namespace

Brightness measureBrightness(Plane<const uint8_t> image) {
  if (image.empty()) return {0, 1};
  const int64_t area = int64_t{image.width} * image.height;
  // With a divisor of 1 the sums stay exact. An image of 256 x 128 reaches the limit, so its row
  // sums are divided by 256 and the total by the 128 rows.
  const int rowDivisor = area >= kAreaAveragedByRows ? image.width : 1;
  int64_t sum = 0, squares = 0;
  for (int y = 0; y < image.height; ++y) {
    int64_t rowSum = 0, rowSquares = 0;
    for (int x = 0; x < image.width; ++x) {
      const int value = image.at(x, y);
      rowSum += value;
      rowSquares += value * value;
    }
    sum += rowSum / rowDivisor;
    squares += rowSquares / rowDivisor;
  }
  const int mean = static_cast<int>(sum / (area / rowDivisor));
  const int meanSquare = static_cast<int>(squares / (area / rowDivisor));
  // Rounding down cannot make the difference negative, because the mean is rounded down before it
  // is squared. A flat image gives 0, which the floor of 1 keeps out of the division in
  // normalizingTable.
  return {mean, std::max(vtl_isqrt(meanSquare - mean * mean), 1)};
}

BrightnessTable normalizingTable(Brightness brightness) {
  // A deviation of 32 gives a gain of 512, and a value 32 above the mean then maps to 128 + 64 =
  // 192.
  const int gain = kOneQ15 / 2 / brightness.deviation;  // Q15, of the 128 levels on either side of the mean
  return tabulate<uint8_t, 256>(
      [&](int64_t value) { return saturate<uint8_t>(128 + ((value - brightness.mean) * 128 * gain >> 15)); });
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerUtil_normalizeImage(vtl_Image* dst, const vtl_Image* src, int32_t* mean, int32_t* deviation,
                                              int32_t minDeviation, vtl_ParallelExecutor*) {
  if (!dst || !src || src->format != VTL_FORMAT_UINT8 || !isReadableAs(*src, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  if (dst != src && ownsBytesOf(*dst, *src, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  if (dst != src) VTL_TRY(allocateImage(*dst, src->width, src->height, VTL_FORMAT_UINT8));

  const auto in = plane<const uint8_t>(*src);
  // One positive number is enough for the pair to count as given; two zeros ask for a measurement.
  const bool isGiven = mean && deviation && (*mean > 0 || *deviation > 0);
  Brightness brightness = isGiven ? Brightness{*mean, *deviation} : measureBrightness(in);
  // A higher minimum limits how far the contrast of a flat image is stretched. The raised value is
  // also the one returned.
  brightness.deviation = std::max({brightness.deviation, minDeviation, 1});
  lookUpPixels(plane<uint8_t>(*dst), in, normalizingTable(brightness).data());

  if (mean) *mean = brightness.mean;
  if (deviation) *deviation = brightness.deviation;
  return VTL_STATUS_OK;
}
