/*
 * Turns a byte image into an INT32 one in two passes. The first smooths with a 9x9 Gaussian around
 * each sampled pixel and scales by `kGain`; the second takes away the mean of the 7x7 pixels
 * around, weighted by a narrower Gaussian. That mean needs smoothed neighbours that are still
 * unchanged, so the passes write to separate images.
 */
#include "tracking/band_pass.h"

#include <array>

#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/base/raw_double.h"

namespace vtl {
namespace {

constexpr double kGain = 81;

/// Taps for the offsets -Radius to Radius that sum to 1.
template <int Radius>
class Gaussian {
 public:
  explicit Gaussian(double sigma) {
    double sum = 0, normalizedSum = 0;
    for (int k = -Radius; k <= Radius; ++k) sum += taps_[Radius + k] = vtl_RawDouble_exp(-k * k / (2 * sigma * sigma));
    for (double& tap : taps_) normalizedSum += tap /= sum;
    // The centre takes what rounding left over of the sum.
    taps_[Radius] += 1 - normalizedSum;
  }

  /// Calls `visit(dx, dy, weight)` for the whole square, row by row.
  template <class Visit>
  void forEachTap(Visit visit) const {
    for (int dy = -Radius; dy <= Radius; ++dy) {
      for (int dx = -Radius; dx <= Radius; ++dx) visit(dx, dy, taps_[Radius + dy] * taps_[Radius + dx]);
    }
  }

 private:
  std::array<double, 2 * Radius + 1> taps_;
};

void smoothAndReduce(Plane<int32_t> out, Plane<const uint8_t> in) {
  const Gaussian<4> kernel(2);
  // One step serves both axes: 320 columns reduced to 160 give 2, and output (5, 3) is centred on
  // input (10, 6).
  const int step = in.width / out.width;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double value = 0;
      kernel.forEachTap([&](int dx, int dy, double weight) {
        value += weight * in.clampedRow(step * y + dy)[clampIndex(step * x + dx, in.width)];
      });
      // Adding 0.5 rounds to nearest, as no value is negative: 10.01 gives 810.81, stored as 811.
      out.at(x, y) = truncateTo(kGain * value + 0.5);
    }
  }
}

void subtractLocalMean(Plane<int32_t> out, const vtl_Image& image) {
  const Gaussian<3> kernel(1.5);
  const auto in = plane<const int32_t>(image);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum = 0, weights = 0;
      kernel.forEachTap([&](int dx, int dy, double weight) {
        // Pixels outside are left out, not repeated as in the smoothing, and the division by
        // `weights` makes up for them. At a corner 16 of the 49 taps count.
        if (!contains(image, x + dx, y + dy, 1, 1)) return;
        sum += weight * in.at(x + dx, y + dy);
        weights += weight;
      });
      out.at(x, y) = in.at(x, y) - truncateTo(sum / weights);
    }
  }
}

}  // namespace

vtl_Status makeBandPassLevel(vtl_Image& level, const vtl_Image& finer) {
  const ScopedImage smooth(level.env, level.width, level.height, VTL_FORMAT_INT32);
  if (!smooth) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(allocateImage(level, level.width, level.height, VTL_FORMAT_INT32));
  smoothAndReduce(plane<int32_t>(smooth), plane<const uint8_t>(finer));
  subtractLocalMean(plane<int32_t>(level), smooth);
  return VTL_STATUS_OK;
}

}  // namespace vtl
