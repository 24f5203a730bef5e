// The 3 x 3 mean of 8-bit samples, in the steps that a row ring takes.
#pragma once

#include "imageproc/filter/gauss_rows.h"
#include "imageproc/operands.h"

namespace vtl {

/// Each sample plus its two neighbours.
inline void sumRow3(int16_t* out, const uint8_t* in, int width) {
  filterAlongRow<int16_t, 1, 1>(out, in, width, 0, width, [](const auto& sums) { return (sums[0] >> 1) + sums[1]; });
}

/// The sums of nine from column x on, out of three such rows.
VTL_INLINE auto sumOfNine(auto lanes, const RowWindow<int16_t, 1>& sums, int x) {
  return simd::load(lanes, sums[0] + x) + simd::load(lanes, sums[1] + x) + simd::load(lanes, sums[2] + x);
}

VTL_INLINE auto ninthOf(auto sum) {
  constexpr int16_t kNinthQ15 = 3640;
  return simd::mulRoundQ15(sum, kNinthQ15);
}

/// Calls `writeRow(out, in, sums)` for each row of the luma of `dst`, with the same row of `src` and the three rows of
/// `sumRow3` around it. BAD_ARGUMENT if an image is too small.
template <class WriteRow>
vtl_Status filterWithSumsOfNine(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& src, WriteRow writeRow) {
  if (!canFilter(dst, src, VTL_FORMAT_UINT8) || writesOverItsSource(dst, src, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const auto out = plane<uint8_t>(dst);
  const auto in = plane<const uint8_t>(src);
  return filterThroughRings<int16_t, 1>(
      self->heap, self->executor, ringBands(dst.height, workerCount(self->executor)), dst.width,
      [&](int16_t* row, int y) { sumRow3(row, in.row(y), dst.width); },
      [&](int y, const auto& sums) { writeRow(out.row(y), in.row(y), sums); });
}

}  // namespace vtl
