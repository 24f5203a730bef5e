/*
 * Carries a homography over to another image size, region or viewing direction. Plain changes of
 * scale act on the matrix alone, by a product with scale-and-offset matrices or on its four
 * size-dependent entries. Rotations go through a camera model instead: they are taken apart into
 * pan, tilt and roll, and the matrix is built anew from those angles. Null matrices are refused,
 * and a helper's status is returned with the result already written.
 */
#include "vantil/tracking/motion_transform.h"

#include <cmath>

#include "motion/camera.h"

namespace vtl {
namespace {

struct Size {
  int width, height;
};

/// For an image `factor` times as large.
void rescale(vtl_Mvec8Real& motion, double factor) {
  // Offsets are in pixels and grow with the image; perspective terms are per pixel and shrink. At
  // factor 2, h[2] = 10 becomes 20, and h[6] times the doubled x stays the same.
  motion.h[2] *= factor;
  motion.h[5] *= factor;
  motion.h[6] /= factor;
  motion.h[7] /= factor;
}

/// Finds the rotation from the two points that end up at the centre and to the right of it.
vtl_Status rebuildRotation(vtl_Mvec8Real& motion, Size from, Size to, double fov) {
  const Camera camera = Camera::of(to.width, to.height, fov);
  vtl_Mvec8Real inverse;
  const vtl_Status status = vtl_Mvec8Real_inv(&inverse, &motion);
  const int centerX = from.width / 2, centerY = from.height / 2;
  const auto rayTo = [&](int column) {
    double x, y;
    vtl_Mvec8Real_trans2DReal(&inverse, &x, &y, column, centerY);
    return Vector3{to.width * (x - centerX) / from.width, to.height * (y - centerY) / from.height, camera.focal};
  };

  const auto [x, y, z] = rayTo(centerX);
  const double pan = vtl_RawDouble_atan2(-x, z);
  // Measured after the pan has brought the ray to x = 0. For x = 30 and z = 40 the depth is then
  // 40 * 0.8 + 30 * 0.6 = 50.
  const double tilt = vtl_RawDouble_atan2(y, z * vtl_RawDouble_cos(pan) - x * vtl_RawDouble_sin(pan));
  // The centre's ray now points straight ahead, so the angle that its neighbour keeps in the image
  // plane is the roll.
  const Vector3 neighbour = multiply(rotationMatrix(pan, tilt, 0), rayTo(centerX + 1));
  const double roll = vtl_RawDouble_atan2(-neighbour[1], neighbour[0]);
  storeMatrix(motion.h, camera.homographyOf(rotationMatrix(pan, tilt, roll)));
  return status;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerUtil_similarTransform(vtl_Mvec8Real* out, const vtl_Mvec8Real* in, const vtl_Rect* roi,
                                                vtl_FeatTrackerDirection direction, double ratio) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  const double left = roi ? roi->left : 0, top = roi ? roi->top : 0;
  // At ratio 2 and left 100, x = 140 becomes 20 here, and `after` takes 20 back to 140.
  Matrix3 before = {1 / ratio, 0, -left / ratio, 0, 1 / ratio, -top / ratio, 0, 0, 1};  // into the reduced image
  Matrix3 after = {ratio, 0, left, 0, ratio, top, 0, 0, 1};
  if (direction != VTL_FEAT_TRACKER_TO_FRAME) std::swap(before, after);
  storeMatrix(out->h, multiply(multiply(after, loadMatrix(in->h)), before));
  return vtl_Mvec8Real_normalize(out, out);
}

vtl_Status vtl_FeatTrackerUtil_scaleMvec(vtl_Mvec8Real* out, const vtl_Mvec8Real* in, int32_t w1, int32_t h1,
                                         int32_t level1, int32_t w2, int32_t h2, int32_t level2, vtl_MILsmType type,
                                         double fov) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  *out = *in;
  if (type == VTL_MILSM_ROTATION) return rebuildRotation(*out, {w1, h1}, {w2, h2}, fov);
  // A negative level lets the widths decide. Otherwise levels 2 and 0, for example, give a factor
  // of 4.
  rescale(*out, level1 < 0 || level2 < 0 ? static_cast<double>(w2) / w1 : std::ldexp(1.0, level1 - level2));
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerUtil_shift8R(vtl_Mvec8Real* out, const vtl_Mvec8Real* in, int32_t w, int32_t h, double dx,
                                       double dy, double fov) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  const Camera camera = Camera::of(w, h, fov);
  double pan, tilt, roll;
  // The angles are read before `*out` is cleared, so `in` may be the same object.
  const vtl_Status status = vtl_Mvec8Real_estimateRotationAngle(&pan, &tilt, &roll, in, w, h, fov);
  *out = {};
  storeMatrix(out->h, camera.homographyOf(rotationMatrix(pan + dx / camera.focal, tilt - dy / camera.focal, roll)));
  return status;
}
