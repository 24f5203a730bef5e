/*
 * Fits a camera rotation to each image after the first by Gauss-Newton, in doubles. Points turn
 * into bearings under the current camera as they are added and are summed into moments, so the
 * camera has to be set before them. Solving starts from the stored angles, which may come from an
 * initial motion, and output negates the result to build a homography.
 */
#include "vantil/motion/rotation_fitter.h"

#include "motion/rotation_model.h"

namespace vtl {
namespace {

struct RealModel : RotationModel<vtl_MILsm8R> {
  static void onClear(Fitter& self) { vtl_Mvec8Real_setIdentity(&self.reference); }
  static void copySettings(Fitter& dst, const Fitter& src) { dst.reference = src.reference; }

  /// Ry(a) Rx(b) Rz(c).
  static Pose<double> poseOf(const Fitter& self, int image) {
    const double* angle = angles(self, image);
    // The angles come in the order Y, X, Z. By the product rule, each derivative below replaces
    // one factor of the rotation by its own derivative.
    const Turn y = turnAboutY(angle[0]), x = turnAboutX(angle[1]), z = turnAboutZ(angle[2]);
    const Matrix3 yx = multiply(y.matrix, x.matrix), xz = multiply(x.matrix, z.matrix);
    return {
        multiply(y.matrix, xz),
        {multiply(y.derivative, xz), multiply(y.matrix, multiply(x.derivative, z.matrix)), multiply(yx, z.derivative)}};
  }

  static vtl_Status setMotion(const Fitter& self, vtl_Mvec8Real* out, const double* angle) {
    return vtl_Mvec8Real_setRotationAngle(out, self.width, self.height, false, -angle[0], -angle[1], -angle[2],
                                          self.fovDeg);
  }

  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    const auto findStep = [&] {
      linearise(self, equations, poseOf, 1.0);
      return solveStep(equations, kVanishing);  // just enough that an image without points stays where it is
    };
    // Up to 1 the change is absolute, so that angles near 0 do not inflate it: angle 0.5 and step
    // 0.001 give 0.001, while 2 and 0.5 give 0.5 / 2.5 = 0.2.
    const auto relativeChange = [](double angle, double step) { return std::fabs(step) / std::max(angle + step, 1.0); };
    return gaussNewton(equations, self.params, findStep, self.tolerance, relativeChange);
  }
};

using Rotation = RotationFitter<RealModel>;

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_MILsm8R(vtl_MILsm8R* self, vtl_Env* env) {
  return Rotation::construct(self, env, {.tolerance = 1e-12});
}

VTL_FITTER_ENTRIES_BUT_CONSTRUCT(MILsm8R, Rotation)

vtl_Status vtl_MILsm8R_clearBlock(vtl_MILsm8R*, int32_t, int32_t) { return VTL_STATUS_UNSUPPORTED; }

vtl_Status vtl_MILsm8R_outputMvec(const vtl_MILsm8R* self, vtl_Mvec8F32* out, int32_t image) {
  return Rotation::output(self, out, image);
}

vtl_Status vtl_MILsm8R_outputMvecReal(const vtl_MILsm8R* self, vtl_Mvec8Real* out, int32_t image) {
  return Rotation::output(self, out, image);
}

// Uses the camera but no fitted angles; `rotation` receives nine doubles.
vtl_Status vtl_MILsm8R_calcRotMat(const vtl_MILsm8R* self, double* rotation, const vtl_Mvec8Real* motion) {
  return Rotation::calcRotMat(self, rotation, motion);
}

vtl_Status vtl_MILsm8R_setInitialMvec(vtl_MILsm8R*, const vtl_Mvec8F32*, int32_t) { return VTL_STATUS_OK; }

// Image 0 sets the reference and the other images start relative to it, so it has to come first:
// angles already stored are not recomputed when it changes.
vtl_Status vtl_MILsm8R_setInitialMvecReal(vtl_MILsm8R* self, const vtl_Mvec8Real* motion, int32_t image) {
  VTL_TRY(Rotation::check(self, motion, image));
  if (image == 0) {
    self->reference = *motion;
    return VTL_STATUS_OK;
  }
  // A singular motion counts as the identity in either step, which is as good a start as any.
  vtl_Mvec8Real relative;
  vtl_Mvec8Real_inv(&relative, &self->reference);
  vtl_Mvec8Real_mult(&relative, motion, &relative);
  double* angles = RealModel::angles(*self, image);
  Rotation::estimateAngles(*self, angles, relative);
  // Stored angles have the opposite sign to those of a motion, as in output.
  for (int axis = 0; axis < kAngles; ++axis) angles[axis] = -angles[axis];
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm8R_setCameraParam(vtl_MILsm8R* self, int32_t width, int32_t height, double fovDeg) {
  return Rotation::setCameraParam(self, width, height, fovDeg);
}
