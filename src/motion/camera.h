// A pinhole camera K = [f 0 cx; 0 f cy; 0 0 1], which links a rotation R to the homography K R K^-1.
#pragma once

#include <numbers>

#include "motion/matrix3.h"

namespace vtl {

struct Camera {
  double focal, centerX, centerY;  ///< pixels

  /// The camera that looks at the middle of an image and sees `fovDeg` degrees along its diagonal.
  static Camera of(double width, double height, double fovDeg) {
    const double diagonal = length({width, height, 0});
    return {0.5 * diagonal / vtl_RawDouble_tan(fovDeg * std::numbers::pi / 180 * 0.5), width * 0.5, height * 0.5};
  }

  /// The direction in which a pixel lies, of length 1.
  Vector3 bearing(double x, double y) const {
    const Vector3 ray = {x - centerX, y - centerY, focal};
    const double rayLength = length(ray);
    return {ray[0] / rayLength, ray[1] / rayLength, ray[2] / rayLength};
  }

  /// f K R K^-1.
  Matrix3 homographyOf(const Matrix3& r) const {
    const double f = focal, cx = centerX, cy = centerY;
    const double t = f * r[8] - cx * r[6] - cy * r[7];
    return {f * r[0] + cx * r[6],
            f * r[1] + cx * r[7],
            f * (f * r[2] - cx * r[0] - cy * r[1]) + cx * t,
            f * r[3] + cy * r[6],
            f * r[4] + cy * r[7],
            f * (f * r[5] - cx * r[3] - cy * r[4]) + cy * t,
            r[6],
            r[7],
            t};
  }

  /// K^-1 H K / f.
  Matrix3 rotationOf(const Matrix3& h) const {
    const double f = focal, cx = centerX, cy = centerY;
    const double r0 = (h[0] - cx * h[6]) / f, r1 = (h[1] - cx * h[7]) / f;
    const double r3 = (h[3] - cy * h[6]) / f, r4 = (h[4] - cy * h[7]) / f;
    return {r0,   r1,   ((h[2] - cx * h[8]) / f + cx * r0 + cy * r1) / f,
            r3,   r4,   ((h[5] - cy * h[8]) / f + cx * r3 + cy * r4) / f,
            h[6], h[7], (h[8] + cx * h[6] + cy * h[7]) / f};
  }
};

}  // namespace vtl
