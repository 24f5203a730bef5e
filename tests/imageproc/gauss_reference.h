// Gaussians written out plainly, for the tests of the filters that are built on them.
#pragma once

#include <functional>

#include "support/naive_arithmetic.h"
#include "support/naive_windows.h"
#include "vantil/imageproc/small_filters.h"

namespace vtl::test {

/// The library's Q15 kernel, indexed from its centre.
class Taps {
 public:
  Taps(int radius, double sigma) : radius_(radius) { vtl_ImageProc_makeGaussKernel(taps_, 2 * radius + 1, sigma); }

  /// The total of `term(sample, tap)` over every tap, or over the centre and the sums of mirrored samples.
  int64_t overTaps(auto sampleAt, auto term) const {
    int64_t total = 0;
    for (int k = -radius_; k <= radius_; ++k) total += term(int64_t{sampleAt(k)}, taps_[radius_ + k]);
    return total;
  }
  int64_t overPairs(auto sampleAt, auto term) const {
    int64_t total = term(int64_t{sampleAt(0)}, taps_[radius_]);
    for (int k = 1; k <= radius_; ++k) total += term(int64_t{sampleAt(-k)} + sampleAt(k), taps_[radius_ + k]);
    return total;
  }

  int64_t rounded(auto sampleAt, int bits) const { return roundShift(overTaps(sampleAt, std::multiplies{}), bits); }
  int64_t floored(auto sampleAt, int bits) const {
    return overPairs(sampleAt, [=](int64_t sum, int tap) { return sum * tap >> bits; });
  }

 private:
  int radius_;
  uint16_t taps_[7];
};

inline int64_t roundedTerm(int64_t sample, int tap) { return round15(sample * tap); }

}  // namespace vtl::test
