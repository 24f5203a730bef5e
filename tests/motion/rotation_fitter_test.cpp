/*
 * Fits rotations between images to point pairs made from known motions, and measures how far the
 * fitted motions are from those. Pairs are added first, then a solve turns them into one motion
 * per image, relative to image 0. The floating-point and the fixed-point variant run through the
 * same calls, and the tests pin down where they differ: images without points, the number of steps
 * for each solve, and the special sums for tiny images.
 */
#include "vantil/motion/rotation_fitter.h"

#include <array>

#include "motion/known_motion.h"

namespace vtl::test {
namespace {

using RotationFitter = HeapTest;

constexpr View kTiny = {64, 48, 60};

// The cast is not checked, so the fitter must have been made with VTL_MILSM_ROTATION here and with
// VTL_MILSM_ROTATION_FIXED_POINT in fixed().
vtl_MILsm8R* real(const Fitter& fitter) { return static_cast<vtl_MILsm8R*>(fitter.variant); }
vtl_MILsm8RFixedPoint* fixed(const Fitter& fitter) { return static_cast<vtl_MILsm8RFixedPoint*>(fitter.variant); }

// Adds the pairs as Q15 integers. Each grid point is sent through the known motions of both
// images, so p and q show the same spot. A weight has to stay below 65536, since 65536 * 32768 no
// longer fits in an int32_t.
void linkInQ15(Fitter& fitter, int a, int b, int weight, View view = kTiny) {
  const auto q15 = [](double value) { return static_cast<int32_t>(std::lround(value * 32768)); };
  for (Point point : gridPoints(view)) {
    const Point p = mapped(knownMotion(fitter.type, a, view), point),
                q = mapped(knownMotion(fitter.type, b, view), point);
    EXPECT_OK(vtl_MILsm_addF32(&fitter, a, q15(p.x), q15(p.y), b, q15(q.x), q15(q.y), q15(weight)));
  }
}

TEST_F(RotationFitter, MotionsComeWithTheirAnglesAndRotationMatrix) {
  Fitter fitter(env, VTL_MILSM_ROTATION, 2), other(env, VTL_MILSM_ROTATION_FIXED_POINT, 2);
  fitter.link(0, 1);
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  const vtl_Mvec8Real motion = fitter.motion(1);
  const double angles[] = {0.02, -0.015, 0.03};
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(motion.angle[axis], angles[axis], 1e-12);

  std::array<double, 9> r, same;
  EXPECT_OK(vtl_MILsm8R_calcRotMat(real(fitter), r.data(), &motion));
  // This fitter has no pairs and is never solved: the matrix depends on the motion that is passed
  // in. Both variants have to agree to the last bit.
  EXPECT_OK(vtl_MILsm8RFixedPoint_calcRotMat(fixed(other), same.data(), &motion));
  // The factor that both entries share cancels in the ratio, which leaves a single angle:
  // -tan(0.02) here and -tan(0.03) below.
  EXPECT_NEAR(r[6] / r[8], -std::tan(angles[0]), 1e-12);
  EXPECT_NEAR(r[1] / r[4], -std::tan(angles[2]), 1e-12);
  EXPECT_EQ(r, same);
}

TEST_F(RotationFitter, StartingMotionsAreRelativeToThatOfImage0) {
  Fitter fitter(env, VTL_MILSM_ROTATION, 2);
  const vtl_Mvec8Real reference = knownMotion(fitter.type, 4);
  vtl_Mvec8Real start = knownMotion(fitter.type, 1);
  // Both starting motions contain the same reference, which has to drop out and leave knownMotion
  // 1 for image 1. No solve runs, so the error is that of the start itself.
  vtl_Mvec8Real_mult(&start, &start, &reference);
  EXPECT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &reference, 0));
  EXPECT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &start, 1));
  EXPECT_LT(fitter.error(1), 1e-6);
}

TEST_F(RotationFitter, AnImageWithoutPointsStopsOnlyTheFixedPointFitter) {
  Fitter fitter(env, VTL_MILSM_ROTATION, 3), other(env, VTL_MILSM_ROTATION_FIXED_POINT, 3);
  fitter.link(0, 1);
  other.link(0, 1);
  EXPECT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  EXPECT_LT(fitter.error(1), 1e-6);
  // Nothing links image 2, so it keeps the identity while image 1 is still fitted.
  EXPECT_LT(cornerError(fitter.motion(2), kIdentity), 1e-9);
  EXPECT_EQ(other.solve(), VTL_MILSM_FACTORISATION_FAILED);
}

TEST_F(RotationFitter, ReportsAToleranceThatItCannotMeetAndACopyOfAnotherSize) {
  Fitter fitter(env, VTL_MILSM_ROTATION, 2), larger(env, VTL_MILSM_ROTATION, 3);
  fitter.link(0, 1);
  real(fitter)->tolerance = 0;
  // A tolerance of 0 cannot be met, yet the motion is as good as after a normal solve: the code
  // tells how the iteration ended, not how large the error is.
  EXPECT_EQ(fitter.solve(), VTL_MILSM_NOT_CONVERGED);
  EXPECT_LT(fitter.error(1), 1e-6);
  EXPECT_EQ(vtl_MILsm8R_copy(real(larger), real(fitter)), VTL_STATUS_BAD_STATE);
}

TEST_F(RotationFitter, FixedPointMomentsAreInQ7AndOnlyForTinyImages) {
  Fitter fitter(env, VTL_MILSM_ROTATION_FIXED_POINT, 2, kTiny);
  constexpr int kFocal = 2217, kX = -31 * 32, kY = 6 * 32 + 16, kWeight = 3 * 32;  // Q5, from the middle (32, 24)
  // The products w * (x, y, f) * (x, y, f), upper triangle row by row. Three Q5 factors make Q15,
  // and the shift by 8 leaves Q7: 96 * 992 * 992 >> 8 = 369024, which is 3 * 31 * 31 * 128.
  const std::array expected = {kWeight * kX * kX >> 8, kWeight * kX * kY >> 8,     kWeight * kX * kFocal >> 8,
                               kWeight * kY * kY >> 8, kWeight * kY * kFocal >> 8, kWeight * kFocal * kFocal >> 8};
  std::array<int32_t, 6> sums{};
  EXPECT_OK(vtl_MILsm8RFixedPoint_accumDiagF32(fixed(fitter), sums.data(), 32768, 61 * 16384, 3 * 32768));
  EXPECT_EQ(sums, expected);
  EXPECT_OK(vtl_MILsm_addF32(&fitter, 0, 0, 0, 1, 32768, 61 * 16384, 3 * 32768));
  // The first block belongs to image 1. Image 0 is the reference, and its point (0, 0) would have
  // given other sums.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fixed(fitter)->imageBlocks));

  EXPECT_OK(vtl_MILsm_setCameraParam(&fitter, 81, 48, 60));
  // At 81 x 48 both flags must be off, as their union is zero.
  EXPECT_EQ(fixed(fitter)->fixedAccumulation | fixed(fitter)->scaledAccumulation, 0u);
  EXPECT_EQ(vtl_construct_MILsm8RFixedPoint(fixed(fitter), nullptr), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(RotationFitter, TinyImagesTakeHeavyWeightsAndAnyMixOfAdds) {
  Fitter fitter(env, VTL_MILSM_ROTATION_FIXED_POINT, 4, kTiny);
  linkInQ15(fitter, 0, 1, 1000);
  linkInQ15(fitter, 1, 2, 1000);
  fitter.link(2, 3, 1000);
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  // The bound is just under two such steps, 2 / 32 = 0.0625.
  for (int k = 1; k < 4; ++k) EXPECT_LT(fitter.error(k), 0.06) << k;  // coordinates are cut to 1/32 pixel
}

TEST_F(RotationFitter, TheFixedPointFitterTakesOneStepForEachSolve) {
  Fitter fitter(env, VTL_MILSM_ROTATION_FIXED_POINT, 2);
  const vtl_Mvec8Real farOff = knownMotion(fitter.type, 9);
  vtl_MILsm_setInitialMvecReal(&fitter, &farOff, 1);
  fitter.link(0, 1);
  EXPECT_OK(vtl_MILsm_solve(&fitter));
  // The code reports success after a single step although the motion is still more than a pixel
  // off, so a caller that starts far away has to solve again.
  EXPECT_EQ(fitter.failureCode(), VTL_MILSM_SOLVED);
  EXPECT_GT(fitter.error(1), 1);
  for (int step = 0; step < 2; ++step) EXPECT_OK(vtl_MILsm_solve(&fitter));
  EXPECT_LT(fitter.error(1), 0.1);
}

}  // namespace
}  // namespace vtl::test
