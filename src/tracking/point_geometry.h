// Positions of tracked points, and how far they are from where a motion puts them.
#pragma once

#include "base/fixed_point.h"
#include "tracking/block_window.h"
#include "vantil/base/raw_double.h"
#include "vantil/tracking/tracked_points.h"

namespace vtl {

struct PointQ15 {
  int32_t x, y;
};

struct RealPoint {
  double x, y;
};

inline bool isTracked(const vtl_FeatTrackerFPList& list, int i) { return list.trackedX[i] >= 0; }
inline PointQ15 basePoint(const vtl_FeatTrackerFPList& list, int i) {
  return {list.baseX[i] << 15, list.baseY[i] << 15};
}
inline PointQ15 trackedPoint(const vtl_FeatTrackerFPList& list, int i) { return {list.trackedX[i], list.trackedY[i]}; }

inline PointQ15 truncateToQ15(RealPoint point) {
  return {truncateTo(point.x * kOneQ15), truncateTo(point.y * kOneQ15)};
}

inline PointQ15 mapPoint(const vtl_Mvec8Real& motion, PointQ15 point) {
  vtl_Mvec8Real_trans2DF32(&motion, &point.x, &point.y, point.x, point.y);
  return point;
}

/// One square pixel, as `squaredResidual` counts.
constexpr int kSquarePixel = 32 * 32;

/// The squared distance, with each coordinate's difference rounded down to 1/32 pixel.
inline int64_t squaredResidual(PointQ15 tracked, PointQ15 expected) {
  const int64_t dx = (int64_t{tracked.x} - expected.x) >> 10, dy = (int64_t{tracked.y} - expected.y) >> 10;
  return dx * dx + dy * dy;
}

/// Whether a matcher's window around the point lies inside the image.
inline bool isUsable(PointQ15 point, const vtl_Image& image) {
  return hasMargin(image, point.x >> 15, point.y >> 15, kWindowRadius);
}

/// A list's lens functions, for one image.
class Lens {
 public:
  Lens(const vtl_FeatTrackerFPList& list, const vtl_Image& image)
      : list_(list),
        width_(image.width),
        height_(image.height),
        scale_(1 / (vtl_RawDouble_sqrt(width_ * width_ + height_ * height_) / 2)) {}

  RealPoint undistort(double x, double y) const { return apply(list_.undistort, x, y); }
  RealPoint distort(double x, double y) const { return apply(list_.distort, x, y); }

 private:
  RealPoint apply(vtl_FeatTrackerLensFunc function, double x, double y) const {
    RealPoint mapped = {x, y};
    function(list_.lensParam, &mapped.x, &mapped.y, x, y, width_, height_, scale_);
    return mapped;
  }

  const vtl_FeatTrackerFPList& list_;
  double width_, height_, scale_;
};

}  // namespace vtl
