// The camera-rotation fitter for tiny images, with Q5 directions and Q15 rotations.
#include "motion/rotation_model.h"
#include "vantil/motion/fixed_math.h"
#include "vantil/motion/rotation_fitter.h"

namespace vtl {
namespace {

constexpr int kLongestFixedSide = 80;
constexpr int kOneQ5 = 1 << 5;

// Fixed-point values are held in doubles here: they are exact far beyond 32 bits, and share the sums with addReal.

int32_t nearestQ5(double value) { return truncateTo(value * kOneQ5 + 0.5); }
// Rounds towards minus infinity, whereas the camera's own values go through nearestQ5: 1.99 gives
// 63 here and 64 there.
double floorQ5(double value) { return vtl_RawDouble_floor(value * kOneQ5); }

/// From the camera to a pixel; not of length 1.
Vector3 directionQ5(const vtl_MILsm8RFixedPoint& self, double x, double y) {
  // With the centre at 20, x = 10.5 gives 336 - 640 = -304. The focal length serves as z.
  return {floorQ5(x) - self.centerXQ5, floorQ5(y) - self.centerYQ5, static_cast<double>(self.focalQ5)};
}

/// The weighted product of two Q5 coordinates, in Q7.
double momentQ7(double weightQ5, double a, double b) { return vtl_RawDouble_floor(weightQ5 * a * b * 0x1p-8); }

struct FixedModel : RotationModel<vtl_MILsm8RFixedPoint> {
  static void copySettings(Fitter& dst, const Fitter& src) {
    dst.fixedAccumulation = src.fixedAccumulation;
    dst.scaledAccumulation = src.scaledAccumulation;
    dst.focalQ5 = src.focalQ5;
    dst.centerXQ5 = src.centerXQ5;
    dst.centerYQ5 = src.centerYQ5;
  }

  /// Directions of length 1 are scaled up so that they weigh as much as the fixed-point ones.
  static void add(Fitter& self, ImagePoint p, ImagePoint q, double weight) {
    // For a pixel at the image centre and a focal length of 50, weight 1 becomes 50 * 50 * 128 =
    // 320000. The fixed-point path reaches the same z moment: 32 * 1600 * 1600 / 256 = 320000.
    RotationModel::add(self, p, q, self.fixedAccumulation ? weight * self.focal * self.focal * kOneQ7 : weight);
  }

  // Only addF32 names this function as its way to add. The weight is cut to Q5 first, so one from
  // 0 to just below 1/32 counts as 0 and the pair adds nothing.
  static void addFixed(Fitter& self, ImagePoint p, ImagePoint q, double weight) {
    if (!self.fixedAccumulation) return add(self, p, q, weight);
    // Three Q5 factors make Q15, and momentQ7 divides by 2^8: for weight 1 and coordinates 1 and
    // 2, 32 * 32 * 64 / 256 = 256, which is 2 in Q7. Each product is floored before it joins the
    // sum.
    addDirections(self, p.image, directionQ5(self, p.x, p.y), q.image, directionQ5(self, q.x, q.y),
                  [w = floorQ5(weight)](double sum, double a, double b) { return sum + momentQ7(w, a, b); });
  }

  /// Rz(c) Rx(b) Ry(a).
  static Pose<int32_t> poseOf(const Fitter& self, int image) {
    const double* angle = angles(self, image);
    int32_t sa, ca, sb, cb, sc, cc;
    vtl_mi_lsm_sincos(&sa, &ca, roundTo(angle[0] * kOneQ15));
    vtl_mi_lsm_sincos(&sb, &cb, roundTo(angle[1] * kOneQ15));
    vtl_mi_lsm_sincos(&sc, &cc, roundTo(angle[2] * kOneQ15));

    // No factor exceeds 32768 in size, so a product is at most 2^30 and fits 32 bits.
    const auto m = [](int32_t p, int32_t q) { return p * q >> 15; };  // rounds down, so m(-p, q) is not -m(p, q)
    const int32_t scsb = m(sc, sb), ccsb = m(cc, sb), sccb = m(sc, cb), cccb = m(cc, cb);
    const int32_t r00 = m(cc, ca) - m(scsb, sa), r02 = m(cc, sa) + m(scsb, ca);
    const int32_t r10 = m(ccsb, sa) + m(sc, ca), r12 = m(sc, sa) - m(ccsb, ca);
    const int32_t r20 = m(-sa, cb);
    // The matrix comes first, row by row, then its derivatives by the angles about y, x and z. Up
    // to rounding, the y derivative has the negated third column in first place and the first
    // column in third; the z derivative has the negated second row, then the first row, then
    // zeros.
    Pose<int32_t> pose = {
        {r00, -sccb, r02, r10, cccb, r12, r20, sb, m(cb, ca)},
        {{-r02, 0, r00, -r12, 0, r10, m(-cb, ca), 0, r20},
         {m(-sa, sccb), scsb, m(sccb, ca), m(cccb, sa), -ccsb, m(-ca, cccb), m(sb, sa), cb, m(-ca, sb)},
         {-r10, -cccb, -r12, r00, -sccb, r02, 0, 0, 0}}};
    // A set flag removes the angle's derivative but not the angle: the pose still turns by it,
    // while the linearised system no longer reacts to it. The flags lie in groups of three per
    // image.
    for (int axis = 0; axis < kAngles; ++axis) {
      if (self.axisFlags[image * kAngles + axis]) pose.derivative[axis] = {};
    }
    return pose;
  }

  // Passes true for the inverse, so the homography belongs to the opposite of the rotation that
  // the angles describe. setInitialMvecReal relies on this.
  static vtl_Status setMotion(const Fitter& self, vtl_Mvec8Real* out, const double* angle) {
    return vtl_Mvec8Real_setRotationAngle(out, self.width, self.height, true, angle[0], angle[1], angle[2],
                                          self.fovDeg);
  }

  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    constexpr double kAnyStepWillDo = std::numeric_limits<double>::infinity();
    const auto findStep = [&] {
      linearise(self, equations, poseOf, kOneQ15);
      return solveStep(equations, 0);
    };
    return gaussNewton(equations, self.params, findStep, kAnyStepWillDo);
  }
};

using Fixed = RotationFitter<FixedModel>;

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_MILsm8RFixedPoint(vtl_MILsm8RFixedPoint* self, vtl_Env* env) {
  if (!env) return VTL_STATUS_BAD_ARGUMENT;
  return Fixed::construct(self, env, {.fixedAccumulation = 1, .scaledAccumulation = 1});
}

vtl_Status vtl_destruct_MILsm8RFixedPoint(vtl_MILsm8RFixedPoint* self) { return Fixed::memClear(self); }

vtl_Status vtl_MILsm8RFixedPoint_memClear(vtl_MILsm8RFixedPoint* self) { return Fixed::memClear(self); }

vtl_Status vtl_MILsm8RFixedPoint_init(vtl_MILsm8RFixedPoint* self, uint32_t imageCount) {
  return Fixed::init(self, imageCount);
}

vtl_Status vtl_MILsm8RFixedPoint_clear(vtl_MILsm8RFixedPoint* self) { return Fixed::clear(self); }

vtl_Status vtl_MILsm8RFixedPoint_changeImageNum(vtl_MILsm8RFixedPoint* self, uint32_t imageCount) {
  return Fixed::changeImageNum(self, imageCount);
}

vtl_Status vtl_MILsm8RFixedPoint_copy(vtl_MILsm8RFixedPoint* self, const vtl_MILsm8RFixedPoint* src) {
  return Fixed::copy(self, src);
}

vtl_Status vtl_MILsm8RFixedPoint_add(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t xA, int32_t yA,
                                     int32_t imageB, int32_t xB, int32_t yB, int32_t weight) {
  return Fixed::add(self, imageA, xA, yA, imageB, xB, yB, weight);
}

vtl_Status vtl_MILsm8RFixedPoint_addF32(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t xA, int32_t yA,
                                        int32_t imageB, int32_t xB, int32_t yB, int32_t weight) {
  return Fixed::addF32<FixedModel::addFixed>(self, imageA, xA, yA, imageB, xB, yB, weight);
}

// Both image numbers come first, unlike in add and addF32. Integers and doubles convert silently,
// so arguments in the other order would still compile.
vtl_Status vtl_MILsm8RFixedPoint_addReal(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t imageB, double xA,
                                         double yA, double xB, double yB, double weight) {
  return Fixed::addReal(self, imageA, imageB, xA, yA, xB, yB, weight);
}

vtl_Status vtl_MILsm8RFixedPoint_solve(vtl_MILsm8RFixedPoint* self) { return Fixed::solve(self); }

vtl_Status vtl_MILsm8RFixedPoint_getFailureCode(const vtl_MILsm8RFixedPoint* self, vtl_MILsmFailureCode* code) {
  return Fixed::getFailureCode(self, code);
}

vtl_Status vtl_MILsm8RFixedPoint_clearBlock(vtl_MILsm8RFixedPoint*, int32_t, int32_t) { return VTL_STATUS_UNSUPPORTED; }

vtl_Status vtl_MILsm8RFixedPoint_outputMvec(const vtl_MILsm8RFixedPoint* self, vtl_Mvec8F32* out, int32_t image) {
  return Fixed::output(self, out, image);
}

vtl_Status vtl_MILsm8RFixedPoint_outputMvecReal(const vtl_MILsm8RFixedPoint* self, vtl_Mvec8Real* out, int32_t image) {
  return Fixed::output(self, out, image);
}

vtl_Status vtl_MILsm8RFixedPoint_calcRotMat(const vtl_MILsm8RFixedPoint* self, double* rotation,
                                            const vtl_Mvec8Real* motion) {
  return Fixed::calcRotMat(self, rotation, motion);
}

vtl_Status vtl_MILsm8RFixedPoint_setInitialMvec(vtl_MILsm8RFixedPoint*, const vtl_Mvec8F32*, int32_t) {
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm8RFixedPoint_setInitialMvecReal(vtl_MILsm8RFixedPoint* self, const vtl_Mvec8Real* motion,
                                                    int32_t image) {
  VTL_TRY(Fixed::check(self, motion, image));
  if (image == 0) return VTL_STATUS_OK;

  // The parameters are the angles of the opposite rotation, which are not just the negated ones.
  double* angles = FixedModel::angles(*self, image);
  vtl_Mvec8Real opposite;
  // The inverse of Rz(c) Rx(b) Ry(a) is Ry(-a) Rx(-b) Rz(-c), whose turns come in reverse order,
  // so it has to be taken apart anew. A single nonzero angle just changes sign; with two or more
  // that no longer holds in general. The parameters serve as scratch space between the two
  // estimates, and the combined status keeps an early failure visible.
  vtl_Status status = Fixed::estimateAngles(*self, angles, *motion);
  status |= FixedModel::setMotion(*self, &opposite, angles);
  return status | Fixed::estimateAngles(*self, angles, opposite);
}

vtl_Status vtl_MILsm8RFixedPoint_setCameraParam(vtl_MILsm8RFixedPoint* self, int32_t width, int32_t height,
                                                double fovDeg) {
  VTL_TRY(Fixed::setCameraParam(self, width, height, fovDeg));
  self->focalQ5 = nearestQ5(self->focal);
  self->centerXQ5 = nearestQ5(self->centerX);
  self->centerYQ5 = nearestQ5(self->centerY);
  // A size of 80 x 60 keeps fixed accumulation, 81 x 60 ends it. This line can only clear the
  // flags, so a later small size does not set them again here. As add reads the flag for its
  // scale, sums gathered before and after a change would not match.
  if (std::max(width, height) > kLongestFixedSide) self->fixedAccumulation = self->scaledAccumulation = 0;
  return VTL_STATUS_OK;
}

// Adds the products of one direction with itself to the caller's sums and leaves the fitter alone.
// It takes the fixed-point path whatever fixedAccumulation says, and cuts a sum to an integer
// after each addition.
vtl_Status vtl_MILsm8RFixedPoint_accumDiagF32(const vtl_MILsm8RFixedPoint* self, int32_t* sums, int32_t x, int32_t y,
                                              int32_t weight) {
  if (!self || !sums) return VTL_STATUS_BAD_ARGUMENT;
  addOwnMoments(
      sums, directionQ5(*self, fromQ15(x), fromQ15(y)),
      [w = floorQ5(fromQ15(weight))](double sum, double a, double b) { return truncateTo(sum + momentQ7(w, a, b)); });
  return VTL_STATUS_OK;
}
