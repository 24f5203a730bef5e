// The 3 x 3 mean of 8-bit samples, in the steps that a row ring takes.
#pragma once

#include "imageproc/filter/gauss_rows.h"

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

}  // namespace vtl
