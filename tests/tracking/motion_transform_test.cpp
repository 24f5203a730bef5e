/*
 * Checks conversions of motions between a frame, a region or reduced copy of it, and other image
 * sizes. A 3 x 3 matrix has no fixed scale, so expectSameMotion compares where two motions send
 * points instead of comparing their entries. Results are often written over the input, which needs
 * a conversion to read its input before overwriting it.
 */
#include "vantil/tracking/motion_transform.h"

#include "tracking/tracker_fixture.h"

namespace vtl::test {
namespace {

constexpr double kFov = 61;
constexpr vtl_Mvec8Real kGeneral = {{1.01, 0.02, 8, -0.03, 0.98, -16, 1e-5, -2e-5, 1}, {1, 2, 3}};

/// Expects `large` to do to a frame what `small` does to a copy that starts at `origin` and is reduced by `ratio`.
void expectSameMotion(const vtl_Mvec8Real& large, const vtl_Mvec8Real& small, double ratio, vtl_Rect origin = {}) {
  // Four points of which no three lie on a line determine a projective motion, so agreement here
  // means agreement everywhere.
  for (const auto& [x, y] : Positions{{0, 0}, {300, 10}, {20, 200}, {310, 230}}) {
    double smallX, smallY, largeX, largeY;
    vtl_Mvec8Real_trans2DReal(&small, &smallX, &smallY, x, y);
    vtl_Mvec8Real_trans2DReal(&large, &largeX, &largeY, origin.left + ratio * x, origin.top + ratio * y);
    EXPECT_NEAR(largeX, origin.left + ratio * smallX, 1e-6);
    EXPECT_NEAR(largeY, origin.top + ratio * smallY, 1e-6);
  }
}

vtl_Mvec8Real rotation(int width, int height, double pan, double tilt, double roll) {
  vtl_Mvec8Real motion = {};
  vtl_Mvec8Real_setRotationAngle(&motion, width, height, 0, pan, tilt, roll, kFov);
  return motion;
}

TEST(MotionTransform, ARegionAndItsFrameConvertBothWaysInPlace) {
  const vtl_Rect roi = {100, 50, 0, 0};
  vtl_Mvec8Real motion = kGeneral;
  ASSERT_OK(vtl_FeatTrackerUtil_similarTransform(&motion, &motion, &roi, VTL_FEAT_TRACKER_TO_FRAME, 2.5));
  expectSameMotion(motion, kGeneral, 2.5, roi);
  // The mapped points cannot show the scale of the matrix, so it is checked apart: the diagonal
  // comes out with length 1, while that of kGeneral is about 1.73.
  EXPECT_NEAR(std::hypot(motion.h[0], motion.h[4], motion.h[8]), 1, 1e-12);
  ASSERT_OK(vtl_FeatTrackerUtil_similarTransform(&motion, &motion, &roi, VTL_FEAT_TRACKER_TO_REDUCED, 2.5));
  expectSameMotion(motion, kGeneral, 1);
}

TEST(MotionTransform, ScalingGoesByLevelsOrByWidths) {
  const auto scaled = [](int fromLevel, int toLevel) {
    vtl_Mvec8Real out = {};
    EXPECT_OK(
        vtl_FeatTrackerUtil_scaleMvec(&out, &kGeneral, 500, 9, fromLevel, 1500, 9, toLevel, VTL_MILSM_RIGID, kFov));
    EXPECT_EQ(out.angle[2], 3);
    return out;
  };
  // Levels give a ratio of 2^(from - to): 2^3 = 8, then 2^-2 = 0.25. A level of -1 switches to the
  // widths, 1500 / 500 = 3; the equal heights of 9 play no part.
  expectSameMotion(scaled(3, 0), kGeneral, 8);
  expectSameMotion(scaled(1, 3), kGeneral, 0.25);
  expectSameMotion(scaled(-1, 0), kGeneral, 3);
}

TEST(MotionTransform, ARotationKeepsItsAnglesAtAnotherSize) {
  vtl_Mvec8Real motion = rotation(320, 240, 0.05, -0.03, 0.1);
  // The sizes give a ratio of 3 and the levels one of 32. Only 3 matches the rotation expected
  // below.
  ASSERT_OK(vtl_FeatTrackerUtil_scaleMvec(&motion, &motion, 320, 240, 5, 960, 720, 0, VTL_MILSM_ROTATION, kFov));
  expectSameMotion(motion, rotation(960, 720, 0.05, -0.03, 0.1), 1);
}

TEST(MotionTransform, AShiftPansAndTiltsTheCamera) {
  // The field of view spans the diagonal: 320 x 240 has one of 400, so half of it over the tangent
  // of 30.5 degrees gives a focal length of about 340 pixels.
  const double focal = 200 / std::tan(kFov / 360 * std::numbers::pi);
  vtl_Mvec8Real motion = rotation(320, 240, 0.05, -0.03, 0.1);
  ASSERT_OK(vtl_FeatTrackerUtil_shift8R(&motion, &motion, 320, 240, 7, 4, kFov));
  expectSameMotion(motion, rotation(320, 240, 0.05 + 7 / focal, -0.03 - 4 / focal, 0.1), 1);

  motion = {};
  // An all-zero matrix holds no rotation to shift.
  EXPECT_EQ(vtl_FeatTrackerUtil_shift8R(&motion, &motion, 320, 240, 7, 4, kFov), VTL_STATUS_FAILURE);
}

}  // namespace
}  // namespace vtl::test
