/*
 * Scores samples of an 8-bit image by Harris's corner measure, one INT32 element for every `step`
 * pixels along each side. The output is allocated and cleared first, so samples too close to the
 * edge keep the score 0. The remaining rows are split into bands that may run on several threads;
 * a band writes only its own output rows and otherwise just reads the source.
 */
#include "tracking/corner_response.h"

#include "base/simd.h"
#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "tracking/work_split.h"
#include "vantil/image/clear.h"

namespace vtl {
namespace {

// The window covers -1 to 2 around its pixel, and its gradients reach one further.
constexpr int kWindow = 4;
// One pixel for the window and one more for the gradient, so -1 becomes -2 here and 2 becomes 3
// below.
constexpr int kReachBefore = 2;
constexpr int kReachAfter = 3;
// A tracker's grids of about 11,000 samples take some 0.1 ms on one thread: too few to share.
constexpr int64_t kLeastSharedSamples = 1 << 14;

/// Two rows of the window.
VTL_INLINE simd::Vec<int16_t, 8> loadRowPair(const uint8_t* first, ptrdiff_t pitch) {
  simd::Vec<uint32_t, 2> rows;
  for (int i = 0; i < 2; ++i) rows[i] = std::bit_cast<uint32_t>(simd::load(simd::Lanes<kWindow>{}, first + i * pitch));
  return simd::convert<int16_t>(simd::reinterpret<uint8_t>(rows));
}

/// Harris's measure, det - trace^2 / 16, of the window's gradients.
VTL_INLINE int32_t responseAt(const uint8_t* pixel, ptrdiff_t pitch) {
  // The window's top left pixel, at (-1, -1). `upper` covers rows -1 and 0, `lower` rows 1 and 2.
  const uint8_t* upper = pixel - pitch - 1;
  const uint8_t* lower = upper + 2 * pitch;
  // A central difference: `toNext` of 1 gives the horizontal gradient and of `pitch` the vertical
  // one. The results lie within -255 to 255.
  const auto gradient = [pitch](const uint8_t* rows, ptrdiff_t toNext) {
    return loadRowPair(rows + toNext, pitch) - loadRowPair(rows - toNext, pitch);
  };
  const auto gxUpper = gradient(upper, 1), gxLower = gradient(lower, 1);
  const auto gyUpper = gradient(upper, pitch), gyLower = gradient(lower, pitch);
  // Sixteen products of at most 255 * 255 sum to 1,040,400, which fits 32 bits. The products of
  // two moments do not, hence the int64_t.
  const auto moment = [](auto products) -> int64_t { return simd::sumLanes<int32_t>(products) >> 2; };
  const int64_t xx = moment(simd::dotPairs(gxUpper, gxUpper) + simd::dotPairs(gxLower, gxLower));
  const int64_t yy = moment(simd::dotPairs(gyUpper, gyUpper) + simd::dotPairs(gyLower, gyLower));
  const int64_t xy = moment(simd::dotPairs(gxUpper, gyUpper) + simd::dotPairs(gxLower, gyLower));
  const int64_t trace = xx + yy;
  // Edges come out negative and become 0. With xx = 160 and the rest 0 the value is -1600; with xx
  // = yy = 160 and xy = 0 it is 25600 - 6400 = 19200.
  return static_cast<int32_t>(std::clamp<int64_t>(xx * yy - xy * xy - (trace * trace >> 4), 0, INT32_MAX));
}

/// The samples along one side that keep clear of the border and have their window inside the image.
Rows computedSamples(int side, int step, int border) {
  // Only half the border is kept clear on each side. For side 100, step 4 and border 10 the margin
  // is 5, and samples 2 to 22 remain, at pixels 8 to 88. With a small border the window's reach
  // sets the limits instead.
  const int margin = border >> 1;
  const int lastPixel = side - 1 - kReachAfter;
  return {ceilDiv(std::max(margin, kReachBefore), step),
          lastPixel < 0 ? 0 : std::min((side - margin) / step, lastPixel / step + 1)};
}

}  // namespace

vtl_Status cornerResponse(vtl_Image& out, const vtl_Image& src, int step, int border, int window,
                          vtl_ParallelExecutor* executor) {
  if (window != kWindow || replacesItsSource(out, src, VTL_FORMAT_UINT8) || src.format != VTL_FORMAT_UINT8 ||
      !isReadableAs(src, VTL_FORMAT_UINT8) || step < 1 || border < 2) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // The size rounds up: a width of 10 with step 4 has samples at 0, 4 and 8.
  VTL_TRY(allocateImage(out, (src.width - 1) / step + 1, (src.height - 1) / step + 1, VTL_FORMAT_INT32));
  vtl_ImageInt32_clear(&out, 0);

  const auto response = plane<int32_t>(out);
  const auto in = plane<const uint8_t>(src);
  const Rows columns = computedSamples(src.width, step, border);
  const Rows rows = computedSamples(src.height, step, border);
  executor = poolFor(executor, int64_t{columns.size()} * rows.size(), kLeastSharedSamples);
  return forEachBand(executor, sixteenBands(rows.size()), [=](Rows band) {
    // Bands count from 0, so the first computed row has to be added back.
    for (int r : Rows{rows.first + band.first, rows.first + band.end}) {
      for (int c : columns) response.at(c, r) = responseAt(&in.at(c * step, r * step), in.pitch);
    }
  });
}

}  // namespace vtl

vtl_Status vtl_calcFeatImage(vtl_Image* out, const vtl_Image* src, int32_t step, int32_t border, int32_t window) {
  if (!out || !src) return VTL_STATUS_BAD_ARGUMENT;
  return vtl::cornerResponse(*out, *src, step, border, window, nullptr);
}
