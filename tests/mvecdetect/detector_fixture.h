// A detector for a test, and pairs of frames with a known motion between them.
#pragma once

#include <cmath>
#include <functional>
#include <span>

#include "support/burst.h"
#include "support/homography.h"
#include "support/test_heap.h"
#include "vantil/image/view.h"
#include "vantil/mvecdetect/detector.h"

namespace vtl::test {

using Position = std::array<double, 2>;
using Mapping = std::function<Position(double x, double y)>;

inline Mapping shiftBy(double dx, double dy) {
  return [=](double x, double y) { return Position{x + dx, y + dy}; };
}

/// The work image from which `motion` leads to `view(shiftBy(0, 0))`.
inline TestImage view(const Mapping& motion, int width = 320, int height = 240) {
  constexpr int kMargin = 64;
  static const TestImage scene = photograph(320 + 2 * kMargin, 240 + 2 * kMargin);
  return TestImage(width, height, VTL_FORMAT_UINT8, 3).generate([&](int x, int y) {
    const auto [u, v] = motion(x, y);
    const int left = std::floor(u), top = std::floor(v);
    const auto across = [&, t = u - left](int row) {
      return std::lerp(scene.clampedAt(kMargin + left, row), scene.clampedAt(kMargin + left + 1, row), t);
    };
    return std::lerp(across(kMargin + top), across(kMargin + top + 1), v - top) + 0.5;
  });
}

inline std::span<vtl_FeatPnt> pointsOf(const vtl_FeatPntList& list) { return {list.points, list.points + list.count}; }

/// Its frames are its work images. At 320 x 240 it has four levels.
struct TestDetector : vtl_MvecDetect {
  explicit TestDetector(vtl_Env* env, int width = 320, int height = 240, int minSide = 30) {
    vtl_construct_MvecDetect(this, env);
    minShrinkFactor = 1;
    vtl_MvecDetect_setInputImageParam(this, std::max(width, height), width, height);
    vtl_MvecDetect_setResoParam(this, minSide, 256, 16, 2, 25);
  }
  ~TestDetector() { vtl_MvecDetect_end(this); }
  TestDetector(const TestDetector&) = delete;

  vtl_Status start(const vtl_Image& base) {
    const vtl_Status status = vtl_MvecDetect_begin(this);
    return status == VTL_STATUS_OK ? detect(base) : status;
  }

  vtl_Status detect(const vtl_Image& input, const void* guess = nullptr, const void* refToBase = nullptr) {
    const vtl_Status status = vtl_Image_copy(&inputImages[0], &input);
    return status == VTL_STATUS_OK ? vtl_MvecDetect_detectMvec(this, guess, refToBase) : status;
  }

  Position map(double x, double y) const {
    if (model == VTL_MVEC_MODEL_ROLLING_SHUTTER) {
      const auto a = std::bit_cast<std::array<double, 6>>(*static_cast<const vtl_MvecRolling*>(outMvec));
      return {x + (a[0] * y + a[1]) * y + a[2], (a[3] * y + a[4]) * y + a[5]};
    }
    return {(result.a * x + result.b * y + result.tx) / kOneQ15, (result.c * x + result.d * y + result.ty) / kOneQ15};
  }

  /// How far from the truth the result puts the worst corner of the crop, in pixels of the frame.
  double errorAgainst(const Mapping& truth) const {
    return worstCorner(
        {1.0 * cropRect.left, 1.0 * cropRect.top}, {cropRect.right - 1.0, cropRect.bottom - 1.0},
        [this](double x, double y) { return map(x, y); }, truth);
  }
};

}  // namespace vtl::test
