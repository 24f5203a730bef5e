/*
 * Checks mapping, products, inverses and rotation conversions of 3 x 3 motions, held as doubles or
 * as Q15 integers. Expected values come from mapped(), from turned() or from numbers small enough
 * to work by hand; a few checks compare one library function with another. The tests share nothing
 * but constants, so they can run in any order. The rotation test is a chain: a motion made from
 * angles gives back angles, then a matrix, then a second motion that must undo the first.
 */
#include "vantil/motion/homography.h"

#include <array>
#include <numbers>

#include "motion/known_motion.h"

namespace vtl::test {
namespace {

// The elements are short binary fractions, so the Q15 twin below is exact: -7.5 * 32768 = -245760
// and -0x1p-13 * 32768 = -4. Both types can therefore share one set of expected points.
constexpr vtl_Mvec8Real kReal = {{1.25, 0.5, -7.5, -0.25, 1, 3, 0x1p-12, -0x1p-13, 0.5}, {1, 2, 3}};
constexpr vtl_Mvec8F32 kFixed = {{40960, 16384, -245760, -8192, 32768, 98304, 8, -4, 16384}};  // the same

TEST(Homography, BothTypesMapPointsInEveryUnit) {
  const auto check = [](const auto& motion, auto pixels, auto q15, auto real) {
    for (Point p : gridPoints()) {
      const Point expected = mapped(kReal, p);
      int32_t x, y;
      Point q;
      EXPECT_OK(pixels(&motion, &x, &y, p.x, p.y));
      EXPECT_EQ((std::array<long, 2>{x, y}), (std::array{std::lround(expected.x), std::lround(expected.y)}));
      EXPECT_OK(q15(&motion, &x, &y, p.x * 32768, p.y * 32768));
      // Rounding moves a coordinate by at most 0.5, so the distance is at most sqrt(0.5) = 0.7071.
      EXPECT_LE(std::hypot(x - expected.x * 32768, y - expected.y * 32768), 0.71);
      EXPECT_OK(real(&motion, &q.x, &q.y, p.x, p.y));
      EXPECT_LT(std::hypot(q.x - expected.x, q.y - expected.y), 1e-12);
      EXPECT_EQ(pixels(&motion, &x, nullptr, 0, 0), VTL_STATUS_BAD_ARGUMENT);
    }
  };
  check(kReal, vtl_Mvec8Real_trans2D, vtl_Mvec8Real_trans2DF32, vtl_Mvec8Real_trans2DReal);
  check(kFixed, vtl_Mvec8F32_trans2D, vtl_Mvec8F32_trans2DF32, vtl_Mvec8F32_trans2DReal);

  std::array<double, 3> v;
  // There is no division by z: x = 1.25 * 4 + 0.5 * 8 - 7.5 * 2 = -6, and the two perspective
  // terms cancel, which leaves z = 0.5 * 2 = 1.
  EXPECT_OK(vtl_Mvec8Real_trans3DReal(&kReal, &v[0], &v[1], &v[2], 4, 8, 2));
  EXPECT_EQ(v, (std::array{-6.0, 13.0, 1.0}));
}

TEST(Homography, HalvesRoundAwayFromZeroAndInfinitySaturates) {
  vtl_Mvec8Real motion = {{1, 0, 0, 0, 1, 0, 0, 0, 2}};
  std::array<int32_t, 2> p;
  vtl_Mvec8Real_trans2D(&motion, &p[0], &p[1], 5, -5);
  EXPECT_EQ(p, (std::array{3, -3}));
  // Now x is 5 / 0, an infinity that saturates, and y is 0 / 0, which must come out as 0.
  motion.h[8] = 0;
  EXPECT_OK(vtl_Mvec8Real_trans2D(&motion, &p[0], &p[1], 5, 0));
  EXPECT_EQ(p, (std::array{INT32_MAX, 0}));
}

TEST(Homography, ProductAndInverseWorkInPlaceAndKeepTheAngles) {
  const vtl_Mvec8Real inner = knownMotion(VTL_MILSM_HOMOGRAPHY, 3);
  vtl_Mvec8Real product = kReal, inverse = kReal;
  EXPECT_OK(vtl_Mvec8Real_mult(&product, &product, &inner));
  EXPECT_NEAR(mapped(product, {30, 40}).x, mapped(kReal, mapped(inner, {30, 40})).x, 1e-12);

  EXPECT_OK(vtl_Mvec8Real_inv(&inverse, &inverse));
  // The output was the left operand in the first product and is the right one here. What remains
  // is `inner` itself, compared by element, so no scale factor may creep in.
  EXPECT_OK(vtl_Mvec8Real_mult(&product, &inverse, &product));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.h[i], inner.h[i], 1e-13);
  EXPECT_EQ(product.angle[2] + inverse.angle[2], 6);

  vtl_Mvec8F32 fixed = kFixed;
  EXPECT_OK(vtl_Mvec8F32_inv(&fixed, &fixed));
  // The Q15 inverse is scaled to put 32768 in h[8], so the real one is divided by its own h[8]
  // first.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fixed.h[i], inverse.h[i] / inverse.h[8] * 32768, 0.5);
}

TEST(Homography, SingularMotionsHaveNoInverse) {
  vtl_Mvec8Real real = {{1, 2, 3, 2, 4, 6, 0, 0, 1}, {1, 2, 3}};
  double a, b, c;
  EXPECT_EQ(vtl_Mvec8Real_estimateRotationAngle(&a, &b, &c, &real, 640, 480, 60), VTL_STATUS_FAILURE);
  EXPECT_NEAR(std::hypot(a, b, c), 0, 1e-12);
  EXPECT_EQ(vtl_Mvec8Real_inv(&real, &real), VTL_STATUS_FAILURE);
  // A failed inverse still writes its output: the identity, with angle[0] going from 1 to 0.
  EXPECT_EQ(cornerError(real, kIdentity) + real.angle[0], 0);

  // This matrix swaps y and z and is its own inverse, but h[8] of that inverse is 0, and no scale
  // brings 0 to 32768.
  const vtl_Mvec8F32 unscalable = {{1, 0, 0, 0, 0, 1, 0, 1, 0}};
  vtl_Mvec8F32 out;
  EXPECT_OK(vtl_Mvec8F32_setIdentity(&out));
  EXPECT_EQ(vtl_Mvec8F32_inv(&out, &unscalable), VTL_STATUS_FAILURE);
  EXPECT_EQ(cornerError(out, kIdentity), 0);
}

/// The direction (x, y, z) after Ry(a), Rx(b) and Rz(c), one after another.
std::array<double, 3> turned(double x, double y, double z, const std::array<double, 3>& angles) {
  // The pair holds both new values before either variable is written; otherwise v would be turned
  // with the new u.
  const auto turn = [](double& u, double& v, double angle) {
    std::tie(u, v) = std::pair{u * std::cos(angle) - v * std::sin(angle), u * std::sin(angle) + v * std::cos(angle)};
  };
  turn(z, x, angles[0]);
  turn(y, z, angles[1]);
  turn(x, y, angles[2]);
  return {x, y, z};
}

TEST(Homography, RotationsGoToMotionsAndBack) {
  // Half of the 800 pixel diagonal over tan(45 degrees) is 400, so the angle of view spans the
  // diagonal, not the width.
  constexpr double kFocal = 400;  // of 640 x 480 at 90 degrees
  for (const std::array<double, 3>& angles :
       {std::array{0.0, 0.0, 0.0}, {0.1, -0.2, 0.3}, {-1.2, 0.9, -1.4}, {2.5, 0.3, 0.2}}) {
    const auto [a, b, c] = angles;
    SCOPED_TRACE(a);
    vtl_Mvec8Real motion, opposite, fromMatrix;
    ASSERT_OK(vtl_Mvec8Real_setRotationAngle(&motion, 640, 480, false, a, b, c, 90));
    const auto ray = turned(100 - 320, 50 - 240, kFocal, angles);
    EXPECT_NEAR(mapped(motion, {100, 50}).x, 320 + kFocal * ray[0] / ray[2], 1e-7);
    EXPECT_NEAR(mapped(motion, {100, 50}).y, 240 + kFocal * ray[1] / ray[2], 1e-7);
    // Motions set from angles have a diagonal of length 1, so the identity holds 0.577 there,
    // while those set from a matrix have (h0, h1) of length 1. Compare the two by where they map
    // points, not by element.
    EXPECT_NEAR(std::hypot(motion.h[0], motion.h[4], motion.h[8]), 1, 1e-14);

    std::array<double, 3> found;
    EXPECT_OK(vtl_Mvec8Real_estimateRotationAngle(&found[0], &found[1], &found[2], &motion, 640, 480, 90));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(found[axis], angles[axis], 1e-10);

    double r[9];
    EXPECT_OK(vtl_Mvec8Real_estimateRotationMatrix(r, &motion, 640, 480, 90));
    // Column j of r is where axis j goes: i = 5 is the y part of the turned z axis.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], turned(i % 3 == 0, i % 3 == 1, i % 3 == 2, angles)[i / 3], 1e-12);

    EXPECT_OK(vtl_Mvec8Real_setRotationAngle(&opposite, 640, 480, true, a, b, c, 90));
    EXPECT_OK(vtl_Mvec8Real_setRotationMatrix(&fromMatrix, r, 640, 480, true, 90));
    EXPECT_LT(cornerError(fromMatrix, opposite), 1e-6);
    EXPECT_NEAR(std::hypot(fromMatrix.h[0], fromMatrix.h[1]), 1, 1e-14);
    vtl_Mvec8Real_mult(&motion, &motion, &opposite);
    EXPECT_LT(cornerError(motion, kIdentity), 1e-9);
  }
}

TEST(Homography, ACentreThatComesFromInfinityStillHasAngles) {
  // The inverse takes the centre (2, 1), and the pixel next to it, to directions with z = 0.
  const vtl_Mvec8Real inverse = {{1, 0, 0, 0, 0, 2, 0, 1, -1}};
  vtl_Mvec8Real motion;
  ASSERT_OK(vtl_Mvec8Real_inv(&motion, &inverse));
  double a, b, c;
  EXPECT_OK(vtl_Mvec8Real_estimateRotationAngle(&a, &b, &c, &motion, 4, 2, 60));
  // The centre comes from the direction (2, 2, 0), so a is a quarter turn and sin(b) = 2 / sqrt(8)
  // gives 45 degrees.
  EXPECT_NEAR(a, -std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(b, std::numbers::pi / 4, 1e-12);
  EXPECT_NEAR(c, -std::numbers::pi / 2, 1e-12);
}

}  // namespace
}  // namespace vtl::test
