/*
 * Applies homographies to points, combines, inverts and rescales them, and converts between them
 * and camera rotations. The matrix functions load their inputs completely before they store, so an
 * output may be the same object as an input. The overall factor of a homography does not affect
 * where points land, and the rescaling functions fix it by different rules. Angles are found
 * through the inverse motion, from the points that land on the image centre and one pixel to its
 * right.
 */
#include "vantil/motion/homography.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "motion/camera.h"

static_assert(sizeof(vtl_Mvec8F32) == 36 && sizeof(vtl_Mvec8Real) == 96);

namespace vtl {
namespace {

/// Maps a point whose coordinates count `unit` to the pixel.
template <class Motion, class Coordinate>
vtl_Status mapPoint(const Motion* motion, Coordinate* outX, Coordinate* outY, double x, double y, double unit) {
  if (!motion || !outX || !outY) return VTL_STATUS_BAD_ARGUMENT;
  // The third coordinate is `unit`, so Q15 input stands for the same point as pixels do, and the
  // later division cancels the matrix's own scale. By the identity, x = 65536 comes back as 32768
  // * 65536 / 32768 = 65536.
  const Vector3 mapped = multiply(loadMatrix(motion->h), Vector3{x, y, unit});
  const auto project = [&](double value) {
    if constexpr (std::is_integral_v<Coordinate>) {
      return roundTo(unit * value / mapped[2]);
    } else {
      return unit * value / mapped[2];
    }
  };
  *outX = project(mapped[0]);
  *outY = project(mapped[1]);
  return VTL_STATUS_OK;
}

// Undoes turns about y by a, then x by b, then z by c. The last comes off first, so the order is
// reversed as well as the signs.
Matrix3 inverseRotationMatrix(double a, double b, double c) {
  return multiply(turnAboutY(-a).matrix, multiply(turnAboutX(-b).matrix, turnAboutZ(-c).matrix));
}

struct PanAndTilt {
  double pan, tilt;
  double height;  ///< of the point that they were found from
};

/// The angles about y and x that bring `centre`, a point in homogeneous pixels, to the middle of the image.
PanAndTilt panAndTiltOf(const Camera& camera, const Vector3& centre) {
  const auto [x, y, z] = centre;
  // A point at infinity has no pixel, so its direction is used as it stands. The clamp keeps a
  // rounding error from pushing the sine past 1, where asin gives NaN.
  if (std::fabs(z) < kVanishing) {
    return {vtl_RawDouble_atan2(-x, z), vtl_RawDouble_asin(std::clamp(y / length(centre), -1.0, 1.0)), y};
  }
  const double u = x / z - camera.centerX;
  const double v = y / z - camera.centerY;
  // With z < 0 the point lies behind the camera and dividing by z has flipped its signs, so both
  // arguments are negated. For a focal length of 100 and u = 100, z > 0 gives -45 degrees and z <
  // 0 gives 135.
  const double pan = z > 0 ? vtl_RawDouble_atan2(-u, camera.focal) : vtl_RawDouble_atan2(u, -camera.focal);
  // The z of the ray once panned: 141.4 or -141.4 in the two cases of that example. Behind the
  // camera v is flipped as well, so the signs cancel in v / depth.
  const double depth = camera.focal * vtl_RawDouble_cos(pan) - u * vtl_RawDouble_sin(pan);
  return {pan, std::fabs(depth) < kVanishing ? vtl_RawDouble_atan2(v, 0) : vtl_RawDouble_atan(v / depth), v};
}

/// The angle about z that then brings `neighbour` to the right of the middle.
double rollOf(const Camera& camera, const PanAndTilt& centre, const Vector3& neighbour) {
  const auto [x, y, z] = neighbour;
  if (std::fabs(z) < kVanishing) return centre.height > y ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  const Vector3 ray = {x / z - camera.centerX, y / z - camera.centerY, camera.focal};
  // Roll is the angle that remains in the image plane after pan and tilt: a neighbour turned to
  // (0, 1) needs -90 degrees to reach (1, 0).
  const Vector3 turned = multiply(rotationMatrix(centre.pan, centre.tilt, 0), ray);
  return z > 0 ? vtl_RawDouble_atan2(-turned[1], turned[0]) : vtl_RawDouble_atan2(turned[1], -turned[0]);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_Mvec8F32_setIdentity(vtl_Mvec8F32* motion) {
  if (!motion) return VTL_STATUS_BAD_ARGUMENT;
  *motion = {{kOneQ15, 0, 0, 0, kOneQ15, 0, 0, 0, kOneQ15}};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8Real_setIdentity(vtl_Mvec8Real* motion) {
  if (!motion) return VTL_STATUS_BAD_ARGUMENT;
  *motion = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {}};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8F32_trans2D(const vtl_Mvec8F32* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  return mapPoint(motion, outX, outY, x, y, 1);
}

vtl_Status vtl_Mvec8Real_trans2D(const vtl_Mvec8Real* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  return mapPoint(motion, outX, outY, x, y, 1);
}

vtl_Status vtl_Mvec8F32_trans2DF32(const vtl_Mvec8F32* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  return mapPoint(motion, outX, outY, x, y, kOneQ15);
}

vtl_Status vtl_Mvec8Real_trans2DF32(const vtl_Mvec8Real* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  return mapPoint(motion, outX, outY, x, y, kOneQ15);
}

vtl_Status vtl_Mvec8F32_trans2DReal(const vtl_Mvec8F32* motion, double* outX, double* outY, double x, double y) {
  return mapPoint(motion, outX, outY, x, y, 1);
}

vtl_Status vtl_Mvec8Real_trans2DReal(const vtl_Mvec8Real* motion, double* outX, double* outY, double x, double y) {
  return mapPoint(motion, outX, outY, x, y, 1);
}

vtl_Status vtl_Mvec8Real_trans3DReal(const vtl_Mvec8Real* motion, double* outX, double* outY, double* outZ, double x,
                                     double y, double z) {
  if (!motion || !outX || !outY || !outZ) return VTL_STATUS_BAD_ARGUMENT;
  const Vector3 mapped = multiply(loadMatrix(motion->h), Vector3{x, y, z});
  *outX = mapped[0];
  *outY = mapped[1];
  *outZ = mapped[2];
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8F32_inv(vtl_Mvec8F32* out, const vtl_Mvec8F32* in) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  // The adjugate is the inverse times the determinant, a factor that vanishes when the last entry
  // is scaled to 32768. A pure shift of 65536 comes back as -65536. On failure `out` keeps its old
  // value.
  const Matrix3 inverse = adjugate(loadMatrix(in->h));
  if (std::fabs(inverse[8]) < kVanishing) return VTL_STATUS_FAILURE;
  storeRounded(out->h, scaled(inverse, kOneQ15 / inverse[8]));
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8Real_inv(vtl_Mvec8Real* out, const vtl_Mvec8Real* in) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  const Matrix3 cofactors = adjugate(loadMatrix(in->h));
  const double determinant = in->h[8] * cofactors[8] + in->h[5] * cofactors[7] + in->h[2] * cofactors[6];
  // Here a failure stores the identity, so callers that carry on, such as the angle estimate,
  // still have a matrix to work with.
  if (std::fabs(determinant) < kVanishing) return vtl_Mvec8Real_setIdentity(out) | VTL_STATUS_FAILURE;
  storeMatrix(out->h, divided(cofactors, determinant));
  return VTL_STATUS_OK;
}

// The product applies b first, then a.
vtl_Status vtl_Mvec8Real_mult(vtl_Mvec8Real* out, const vtl_Mvec8Real* a, const vtl_Mvec8Real* b) {
  if (!out || !a || !b) return VTL_STATUS_BAD_ARGUMENT;
  storeMatrix(out->h, multiply(loadMatrix(a->h), loadMatrix(b->h)));
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8Real_normalize(vtl_Mvec8Real* out, const vtl_Mvec8Real* in) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  // Gives the diagonal the length 1, so the identity ends up with about 0.577 in each diagonal
  // entry.
  storeMatrix(out->h, scaled(loadMatrix(in->h), 1 / length({in->h[0], in->h[4], in->h[8]})));
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec8Real_setRotationAngle(vtl_Mvec8Real* out, int32_t width, int32_t height, int32_t inverse, double a,
                                          double b, double c, double fovDeg) {
  if (!out) return VTL_STATUS_BAD_ARGUMENT;
  const Matrix3 rotation = inverse ? inverseRotationMatrix(a, b, c) : rotationMatrix(a, b, c);
  storeMatrix(out->h, Camera::of(width, height, fovDeg).homographyOf(rotation));
  return vtl_Mvec8Real_normalize(out, out);
}

vtl_Status vtl_Mvec8Real_setRotationMatrix(vtl_Mvec8Real* out, const double* rotation, int32_t width, int32_t height,
                                           int32_t inverse, double fovDeg) {
  if (!out || !rotation) return VTL_STATUS_BAD_ARGUMENT;
  storeMatrix(out->h, Camera::of(width, height, fovDeg).homographyOf(loadMatrix(rotation)));
  const vtl_Status status = inverse ? vtl_Mvec8Real_inv(out, out) : VTL_STATUS_OK;
  // Unlike normalize, this gives the first two entries of the top row the length 1. After a failed
  // inversion it leaves the identity unchanged, and the status still reports the failure.
  storeMatrix(out->h, scaled(loadMatrix(out->h), 1 / length({out->h[0], out->h[1], 0})));
  return status;
}

vtl_Status vtl_Mvec8Real_estimateRotationAngle(double* a, double* b, double* c, const vtl_Mvec8Real* motion,
                                               int32_t width, int32_t height, double fovDeg) {
  if (!a || !b || !c || !motion) return VTL_STATUS_BAD_ARGUMENT;
  const Camera camera = Camera::of(width, height, fovDeg);
  vtl_Mvec8Real inverse;
  // For a motion that cannot be inverted this is the identity, so the three angles come out as 0
  // beside the failure status.
  const vtl_Status status = vtl_Mvec8Real_inv(&inverse, motion);
  const auto sourceOf = [&](double x) { return multiply(loadMatrix(inverse.h), Vector3{x, camera.centerY, 1}); };

  const PanAndTilt centre = panAndTiltOf(camera, sourceOf(camera.centerX));
  *a = centre.pan;
  *b = centre.tilt;
  *c = rollOf(camera, centre, sourceOf(camera.centerX + 1));
  return status;
}

vtl_Status vtl_Mvec8Real_estimateRotationMatrix(double* rotation, const vtl_Mvec8Real* motion, int32_t width,
                                                int32_t height, double fovDeg) {
  if (!rotation || !motion) return VTL_STATUS_BAD_ARGUMENT;
  const Matrix3 r = Camera::of(width, height, fovDeg).rotationOf(loadMatrix(motion->h));
  // A homography fixes the rotation only up to a factor. The third column of a rotation has length
  // 1, which settles the size of that factor but not its sign.
  storeMatrix(rotation, scaled(r, 1 / length({r[2], r[5], r[8]})));
  return VTL_STATUS_OK;
}
