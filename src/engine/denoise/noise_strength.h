// The map of noise strengths, and how the filters derive their thresholds from it.
#pragma once

#include "engine/denoise/columns.h"

namespace vtl::denoise {

struct StrengthMap {
  Plane<const uint8_t> values;
  int shift = 0;  // position p has entry p >> shift; -1 is for chroma pairs, under a map of the luma's size

  Line line(int y) const { return lineOf(values, 2 * y >> (shift + 1)); }
};

/// min((m * level + bias) >> shift, cap) of a strength m, without leaving 16 bits. No argument is negative.
class Gain {
 public:
  Gain(int level, int bias, int shift, int cap)
      : level_(std::min(level, cap << shift)),
        bias_(bias),
        shift_(shift),
        cap_(cap),
        enough_(ceilDiv(cap << shift, std::max<int>(level_, 1))) {}

  template <class Values>
  VTL_INLINE Values operator()(Values m) const {
    return simd::min((simd::min(m, enough_ - Values{}) * level_ + bias_) >> shift_, cap_ - Values{});
  }

 private:
  int16_t level_, bias_, shift_, cap_;
  int16_t enough_;  // the least strength that reaches the cap
};

/// Caps of a threshold that differences of bytes must stay below. The first still rejects a difference of 255.
constexpr int kByteCap = 255;
constexpr int kNoCap = 256;

/// A caller's level, cut to 0 to 255. NaN gives 0.
inline int levelOf(double level) { return truncateTo<uint8_t>(level); }

}  // namespace vtl::denoise
