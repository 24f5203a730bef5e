// Known motions, and fitters fed with their points.
#pragma once

#include <cmath>
#include <random>

#include "support/homography.h"
#include "support/test_heap.h"
#include "vantil/motion/multi_fitter.h"

namespace vtl::test {

struct View {
  int width = 1000, height = 750;
  double fovDeg = 70;
};

/// How far apart two homographies put a corner of the view, at worst.
double cornerError(const auto& a, const auto& b, View view = {}) {
  return worstCorner(
      {0, 0}, {1.0 * view.width, 1.0 * view.height},
      [&](double x, double y) {
        return mapped(a, {x, y});
      },
      [&](double x, double y) {
        return mapped(b, {x, y});
      });
}

/// A motion within the model, different for every image; the identity for image 0.
inline vtl_Mvec8Real knownMotion(vtl_MILsmType type, int image, View view = {}) {
  const double k = image % 2 ? image : -0.7 * image;
  vtl_Mvec8Real motion = kIdentity;
  if (type >= VTL_MILSM_ROTATION) {
    vtl_Mvec8Real_setRotationAngle(&motion, view.width, view.height, false, 0.02 * k, -0.015 * k, 0.03 * k,
                                   view.fovDeg);
  } else if (type >= VTL_MILSM_HOMOGRAPHY) {
    motion = {{1 + 0.01 * k, 0.02 * k, 7 * k, -0.015 * k, 1 - 0.005 * k, -4 * k, 8e-6 * k, -5e-6 * k, 1}};
  } else {
    const double scale = type == VTL_MILSM_SIMILARITY ? 1 + 0.03 * k : 1;
    const double c = scale * std::cos(0.05 * k), s = scale * std::sin(0.05 * k);
    motion = {{c, -s, 7 * k, s, c, -4 * k, 0, 0, 1}};
  }
  return motion;
}

/// A grid of 5 x 4 whole pixels over the view.
inline std::vector<Point> gridPoints(View view = {}) {
  std::vector<Point> points;
  for (int i = 0; i < 20; ++i) points.push_back({1.0 * (i % 5 * view.width / 4), 1.0 * (i / 5 * view.height / 3)});
  return points;
}

/// A vtl_MILsm with its camera set.
class Fitter : public vtl_MILsm {
 public:
  Fitter(vtl_Env* heap, vtl_MILsmType model, int images, View view = {}) : view_(view) {
    EXPECT_OK(vtl_construct_MILsm(this, heap));
    EXPECT_OK(vtl_MILsm_init(this, model, images));
    EXPECT_OK(vtl_MILsm_setCameraParam(this, view.width, view.height, view.fovDeg));
  }
  ~Fitter() { EXPECT_OK(vtl_destruct_MILsm(this)); }
  Fitter(const Fitter&) = delete;

  /// Adds the grid as the known motions of two images move it, give or take `noise` pixels.
  void link(int a, int b, double weight = 1, double noise = 0) {
    std::minstd_rand random(1 + a + 10 * b);
    const auto jitter = [&] { return noise * (random() % 201 / 100.0 - 1); };
    for (Point point : gridPoints(view_)) {
      const Point p = mapped(knownMotion(type, a, view_), point), q = mapped(knownMotion(type, b, view_), point);
      const Point seen = {q.x + jitter(), q.y + jitter()};
      EXPECT_OK(vtl_MILsm_addReal(this, a, b, p.x, p.y, seen.x, seen.y, weight));
      added.push_back({a, b, p, seen, weight});
    }
  }

  /// The fixed-point rotation takes one step for each call, so it gets several.
  vtl_MILsmFailureCode solve() {
    for (int i = 0; i < (type == VTL_MILSM_ROTATION_FIXED_POINT ? 8 : 1); ++i) EXPECT_OK(vtl_MILsm_solve(this));
    return failureCode();
  }

  vtl_MILsmFailureCode failureCode() const {
    vtl_MILsmFailureCode code = ~0u;
    EXPECT_OK(vtl_MILsm_getFailureCode(this, &code));
    return code;
  }

  vtl_Mvec8Real motion(int image) const {
    vtl_Mvec8Real out{};
    EXPECT_OK(vtl_MILsm_outputMvecReal(this, &out, image));
    return out;
  }

  /// Against the known motion.
  double error(int image) const { return cornerError(motion(image), knownMotion(type, image, view_), view_); }

  struct Correspondence {
    int a, b;
    Point p, q;
    double weight;
  };
  std::vector<Correspondence> added;

 private:
  View view_;
};

}  // namespace vtl::test
