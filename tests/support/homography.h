// Homographies applied by their definition, and the distance between two motions.
#pragma once

#include <cmath>

#include "vantil/motion/homography.h"

namespace vtl::test {

struct Point {
  double x, y;
};

constexpr vtl_Mvec8Real translation(double dx, double dy = 0) { return {{1, 0, dx, 0, 1, dy, 0, 0, 1}}; }

constexpr vtl_Mvec8Real kIdentity = translation(0, 0);

Point mapped(const auto& motion, Point p) {
  const auto* h = motion.h;
  const double depth = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / depth, (h[3] * p.x + h[4] * p.y + h[5]) / depth};
}

/// The largest distance between `a(x, y)` and `b(x, y)` over the corners of a box. NaN if either is not finite, so
/// that it fails a comparison in either direction.
double worstCorner(Point first, Point last, const auto& a, const auto& b) {
  double worst = 0;
  for (const double y : {first.y, last.y}) {
    for (const double x : {first.x, last.x}) {
      const auto [ax, ay] = a(x, y);
      const auto [bx, by] = b(x, y);
      const double error = std::hypot(ax - bx, ay - by);
      if (!std::isfinite(error)) return NAN;
      if (error > worst) worst = error;
    }
  }
  return worst;
}

}  // namespace vtl::test
