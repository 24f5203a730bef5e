// What the two camera-rotation fitters share: the moments of directions, and the normal equations formed from them.
//
// The residual of the directions u in image i and v in image j is R_i u - R_j v. Every term of its Gauss-Newton step is
// a sum of w (A u) . (B v), with A and B a rotation or one of its derivatives.
#pragma once

#include "motion/camera.h"
#include "motion/fitter_core.h"
#include "vantil/motion/rotation_fitter.h"

namespace vtl {

constexpr int kAngles = 3;

/// An image block holds the upper triangle of w v v^T, row by row, and then all of w u v^T against image 0.
constexpr int kOwnMoments = 6;
constexpr int kImageMoments = kOwnMoments + 9;

/// The rotation of an image and its derivatives by the three angles, in doubles or in Q15.
template <class T>
struct Pose {
  using Matrix = std::array<T, 9>;
  Matrix rotation;
  Matrix derivative[kAngles];
};

/// The product of two matrix elements, and twice that. Those of Q15 elements are in Q27, so that sums of them fit.
inline double elementProduct(double a, double b) { return a * b; }
inline double doubledProduct(double a, double b) { return 2 * a * b; }
inline int32_t elementProduct(int32_t a, int32_t b) { return roundShift(a * b, 3); }
inline int32_t doubledProduct(int32_t a, int32_t b) { return roundShift(a * b, 2); }

/// The sum of w (A u) . (B v), from the moments of w u v^T.
template <class T>
double crossSum(const double* moments, const std::array<T, 9>& a, const std::array<T, 9>& b) {
  double sum = 0;
  for (int m = 0; m < 9; ++m) {
    T factor = 0;
    for (int row = 0; row < 9; row += 3) factor += elementProduct(a[row + m / 3], b[row + m % 3]);
    sum += moments[m] * factor;
  }
  return sum;
}

/// The sum of w (A v) . (B v), from the triangle of w v v^T.
template <class T>
double ownSum(const double* moments, const std::array<T, 9>& a, const std::array<T, 9>& b) {
  const auto term = [&](int i, int j) {
    if (i == j) return elementProduct(a[i], b[i]);
    return &a == &b ? doubledProduct(a[i], a[j]) : elementProduct(a[i], b[j]) + elementProduct(a[j], b[i]);
  };
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) sum += *moments++ * (term(i, j) + term(3 + i, 3 + j) + term(6 + i, 6 + j));
  }
  return sum;
}

/// Adds the triangle of w v v^T to `sums`. `addProduct(sum, a, b)` gives the sum plus w a b.
template <class T>
void addOwnMoments(T* sums, const Vector3& v, auto addProduct) {
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j, ++sums) *sums = addProduct(*sums, v[i], v[j]);
  }
}

template <class Fitter>
struct RotationModel : FitterModel<Fitter> {
  static constexpr std::tuple kArrays = {
      FitterArray<Fitter, double>{&Fitter::params, kPerFittedImage, kAngles},
      FitterArray<Fitter, double>{&Fitter::imageBlocks, kPerFittedImage, kImageMoments},
      FitterArray<Fitter, vtl_MILsm8RPairMoments>{&Fitter::pairMoments, kPerFittedPair, 1},
      FitterArray<Fitter, uint8_t>{&Fitter::axisFlags, kPerImage, kAngles, nullptr, /*survivesClear=*/true}};
  static constexpr int kParamsPerImage = kAngles;
  static constexpr uint32_t kLeastImages = 2;

  /// Until the caller sets one.
  static constexpr Camera kDefaultCamera = {250, 160, 160};

  static double* angles(const Fitter& self, int image) { return self.params + (image - 1) * kAngles; }
  static double* imageBlock(const Fitter& self, int image) { return self.imageBlocks + (image - 1) * kImageMoments; }
  static vtl_MILsm8RPairMoments& pair(const Fitter& self, int i, int j) {
    return self.pairMoments[kPerFittedPair.rowStart(self.imageCount, i - 1) + j - i - 1];
  }

  static Camera camera(const Fitter& self) { return {self.focal, self.centerX, self.centerY}; }

  static void setCamera(Fitter& self, int32_t width, int32_t height, double fovDeg, const Camera& lens) {
    self.width = width;
    self.height = height;
    self.fovDeg = fovDeg;
    self.focal = lens.focal;
    self.centerX = lens.centerX;
    self.centerY = lens.centerY;
  }

  /// Folds in the direction u of image i and the direction v of a later image j.
  static void addDirections(Fitter& self, int i, const Vector3& u, int j, const Vector3& v, auto addProduct) {
    double* cross = imageBlock(self, j) + kOwnMoments;
    if (i > 0) {
      addOwnMoments(imageBlock(self, i), u, addProduct);
      ++pair(self, i, j).count;
      cross = pair(self, i, j).sum;
    }
    addOwnMoments(imageBlock(self, j), v, addProduct);
    for (int m = 0; m < 9; ++m) cross[m] = addProduct(cross[m], u[m / 3], v[m % 3]);
  }

  static void add(Fitter& self, ImagePoint p, ImagePoint q, double weight) {
    addDirections(self, p.image, camera(self).bearing(p.x, p.y), q.image, camera(self).bearing(q.x, q.y),
                  [weight](double sum, double a, double b) { return std::fma(weight * a, b, sum); });
  }

  /// Fills the cleared equations at the poses that `poseOf(self, image)` gives. `one` is 1 in their number format.
  template <class T>
  static void linearise(const Fitter& self, NormalEquations& equations, Pose<T> (*poseOf)(const Fitter&, int), T one) {
    const std::array<T, 9> identity = {one, 0, 0, 0, one, 0, 0, 0, one};
    const int images = self.imageCount;
    for (int i = 1; i < images; ++i) {
      const Pose<T> pose = poseOf(self, i);
      const double* own = imageBlock(self, i);
      const int row = (i - 1) * kAngles;
      for (int p = 0; p < kAngles; ++p) {
        const auto& slope = pose.derivative[p];
        equations.rightSide()[row + p] +=
            crossSum(own + kOwnMoments, identity, slope) - ownSum(own, pose.rotation, slope);
        for (int q = p; q < kAngles; ++q) equations.at(row + p, row + q) = ownSum(own, slope, pose.derivative[q]);
      }
      for (int j = i + 1; j < images; ++j) {
        const vtl_MILsm8RPairMoments& shared = pair(self, i, j);
        if (shared.count != 0) addPair(equations, shared.sum, row, pose, (j - 1) * kAngles, poseOf(self, j));
      }
    }
  }

  template <class T>
  static void addPair(NormalEquations& equations, const double* moments, int row, const Pose<T>& first, int column,
                      const Pose<T>& second) {
    for (int p = 0; p < kAngles; ++p) {
      equations.rightSide()[row + p] += crossSum(moments, first.derivative[p], second.rotation);
      equations.rightSide()[column + p] += crossSum(moments, first.rotation, second.derivative[p]);
      for (int q = 0; q < kAngles; ++q) {
        equations.at(row + p, column + q) = -crossSum(moments, first.derivative[p], second.derivative[q]);
      }
    }
  }

  /// `damping` goes onto the diagonal, except with two images.
  static vtl_MILsmFailureCode solveStep(NormalEquations& equations, double damping) {
    if (equations.size() == kAngles) return equations.solve3x3();
    for (int t = 0; t < equations.size(); ++t) equations.at(t, t) += damping;
    return equations.solve({.least = kVanishing});
  }
};

/// The model also has `setMotion(self, out, angles)`, and `copySettings(dst, src)` for what is its alone.
template <class Model>
struct RotationFitter : FitterCore<Model> {
  using Core = FitterCore<Model>;
  using Fitter = typename Model::Fitter;

  static vtl_Status construct(Fitter* self, vtl_Env* env, Fitter defaults) {
    Model::setCamera(defaults, 0, 0, 0, Model::kDefaultCamera);
    return Core::construct(self, env, defaults);
  }

  static vtl_Status copy(Fitter* self, const Fitter* src) {
    if (!self || !src) return VTL_STATUS_BAD_ARGUMENT;
    if (!self->params || self->imageCount != src->imageCount) return VTL_STATUS_BAD_STATE;
    VTL_TRY(Core::copy(self, src));
    Model::setCamera(*self, src->width, src->height, src->fovDeg, Model::camera(*src));
    Model::copySettings(*self, *src);
    return VTL_STATUS_OK;
  }

  static vtl_Status setCameraParam(Fitter* self, int32_t width, int32_t height, double fovDeg) {
    if (!self) return VTL_STATUS_BAD_ARGUMENT;
    Model::setCamera(*self, width, height, fovDeg, Camera::of(width, height, fovDeg));
    return VTL_STATUS_OK;
  }

  static vtl_Status output(const Fitter* self, vtl_Mvec8Real* out, int32_t image) {
    VTL_TRY(Core::check(self, out, image));
    if (image == 0) return vtl_Mvec8Real_setIdentity(out);
    const double* angles = Model::angles(*self, image);
    for (int axis = 0; axis < kAngles; ++axis) out->angle[axis] = -angles[axis];
    return Model::setMotion(*self, out, angles);
  }

  static vtl_Status output(const Fitter* self, vtl_Mvec8F32* out, int32_t image) {
    if (!out) return VTL_STATUS_BAD_ARGUMENT;
    vtl_Mvec8Real motion;
    VTL_TRY(output(self, &motion, image));
    storeRounded(out->h, scaled(loadMatrix(motion.h), kOneQ15));
    return VTL_STATUS_OK;
  }

  static vtl_Status estimateAngles(const Fitter& self, double* angles, const vtl_Mvec8Real& motion) {
    return vtl_Mvec8Real_estimateRotationAngle(&angles[0], &angles[1], &angles[2], &motion, self.width, self.height,
                                               self.fovDeg);
  }

  static vtl_Status calcRotMat(const Fitter* self, double* rotation, const vtl_Mvec8Real* motion) {
    if (!self || !rotation || !motion) return VTL_STATUS_BAD_ARGUMENT;
    storeMatrix(rotation, Model::camera(*self).rotationOf(loadMatrix(motion->h)));
    return VTL_STATUS_OK;
  }
};

}  // namespace vtl
