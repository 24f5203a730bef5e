/*
 * Builds Q15 Gaussian kernels and applies small blurs: Gaussians on 8-bit, two-channel 8-bit and
 * 16-bit samples, and the mean of nine on 8-bit luma. Each filter checks its images, then fills
 * ring rows with the horizontal pass and combines a window of them down the columns. Where a pass
 * rounds and where it floors is part of the result, so the column ranges and shifts matter as much
 * as the taps.
 */
#include "vantil/imageproc/small_filters.h"

#include <numeric>

#include "imageproc/filter/gauss_rows.h"
#include "imageproc/filter/mean_of_nine.h"
#include "imageproc/operands.h"
#include "platform/log.h"
#include "vantil/base/raw_double.h"

namespace vtl {
namespace {

constexpr int kMostTaps = 7;

// ---- 8-bit samples

void gaussColumns7(uint8_t* out, RowWindow<int16_t, 3> window, int count, MirrorTaps<3> taps) {
  // The ring rows still carry `kRowFractionBits` below the unit, so this one shift removes them
  // together with the 15 bits of the taps.
  simd::forEachVector<int16_t>(0, count, [&](int x, auto lanes) {
    simd::storeSaturated(out + x, roundedSum<15 + kRowFractionBits>(columnSums<int16_t>(lanes, window, x), taps));
  });
}

// ---- 16-bit samples

template <int Radius>
vtl_Status gaussUint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma) {
  if (!canFilter(*dst, *src, VTL_FORMAT_UINT16) || writesOverItsSource(*dst, *src, VTL_FORMAT_UINT16))
    return VTL_STATUS_BAD_ARGUMENT;
  const auto out = plane<uint16_t>(*dst);
  const auto in = plane<const uint16_t>(*src);
  const int width = dst->width;

  const auto taps = gaussTaps<Radius>(sigma);
  // Adds the full products and rounds once, while `floored` drops the fraction of each product
  // before adding. Products of 20000 and 30000 thus give 2 here, but 0 + 0 = 0 there. A 16-bit
  // sample times a Q15 tap can take 31 bits, hence the 32-bit lanes.
  const auto rounded = [taps](const auto& sums) {
    return roundShift(sumOfTerms(sums, taps, [](auto sum, auto tap) { return sum * tap; }), 15);
  };
  const auto floored = [taps](const auto& sums) {
    return sumOfTerms(sums, taps, [](auto sum, auto tap) { return sum * tap >> 15; });
  };
  // Splits the row pass into rounded, floored and rounded columns that adjoin. With Radius 3 and
  // width 100, columns 0 to 3 are rounded and the groups start at column 4, out of 84 columns.
  // Moving a bound changes low bits of the output.
  const int flooredBegin = std::min(Radius + 1, width);
  const int flooredEnd = flooredBegin + columnsOfGroupsWithin(width - 13 - Radius);

  return filterThroughRings<uint16_t, Radius>(
      self->heap, self->executor, ringBands(dst->height, workerCount(self->executor)), width,
      [&](uint16_t* row, int y) {
        filterAlongRow<uint32_t, Radius, 1>(row, in.row(y), width, 0, flooredBegin, rounded);
        filterAlongRow<uint32_t, Radius, 1>(row, in.row(y), width, flooredBegin, flooredEnd, floored);
        filterAlongRow<uint32_t, Radius, 1>(row, in.row(y), width, flooredEnd, width, rounded);
      },
      [&](int y, RowWindow<uint16_t, Radius> window) {
        const auto columns = [&, row = out.row(y)](int begin, int end, auto form) {
          simd::forEachVector<uint32_t>(begin, end, [&](int x, auto lanes) {
            simd::store(row + x, form(columnSums<uint32_t>(lanes, window, x)));
          });
        };
        // This split is separate from that of the row pass, so a column may be rounded along the
        // row and floored here.
        columns(0, groupedColumns(width), floored);
        columns(groupedColumns(width), width, rounded);
      });
}

// ---- The mean of nine

void meanColumns3(uint8_t* out, RowWindow<int16_t, 1> window, int width) {
  // A sum of nine bytes is at most 2295, which fits a 16-bit lane and comes out as 255; 13 gives 1
  // and 14 gives 2.
  simd::forEachVector<int16_t>(
      0, width, [&](int x, auto lanes) { simd::storeSaturated(out + x, ninthOf(sumOfNine(lanes, window, x))); });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_makeGaussKernel(uint16_t* taps, int32_t count, double sigma) {
  // An odd negative count leaves a remainder of -1, so it is refused along with zero and the even
  // counts.
  if (count % 2 != 1 || count > kMostTaps) return VTL_STATUS_BAD_ARGUMENT;
  const int centre = count / 2;
  std::array<double, kMostTaps> weights = {};
  weights[centre] = 1;
  // A zero or NaN sigma fails this test and leaves the centre as the only weight, a kernel that
  // changes nothing. The sign of sigma is lost in the square.
  if (const double spread = (sigma + sigma) * sigma; spread > 0) {
    for (int k = 1; k <= centre; ++k) weights[centre - k] = weights[centre + k] = vtl_RawDouble_exp(-(k * k) / spread);
  }
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);

  // The centre takes what the rounding of the others leaves.
  taps[centre] = kOneQ15;
  for (int k = 1; k <= centre; ++k) {
    taps[centre - k] = taps[centre + k] = roundTo<uint16_t>(weights[centre + k] * kOneQ15 / total);
    taps[centre] -= 2 * taps[centre + k];
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                     double sigma) {
  if (!canFilter(*dst, *src, VTL_FORMAT_UINT8) || sharesOtherThanInPlace(*dst, *src, VTL_FORMAT_UINT8))
    return VTL_STATUS_BAD_ARGUMENT;
  const auto out = plane<uint8_t>(*dst);
  const auto in = plane<const uint8_t>(*src);
  const int width = dst->width;
  const int split = bandCount(self->executor);
  // Uses the rings directly, not through `filterThroughRings`, so that trace points can stand
  // between the two phases. `split` is only an upper limit: 20 rows and a split of 4 make two
  // bands.
  const RowRings<int16_t, 3> rings(self->heap, self->executor, ringBands(dst->height, split), width);
  if (!rings) return VTL_STATUS_OUT_OF_MEMORY;

  const auto taps = gaussTaps<3>(sigma);
  const auto filterRow = [&](int16_t* row, int y) { gaussRow7<1>(row, in.row(y), width, taps); };
  // Goes by `split`, not by the number of bands made, so a low image may trace these points with a
  // single band.
  const auto traceSplit = [&](int point) {
    if (split > 1) logTrace(TraceArea::kGaussian7x7, point);
  };
  logTrace(TraceArea::kGaussian7x7, 2037);
  traceSplit(2065);
  // Has to finish for all bands before `slide` starts, since in place a band overwrites rows that
  // its neighbours need.
  VTL_TRY(rings.cacheBorders(filterRow));
  traceSplit(2071);
  VTL_TRY(rings.slide(filterRow, [&](int y, const auto& window) { gaussColumns7(out.row(y), window, width, taps); }));
  traceSplit(2078);
  logTrace(TraceArea::kGaussian7x7, 2083);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint88(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      double sigma) {
  if (!canFilter(*dst, *src, VTL_FORMAT_UINT88) || writesOverItsSource(*dst, *src, VTL_FORMAT_UINT88))
    return VTL_STATUS_BAD_ARGUMENT;
  const auto out = plane<uint8_t>(*dst);
  const auto in = plane<const uint8_t>(*src);
  const int width = dst->width;
  const auto taps = gaussTaps<3>(sigma);
  // A ring row holds both channels interleaved. Only the row pass has to tell them apart; down a
  // column, samples of the same channel already lie above each other, so the column pass sees 2 *
  // width plain samples.
  return filterThroughRings<int16_t, 3>(
      self->heap, self->executor, ringBands(dst->height, workerCount(self->executor)), int64_t{2} * width,
      [&](int16_t* row, int y) { gaussRow7<2>(row, in.row(y), width, taps, columnsOfGroupsWithin(width - 16)); },
      [&](int y, const auto& window) { gaussColumns7ByTerm(out.row(y), window, 2 * width, taps); });
}

vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      double sigma) {
  return gaussUint16<3>(self, dst, src, sigma);
}

vtl_Status vtl_ImageProc_filterGaussianBlur5x5_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      double sigma) {
  return gaussUint16<2>(self, dst, src, sigma);
}

vtl_Status vtl_ImageProc_filterGaussianBlur3x3_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      double sigma) {
  return gaussUint16<1>(self, dst, src, sigma);
}

vtl_Status vtl_ImageProc_filterAveraging3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  // An unfit pair of formats is reported as UNSUPPORTED here, and only then are the planes
  // checked.
  if (!isLumaPair(dst->format, src->format)) return VTL_STATUS_UNSUPPORTED;
  if (sharesOtherThanInPlace(*dst, *src, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  return filterWithSumsOfNine(
      self, *dst, *src, [&](uint8_t* out, const uint8_t*, const auto& sums) { meanColumns3(out, sums, dst->width); });
}
