// Known motion in, recovered motion out.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "support/workers.h"
#include "tracking/tracker_fixture.h"
#include "vantil/base/raw_double.h"
#include "vantil/image/view.h"
#include "vantil/tracking/motion_transform.h"
#include "vantil/tracking/pyramid.h"

namespace vtl::test {
namespace {

// Renders a synthetic scene at a known pose, tracks it, and checks that the recovered motion puts
// the frame's corners where the pose does. In the usual path settings are changed first, start()
// builds the pyramid and the points from the base, add() tracks a frame, and expectFound() reads
// the failure bits and the corner error. Other tests edit the tracker's point lists between
// start() and add(), or compare it with plain, slow reference code such as describedSearch() and
// describedYDiff(). The last ones cover results other than the estimate, refused calls, repeated
// inits and a heap that runs out. Settings outlive a start(), so within one test a later case
// inherits what an earlier one changed.
constexpr Scene kSharp = {.contrast = 3};
constexpr Scene kSmooth = {.edge = 12};

// Must run before start(), because init lays out the levels from these areas. A frame of 1000 x
// 750 just meets the target area and stays unreduced; a quarter of its area per level gives 11718
// pixels at the fourth level, still above 8640, and 2929 at a fifth, which is therefore not made.
// A radius ratio of 0 leaves the global search only the shift of zero.
void useBurstSettings(vtl_FeatTracker& tracker) {
  tracker.targetArea = 1000 * 750;
  tracker.minLevelArea = 8640;
  tracker.pointsPerLevel = 96;
  tracker.searchRadiusRatio = 0;
  tracker.normalizeLevel0 = 0;
}

Positions levelSizes(const vtl_FeatTracker& tracker) {
  Positions sizes;
  for (int i = 0; i < tracker.levelCount; ++i) {
    sizes.push_back({tracker.basePyramid[i].width, tracker.basePyramid[i].height});
  }
  return sizes;
}

// The tracker lives in the fixture, so each test begins with default settings. Its heap belongs to
// the base class, which is constructed before the members and destroyed after them; the tracker
// can therefore still free its memory in its destructor.
class Tracker : public HeapTest {
 protected:
  static constexpr Pose kPose = {4.3, -2.6, 0.6};
  const TestImage base = photograph(320, 240, {}, kSharp, 2);
  // The last argument seeds the noise. It differs from the base's, so the two images share the
  // scene but not the noise, and a match cannot profit from equal noise.
  const TestImage frame = photograph(320, 240, kPose, kSharp, 2, 1);
  TestTracker tracker{env};

  // Goes through init again, so a test may call it repeatedly with other settings or images. A
  // failed ASSERT_OK returns from this function only; the calling test goes on.
  void track(const vtl_Image& image) {
    ASSERT_OK(tracker.start(base));
    ASSERT_OK(tracker.add(image));
  }

  // Looks at the failure bits as well as the error, since add() returns OK for a frame whose
  // evidence is weak. The tolerance is in pixels of the whole frame, at the worst of its corners.
  void expectFound(Pose pose, double tolerance) {
    EXPECT_EQ(tracker.failureCode, 0u);
    EXPECT_LT(tracker.errorAgainst(pose), tolerance);
  }
};

// ---- Accuracy

TEST_F(Tracker, FollowsAHandHeldBurst) {
  useBurstSettings(tracker);
  for (const auto& [scene, tolerance] : {std::pair{kSharp, 0.15}, std::pair{kSmooth, 0.6}}) {
    ASSERT_OK(tracker.start(photograph(1000, 750, {}, scene, 2)));
    // Each level has half the side of the one below, rounded down, less one: 1000 / 2 - 1 = 499,
    // then 499 / 2 - 1 = 248, then 123.
    EXPECT_EQ(levelSizes(tracker), (Positions{{1000, 750}, {499, 374}, {248, 186}, {123, 92}}));
    // Up to 12 pixels and 1 degree from one frame to the next.
    for (uint32_t noise = 0; Pose pose : {Pose{-8.2, 8.7, -0.3}, Pose{-2.4, 7.1, 0.7}, Pose{9.5, 6.3, 0.7}}) {
      // The prediction is carried from frame to frame here, so what has to be bridged is the step
      // between successive poses. From the first pose to the second that is 5.8 and 1.6 pixels
      // with a turn of 1 degree, although both lie far from the base.
      ASSERT_OK(tracker.add(photograph(1000, 750, pose, scene, 2, ++noise)));
      expectFound(pose, tolerance);
    }
  }
  // Another seed gives another scene, so there is no true motion to find. The call still succeeds;
  // only the failure bits tell the caller that the estimate is worthless.
  ASSERT_OK(tracker.add(photograph(1000, 750, {}, {.seed = 2, .edge = kSmooth.edge}, 2)));
  EXPECT_NE(tracker.failureCode, 0u) << "an unrelated frame";
}

TEST_F(Tracker, TheBurstSettingsReachAbout12PixelsAndReportALostTrack) {
  useBurstSettings(tracker);
  tracker.resetPrediction = 1;  // so that each frame is tracked from the base
  const auto along = [](double shift) {
    return std::array{Pose{shift, 0}, Pose{-shift, 0}, Pose{0, shift}, Pose{0, -shift}};
  };
  // The reach differs a little with the direction, and block matching on a smooth scene reaches further.
  for (const auto& [scene, reach, lost] : {std::tuple{kSharp, 12, 20}, {kSmooth, 12, 25}}) {
    ASSERT_OK(tracker.start(photograph(1000, 750, {}, scene, 2)));
    for (uint32_t noise = 0; Pose pose : along(reach)) {
      ASSERT_OK(tracker.add(photograph(1000, 750, pose, scene, 2, ++noise)));
      expectFound(pose, 0.15);
    }
    for (uint32_t noise = 0; Pose pose : along(lost)) {
      ASSERT_OK(tracker.add(photograph(1000, 750, pose, scene, 2, ++noise)));
      // It is not enough that the estimate is wrong: a caller must be able to see it. The message
      // prints the actual error, which tells a false success from a shift that was in fact still
      // found.
      EXPECT_NE(tracker.failureCode, 0u) << pose.dx << ", " << pose.dy << " is lost by " << tracker.errorAgainst(pose);
    }
  }
}

TEST_F(Tracker, TheGlobalSearchFindsALargeShift) {
  const TestImage shifted = photograph(320, 240, {40, -30}, kSharp, 2, 1);
  // The changes add up, as they all act on the fixture's one tracker. The band-pass variant still
  // runs with searchPrevious at 0, and the last one has to switch the band-pass off again before
  // it tries the rigid model.
  const std::function<void()> variants[] = {
      [] {},
      [&] { tracker.searchPrevious = 0; },
      [&] { tracker.bandPass = 1; },
      [&] { tracker.bandPass = 0, tracker.fitterType = VTL_MILSM_RIGID; },
  };
  for (const auto& change : variants) {
    change();
    track(shifted);
    expectFound({40, -30}, 0.5);
    // The shift is in pixels of the coarsest level, 8 of the frame's each, and has the opposite
    // sign of the pose: -40 / 8 = -5, and 30 / 8 = 3.75, for which the nearest whole shift is 4.
    EXPECT_EQ(tracker.globalShiftX, -5);
    EXPECT_EQ(tracker.globalShiftY, 4);
  }
  // The counter-check: without the search the same frame must be missed, or the cases above would
  // pass whether the search works or not.
  tracker.globalSearch = 0;
  track(shifted);
  EXPECT_GT(tracker.errorAgainst({40, -30}), 10);
}

/// The global search's best shift and score as described, for a prediction of no motion.
std::array<int64_t, 3> describedSearch(Plane<const uint8_t> a, Plane<const uint8_t> b, int radius) {
  const int64_t w = a.width, h = a.height;
  // A mean of 256 is more than 8-bit pixels can differ by, so the first shift that has an overlap
  // replaces this start value.
  uint64_t bestSum = uint64_t(w * h) << 8, bestArea = w * h;
  int bestX = 0, bestY = 0;
  // The order matters, because among equal means the first one wins. Each ring runs down the right
  // side, back along the bottom, up the left side and along the top: for r = 1 that is (1, 0), (1,
  // 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1).
  std::vector<std::array<int, 2>> order = {{0, 0}};
  for (int r = 1; r <= radius; ++r) {
    for (int j = -r + 1; j <= r - 1; ++j) order.push_back({r, j});
    for (int i = r; i >= -r + 1; --i) order.push_back({i, r});
    for (int j = r; j >= -r + 1; --j) order.push_back({-r, j});
    for (int i = -r; i <= r; ++i) order.push_back({i, -r});
  }
  for (const auto& [dx, dy] : order) {
    // The overlap is measured from the centre of plane a to either side. With both planes 38 wide
    // and dx = -5, left is 14 and right is 19, so x runs from 5 to 37 and x + dx from 0 to 32. One
    // of the two may be negative for a large shift; only their sum says whether anything overlaps.
    const int64_t left = std::min<int64_t>(w / 2, w / 2 + dx),
                  right = std::min<int64_t>(w - w / 2, b.width - w / 2 - dx);
    const int64_t above = std::min<int64_t>(h / 2, h / 2 + dy),
                  below = std::min<int64_t>(h - h / 2, b.height - h / 2 - dy);
    // The two extents are tested one by one, since two negative ones would multiply to a positive
    // area.
    if (left + right <= 0 || above + below <= 0) continue;
    uint64_t sum = 0;
    for (int64_t y = h / 2 - above; y < h / 2 + below; ++y) {
      for (int64_t x = w / 2 - left; x < w / 2 + right; ++x) sum += std::abs(a.at(x, y) - b.at(x + dx, y + dy));
    }
    const uint64_t area = (left + right) * (above + below);
    // Strictly less, so that a tie keeps the earlier shift of the spiral.
    if (sum * bestArea < bestSum * area) bestSum = sum, bestArea = area, bestX = dx, bestY = dy;
  }
  return {bestX, bestY, int64_t((bestSum << 15) / bestArea)};
}

TEST_F(Tracker, TheGlobalSearchIsAsDescribed) {
  tracker.searchPrevious = 0;
  tracker.searchRadiusRatio = 32768 / 3;
  tracker.normalizeLevel0 = 0;  // so that black frames leave every shift alike, and the first in the spiral wins
  const TestImage black = TestImage(320, 240, VTL_FORMAT_UINT8).generate([](int, int) { return 0; });
  // The seeds mix the kinds of image: 7 pairs black with black, 6 pairs two photographs with a
  // real shift between them, and the others contain at least one random image, whose best shift is
  // arbitrary and thus a hard test of the exact arithmetic and order.
  for (uint32_t seed = 1; seed <= 7; ++seed) {
    const TestImage first = seed == 7  ? black
                            : seed % 2 ? randomImage(320, 240, VTL_FORMAT_UINT8, 0, seed)
                                       : photograph(320, 240, {}, kSharp, 2);
    const TestImage second = seed == 7  ? black
                             : seed % 3 ? randomImage(320, 240, VTL_FORMAT_UINT8, 0, 50 + seed)
                                        : photograph(320, 240, {seed * 7.0, -20}, kSharp, 2);
    // Far above the largest possible score, 255 x 32768, so the first run cannot set the bit for a
    // poor search.
    tracker.searchScoreLimit = 0x40000000;
    ASSERT_OK(tracker.start(first));
    ASSERT_OK(tracker.add(second));
    const int n = tracker.levelCount - 1;
    const auto a = plane<const uint8_t>(tracker.basePyramid[n]), b = plane<const uint8_t>(tracker.currentPyramid[n]);
    // The radius is a Q15 share of the shorter side of the coarsest level: for 38 x 28 it is 28 x
    // 10922 >> 15 = 9.
    const auto [x, y, score] = describedSearch(a, b, std::min(a.width, a.height) * tracker.searchRadiusRatio >> 15);
    EXPECT_EQ(tracker.globalShiftX, x) << seed;
    EXPECT_EQ(tracker.globalShiftY, y) << seed;
    // The bit is set when the score reaches the limit, not only when it exceeds it. A limit equal
    // to the score must set it and one more must not. Each limit gets a new start(), so that the
    // search is again made from no motion.
    for (int64_t limit : {score, score + 1}) {
      tracker.searchScoreLimit = int32_t(limit);
      ASSERT_OK(tracker.start(first));
      ASSERT_OK(tracker.add(second));
      EXPECT_EQ((tracker.failureCode & VTL_TRACKING_POOR_SEARCH) != 0, limit == score) << seed;
    }
  }
}

TEST_F(Tracker, ALargeShiftNeedNotBeWholePixels) {
  // At the coarsest level this is 4.425 pixels each way, so the search can only land on a whole
  // shift nearby. The matching at the levels must recover the remaining fraction.
  const Pose pose = {35.4, 35.4};
  track(photograph(320, 240, pose, kSharp, 2, 1));
  expectFound(pose, 0.5);
}

TEST_F(Tracker, TheGlobalSearchCopesWithLargeLevelsAndScaledMatrices) {
  tracker.minLevelArea = 160 * 120;  // two levels
  tracker.searchPrevious = 0;
  ASSERT_OK(tracker.start(base));
  const vtl_Mvec8Real prediction = translation(-10, 0);  // stored with h8 = 1 / sqrt(3)
  ASSERT_OK(vtl_FeatTracker_setState(&tracker, nullptr, &prediction));
  ASSERT_OK(tracker.add(photograph(320, 240, {50, 0}, kSharp)));
  // The shift found is relative to the prediction: the scene moves by -50, of which -10 is
  // predicted, and the remaining -40 are 20 pixels at half size. Reading the matrix without
  // dividing by its h8 would give a wrong prediction and hence another shift.
  EXPECT_EQ(tracker.globalShiftX, -20);
  expectFound({50, 0}, 0.5);

  tracker.minLevelArea = 600;
  tracker.searchRadiusRatio = INT32_MAX;  // most shifts leave no overlap
  track(base);
  expectFound({}, 1e-6);
}

TEST_F(Tracker, EveryFitModeAndMatcherRecoversTheMotion) {
  for (int mode = VTL_FIT_PLAIN; mode <= VTL_FIT_MULTI_LEVEL; ++mode) {
    SCOPED_TRACE(mode);
    tracker.fitMode = mode;
    ASSERT_OK(tracker.start(base));
    // The random-sampling mode answers UNSUPPORTED yet leaves a usable estimate, so the checks
    // below apply to it as well.
    EXPECT_EQ(tracker.add(frame), mode == VTL_FIT_RANDOM_SAMPLE ? VTL_STATUS_UNSUPPORTED : VTL_STATUS_OK);
    // The odd modes are held to the tighter tolerance and must report more than half of the points
    // as inliers; the even ones must not. A new mode in this range has to keep to that pattern or
    // the test must change.
    expectFound(kPose, mode % 2 ? 0.6 : 1.5);
    EXPECT_EQ(tracker.levelStats[0].inlierFraction > kOneQ15 / 2, mode % 2 == 1);
  }
  tracker.fitMode = VTL_FIT_TWO_PASS;
  for (int kind = VTL_BLOCK_ICIA7X7; kind <= VTL_BLOCK_HYBRID2; ++kind) {
    SCOPED_TRACE(kind);
    tracker.blockType = kind;
    track(frame);
    expectFound(kPose, 0.5);
  }
}

TEST_F(Tracker, ACameraRotationComesWithItsAngles) {
  tracker.fitterType = VTL_MILSM_ROTATION;
  const Pose roll = {0, 0, 1.5};
  track(photograph(320, 240, roll, kSharp));
  expectFound(roll, 0.3);
  const vtl_Mvec8Real motion = tracker.motion();
  // The length of the three angles is compared, which depends neither on the axis nor on the sign
  // of the turn. They are in radians: 1.5 degrees are 0.0262, and the tolerance of 0.001 is about
  // 0.06 degrees.
  EXPECT_NEAR(std::hypot(motion.angle[0], motion.angle[1], motion.angle[2]), 1.5 * std::numbers::pi / 180, 1e-3);
}

TEST_F(Tracker, TwoPassesIgnoreAMovingObject) {
  // The object moves with the background and 3 pixels further, so its points agree among
  // themselves and look like a plausible motion of their own.
  const TestImage other = photograph(320, 240, {kPose.dx + 3, kPose.dy, kPose.degrees}, kSharp);
  const vtl_Rect object = {130, 90, 190, 150};
  TestImage mixed = frame;
  ASSERT_OK(vtl_Image_partialCopy(&mixed, &other, object.left, object.top, &object));
  track(mixed);
  expectFound(kPose, 0.3);

  const vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  int onObject = 0, inliersOnObject = 0;
  for (int i = 0; i < points.count; ++i) {
    // Points are stored at their place in the base, while the object's square was pasted into the
    // frame. Its centre (160, 120) lies near (166, 117) in the base, between what the two motions
    // give. The half-width of 22 instead of 30 leaves out points whose window would straddle the
    // edge.
    if (std::max(std::abs(points.baseX[i] - 166), std::abs(points.baseY[i] - 117)) > 22) continue;
    ++onObject;
    inliersOnObject += points.inlier[i];
  }
  // Makes sure that there were enough points on the object for the next check to mean something.
  EXPECT_GT(onObject, 3);
  EXPECT_LT(inliersOnObject, onObject / 2);
}

TEST_F(Tracker, TheSecondPassKeepsPointsWithinThreeSquarePixels) {
  tracker.blockType = VTL_BLOCK_BM7X7;
  ASSERT_OK(tracker.start(base));
  vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  std::vector<int> inner;
  for (int i = 0; i < points.count; ++i) {
    // Points near the centre have less leverage on the fit than those at the border, so moving two
    // of them hardly bends the motion that their residuals are measured against.
    if (std::hypot(points.baseX[i] - 160, points.baseY[i] - 120) < 50) inner.push_back(i);
  }
  ASSERT_GE(inner.size(), 2u);
  const int near = inner[0], far = inner[1];  // they now seem to move by sqrt(2) pixels, and by 2
  // The frame tracked is the base itself, so each match falls on the point's true place and an
  // altered base position shows as motion. The squared residuals are 1 + 1 = 2 for the first point
  // and 4 for the second, on either side of the limit of 3.
  points.baseX[near] += 1;
  points.baseY[near] += 1;
  points.baseX[far] -= 2;

  ASSERT_OK(tracker.add(base));
  EXPECT_EQ(points.inlier[near], 1);
  EXPECT_EQ(points.inlier[far], 0);
}

TEST_F(Tracker, APointWeighsAsItsStrengthUpTo127) {
  tracker.blockType = VTL_BLOCK_ICIA7X7;  // which leaves the strengths alone
  tracker.fitterType = VTL_MILSM_RIGID;
  // Half of the points weigh 127 and stand still, the others seem to move by one pixel. The fitted
  // shift is the movers' share of the weight: 32 / (127 + 32) = 0.2. A strength of 255 counts as
  // 127 and gives 0.5; without the cap it would be 0.67, outside the tolerance.
  for (const auto& [strength, share] : {std::pair{32, 0.2}, std::pair{255, 0.5}}) {
    ASSERT_OK(tracker.start(base));
    vtl_FeatTrackerFPList& points = tracker.pointLists[0];
    for (int i = 0; i < points.count; ++i) {
      points.baseX[i] -= i % 2;  // every other point seems to move by a pixel
      points.strength[i] = i % 2 ? strength : 127;
    }
    ASSERT_OK(tracker.add(base));
    double x, y;
    // Read at the centre, where a small rotation or change of scale in the fit adds nothing to the
    // shift.
    ASSERT_OK(vtl_Mvec8Real_trans2DReal(&tracker.estimate, &x, &y, 160, 120));
    EXPECT_NEAR(x - 160, share, 0.05) << strength;
  }
}

TEST_F(Tracker, TheSubpixelFitDistrustsPointsWithAHistoryOfResiduals) {
  tracker.fitMode = VTL_FIT_SUBPIXEL;
  tracker.fitterType = VTL_MILSM_RIGID;
  ASSERT_OK(tracker.start(base));
  vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  // Every other point now has a residual of 3 pixels against standing still. With equal weights
  // the two halves average to a shift of 1.5.
  for (int i = 0; i < points.count; i += 2) points.baseX[i] -= 3;  // these now seem to move

  const vtl_Mvec8Real still = translation(0, 0);
  for (int history = 0; history <= 3; ++history) {
    ASSERT_OK(tracker.add(base));
    // The residuals are recorded after the check, so in round n the points have n earlier entries.
    // Up to two change nothing; from the third on the movers lose their weight and the error drops
    // from 1.5 to 0.
    EXPECT_NEAR(tracker.errorAgainst({}), history < 3 ? 1.5 : 0, 0.3) << history;
    // The history is updated against a given motion, not the tracker's own estimate. Against no
    // motion only the shifted points show a residual.
    ASSERT_OK(vtl_FeatTrackerFPList_updateSt(&points, &still));
  }
}

TEST_F(Tracker, ABandPassLevelIsASmoothedLevelLessItsLocalMean) {
  tracker.bandPass = 1;
  ASSERT_OK(tracker.start(base));
  const auto finer = plane<const uint8_t>(tracker.basePyramid[2]);
  const vtl_Image& level = tracker.basePyramid[3];
  // The Gaussian mean of the offsets for which `value` is a number.
  const auto blur = [](int radius, double sigma, auto value) {
    double sum = 0, weights = 0;
    for (int j = -radius; j <= radius; ++j) {
      for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i + j * j) / (2 * sigma * sigma)), sample = value(i, j);
        if (!std::isnan(sample)) sum += weight * sample, weights += weight;
      }
    }
    return sum / weights;
  };
  TestImage smooth(level.width, level.height, VTL_FORMAT_FLOAT);
  smooth.generate<float>([&](int x, int y) {
    // The first smoothing repeats the border pixels, samples the finer level at every second pixel
    // and keeps a scale of 81, so that the integers of the level retain fractions of a grey value.
    return 81 *
           blur(4, 2, [&](int i, int j) { return finer.clampedRow(2 * y + j)[clampIndex(2 * x + i, finer.width)]; });
  });
  const auto expected = [&](int x, int y) {
    const auto inside = [&](int i, int j) {
      // The local mean, unlike the smoothing above, does not repeat the border: an offset outside
      // the level is left out. Mixing up the two rules would show in the outermost three pixels.
      return contains(level, x + i, y + j, 1, 1) ? smooth.at<float>(x + i, y + j) : NAN;
    };
    return smooth.at<float>(x, y) - blur(3, 1.5, inside);
  };
  // A tolerance of 2 covers the integer rounding that this floating-point model leaves out; the
  // next test pins that down.
  EXPECT_TRUE(matches<int32_t>(level, expected, 2));
  // A band-pass level serves the global search and gets no feature points.
  EXPECT_EQ(tracker.pointLists[3].count, 0);
}

TEST_F(Tracker, ABandPassLevelRoundsAndTruncatesAsDescribed) {
  tracker.bandPass = 1;
  ASSERT_OK(tracker.start(base));
  const auto finer = plane<const uint8_t>(tracker.basePyramid[2]);
  const vtl_Image& level = tracker.basePyramid[3];
  // Builds the one-dimensional weights. The library's own exponential is used because the results
  // are cut to integers later, and a difference in the last bit could tip a pixel to the next
  // value.
  const auto taps = [](int radius, double twoSigmaSquared) {
    std::vector<double> g(2 * radius + 1);
    double sum = 0, normalized = 0;
    for (int k = -radius; k <= radius; ++k) sum += g[radius + k] = vtl_RawDouble_exp(-k * k / twoSigmaSquared);
    for (double& tap : g) normalized += tap /= sum;
    // After the division the taps may still miss a sum of 1 by rounding. The centre tap takes up
    // the rest, so that a flat area is not darkened or brightened.
    g[radius] += 1 - normalized;
    return g;
  };
  const std::vector<double> g = taps(4, 8), h = taps(3, 4.5);
  const int s = finer.width / level.width;
  std::vector<int32_t> smooth(level.width * level.height);
  for (int y = 0; y < level.height; ++y) {
    for (int x = 0; x < level.width; ++x) {
      double value = 0;
      for (int j = 0; j < 9; ++j) {
        for (int i = 0; i < 9; ++i) {
          // The order of the products and of the loops is part of the expectation, since a
          // floating-point sum depends on it.
          value += g[j] * g[i] * finer.clampedRow(s * y - 4 + j)[clampIndex(s * x - 4 + i, finer.width)];
        }
      }
      smooth[y * level.width + x] = static_cast<int32_t>(81 * value + 0.5);
    }
  }
  EXPECT_TRUE(matches<int32_t>(level, [&](int x, int y) {
    double sum = 0, weights = 0;
    for (int j = -3; j <= 3; ++j) {
      for (int i = -3; i <= 3; ++i) {
        if (!contains(level, x + i, y + j, 1, 1)) continue;
        sum += h[j + 3] * h[i + 3] * smooth[(y + j) * level.width + x + i];
        weights += h[j + 3] * h[i + 3];
      }
    }
    // The smoothed value was rounded to the nearest integer, by adding 0.5, but the local mean is
    // truncated. Rounding both alike would be off by one wherever the mean's fraction is a half or
    // more.
    return smooth[y * level.width + x] - static_cast<int32_t>(sum / weights);
  }));
}

TEST_F(Tracker, AChangeOfExposureIsEvenedOut) {
  const auto dimmed = [](const TestImage& image, int divisor) {
    // The divisors make the two exposures differ in contrast and not just by an offset: a pixel of
    // 240 becomes 140 in the base and 100 in the frame.
    return TestImage(image).generate([&](int x, int y) { return 20 + image.at(x, y) / divisor; });
  };
  for (int useTable : {0, 1}) {
    tracker.useBrightnessTable = useTable;
    ASSERT_OK(tracker.start(dimmed(base, 2)));
    ASSERT_OK(tracker.add(dimmed(frame, 3)));
    expectFound(kPose, 0.4);
    // The mean is filled in only when the table is in use, which shows that the two rounds really
    // took different paths.
    EXPECT_EQ(tracker.tableMean != 0, useTable);
  }
}

TEST_F(Tracker, ARegionIsTrackedInFramesAndInReducedCopies) {
  // Outside the region the scene stands still.
  const Pose pose = {6, -8};
  const TestImage still = photograph(640, 480, {}, kSharp), moved = photograph(640, 480, pose, kSharp);
  const vtl_Rect region = {280, 200, 640, 480};
  TestImage mixed = still, half(320, 240, VTL_FORMAT_UINT8);
  // Only the region shows the moved scene. If points outside it were used, they would vote for no
  // motion and pull the estimate away from the pose.
  ASSERT_OK(vtl_Image_partialCopy(&mixed, &moved, region.left, region.top, &region));
  const vtl_Rect all = boundsOf(mixed);
  ASSERT_OK(vtl_FeatTrackerUtil_shrinkImage(&half, &mixed, &all, 2 * kOneQ15, nullptr));

  tracker.roi = region;
  tracker.shrinkRatio = 2;
  for (const TestImage* image : {&mixed, &half}) {
    ASSERT_OK(tracker.start(still));
    ASSERT_OK(tracker.add(*image));
    // The expected pose is in pixels of the 640 x 480 frame for both images: a copy of half the
    // size must not halve the motion that is reported.
    expectFound(pose, 0.3);
  }
}

TEST_F(Tracker, AReducedCopyIsTrackedAsWellWhereverTheRegionStarts) {
  // The region's corner falls between two pixels of the half-size copy.
  const vtl_Rect region = {37, 11, 613, 467};
  const TestImage still = photograph(640, 480, {}, kSharp, 2), moved = photograph(640, 480, kPose, kSharp, 2, 1);
  TestImage half(320, 240, VTL_FORMAT_UINT8);
  const vtl_Rect all = boundsOf(moved);
  ASSERT_OK(vtl_FeatTrackerUtil_shrinkImage(&half, &moved, &all, 2 * kOneQ15, nullptr));
  for (int ratio : {1, 2}) {  // the copy is enlarged, or taken as it is
    SCOPED_TRACE(ratio);
    tracker.roi = region;
    tracker.shrinkRatio = ratio;
    const TestImage* images[] = {&moved, &half};
    double errors[2];
    for (int i = 0; const TestImage* image : images) {
      ASSERT_OK(tracker.start(still));
      ASSERT_OK(tracker.add(*image));
      EXPECT_EQ(tracker.failureCode, 0u);
      errors[i++] = tracker.errorAgainst(kPose);
    }
    // The copy is judged against the frame's own error with a margin of 0.05, and the floor of
    // 0.15 keeps an unusually good frame result from making the bound too strict.
    EXPECT_LT(errors[1], std::max(0.15, errors[0] + 0.05)) << "in the frame itself " << errors[0];
    vtl_Mvec8Real refit = {};
    // The last image tracked was the copy. A refit uses the stored point positions, so they too
    // have to lead back to the frame's pixels.
    ASSERT_OK(vtl_FeatTracker_recalcMvec(&tracker, &refit, VTL_MILSM_RESTRAINED_HOMOGRAPHY));
    EXPECT_LT(cornerError(refit, kPose, 640, 480), std::max(0.15, errors[0] + 0.05));
  }
}

TEST_F(Tracker, AReducedCopyOfARegionAtEvenPixelsIsTrackedAsItsCrop) {
  const TestImage still = photograph(640, 480, {}, kSharp, 2), moved = photograph(640, 480, kPose, kSharp, 2, 1);
  TestImage half(320, 240, VTL_FORMAT_UINT8);
  const vtl_Rect all = boundsOf(moved);
  ASSERT_OK(vtl_FeatTrackerUtil_shrinkImage(&half, &moved, &all, 2 * kOneQ15, nullptr));
  for (int ratio : {1, 2}) {
    SCOPED_TRACE(ratio);
    // Even corners fall on whole pixels of the half-size copy, here (18, 10 / 2 = 5), so the
    // region of the copy can be cut out exactly and no fraction has to be carried.
    const vtl_Rect region = {36, 10, 612, 466};
    tracker.roi = region;
    tracker.shrinkRatio = ratio;
    ASSERT_OK(tracker.start(still));
    ASSERT_OK(tracker.add(half));

    TestTracker cropped(env);
    cropped.shrinkRatio = ratio;
    vtl_Image stillCrop = {}, halfCrop = {};
    ASSERT_OK(vtl_Image_initSubImage(&stillCrop, &still, region.left, region.top, 576, 456));
    ASSERT_OK(vtl_Image_initSubImage(&halfCrop, &half, region.left / 2, region.top / 2, 288, 228));
    ASSERT_OK(cropped.start(stillCrop));
    ASSERT_OK(cropped.add(halfCrop));
    // Compared byte by byte: the estimate is relative to the region, so where the region lies in
    // the frame must not leave even a rounding difference.
    EXPECT_EQ(std::memcmp(&tracker.estimate, &cropped.estimate, sizeof tracker.estimate), 0);
  }
}

/// A copy whose pixels are the means of the frame's cells of `factor` x `factor`, as an area reduction makes them.
TestImage meanOfCells(const TestImage& frame, int factor) {
  TestImage copy(frame.width / factor, frame.height / factor, VTL_FORMAT_UINT8);
  return copy.generate([&](int x, int y) {
    int sum = 0;
    for (int j = 0; j < factor; ++j) {
      for (int i = 0; i < factor; ++i) sum += frame.at(factor * x + i, factor * y + j);
    }
    return (2 * sum + factor * factor) / (2 * factor * factor);
  });
}

/// A copy of another size whose pixel (x, y) is the frame's at ((x + 0.5) W / w - 0.5, (y + 0.5) H / h - 0.5), as a
/// resize places it, interpolated linearly between the four pixels around.
TestImage resampled(const TestImage& frame, int width, int height) {
  TestImage copy(width, height, VTL_FORMAT_UINT8);
  struct Between {
    int before;
    double weight;  // of the pixel after
  };
  const auto at = [&](int x, double scale, int side) {
    // From 1280 to 400 the scale is 3.2, so pixel 0 lies at 1.1: between pixels 1 and 2, with a
    // weight of 0.1 for the latter. Without the half pixels it would lie at 0 and the whole copy
    // would be shifted. The clamp matters when enlarging, where the outermost positions fall
    // outside.
    const double position = std::clamp((x + 0.5) * scale - 0.5, 0.0, side - 1.0);
    // At the far border the pair is moved back by one and the weight becomes 1, so that the pixel
    // after is still inside. This needs sides of at least 2.
    const int before = std::min(static_cast<int>(position), side - 2);
    return Between{before, position - before};
  };
  return copy.generate([&](int x, int y) {
    const Between column = at(x, static_cast<double>(frame.width) / width, frame.width);
    const Between row = at(y, static_cast<double>(frame.height) / height, frame.height);
    const auto inRow = [&](int j) {
      return (1 - column.weight) * frame.at(column.before, j) + column.weight * frame.at(column.before + 1, j);
    };
    return std::lround((1 - row.weight) * inRow(row.before) + row.weight * inRow(row.before + 1));
  });
}

/// How far from the pose the tracker ends with the moved frame and with a copy of it, from the still frame.
std::array<double, 2> frameAndCopyErrors(TestTracker& tracker, const TestImage& still, const TestImage& moved,
                                         const TestImage& copy, int shrinkRatio, Pose pose) {
  std::array<double, 2> errors = {};
  for (int i = 0; const TestImage* image : {&moved, &copy}) {
    // Set anew before each start(), as a successful init replaces a ratio of 0 by the one it
    // chose. Otherwise the 4 chosen for a 1280-wide frame would also be used for the next,
    // 1600-wide one.
    tracker.shrinkRatio = shrinkRatio;
    EXPECT_OK(tracker.start(still));
    EXPECT_OK(tracker.add(*image));
    EXPECT_EQ(tracker.failureCode, 0u);
    errors[i++] = tracker.errorAgainst(pose);
  }
  return errors;
}

TEST_F(Tracker, AWholeFactorCopyIsTrackedAboutAsWellAsItsFrame) {
  struct Case {
    int width, height, shrinkRatio, factor;
    bool pooled = false;  // a pool averages the frame's cells from a factor of 5 on, and samples smaller ones
  };
  TestPool pool(env, 3, 4);
  // The default settings reduce a frame of 1280 x 960 by 4, and one of 1600 x 1200 by 5.
  for (const auto& [width, height, shrinkRatio, factor, pooled] :
       {Case{640, 480, 2, 2}, Case{1280, 960, 0, 2}, Case{1280, 960, 0, 4}, Case{1600, 1200, 0, 2, true}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", a copy of 1/" << factor
                                    << (pooled ? ", pooled" : ""));
    const TestImage still = photograph(width, height, {}, kSharp, 2);
    const TestImage moved = photograph(width, height, kPose, kSharp, 2, 1);
    tracker.executor = pooled ? pool.get() : nullptr;
    const auto [frameError, copyError] =
        frameAndCopyErrors(tracker, still, moved, meanOfCells(moved, factor), shrinkRatio, kPose);
    // Confirms the reduction that the case was written for, 1600 / 320 = 5 for instance, since
    // another choice of the default settings would leave the pooled averaging untested.
    EXPECT_EQ(tracker.shrinkRatio, width / 320);
    EXPECT_LT(copyError, 2 * frameError + 0.1) << "in the frame itself " << frameError;
  }
}

TEST_F(Tracker, AResampledCopyIsTrackedAboutAsWellAsItsFrame) {
  // Neither copy's sides divide the frame's, but both are reduced in one proportion; the frame is reduced by 4.
  const TestImage still = photograph(1280, 960, {}, kSharp, 2), moved = photograph(1280, 960, kPose, kSharp, 2, 1);
  // To reach the tracker's 320 x 240 the first copy has still to be reduced by 1.25 and the second
  // by 3, so both a fractional and a whole remaining ratio are covered.
  for (const auto& [width, height] : {std::pair{400, 300}, std::pair{960, 720}}) {
    SCOPED_TRACE(testing::Message() << "a copy of " << width << " x " << height);
    const auto [frameError, copyError] =
        frameAndCopyErrors(tracker, still, moved, resampled(moved, width, height), 0, kPose);
    EXPECT_EQ(tracker.shrinkRatio, 4);
    EXPECT_LT(copyError, 2 * frameError + 0.1) << "in the frame itself " << frameError;
  }
}

TEST_F(Tracker, AfterACopyTheMotionsOfEachLevelAreInTheTrackersPixels) {
  // The region's corner falls between two pixels of the half-size copy, so its level 0 starts off the corner.
  const vtl_Rect region = {37, 11, 613, 467};
  const TestImage still = photograph(640, 480, {}, kSharp, 2), moved = photograph(640, 480, kPose, kSharp, 2, 1);
  tracker.roi = region;
  tracker.shrinkRatio = 2;
  // The difference starts at -1, so a call that writes nothing cannot pass for a perfect match.
  // The last two arguments describe the same cell, 8 = 1 << 3.
  const auto differenceOf = [&](const vtl_Mvec8Real& motion, int level) {
    int32_t difference = -1;
    EXPECT_OK(vtl_FeatTracker_calcYDiff(&tracker, &difference, &motion, level, 8, 3));
    return difference;
  };
  std::vector<int32_t> inFrame;
  // The full frame comes first, because its differences are the yardstick for the copy. In its own
  // round the comparison below is with itself and holds trivially.
  for (const TestImage& image : {moved, meanOfCells(moved, 2)}) {
    ASSERT_OK(tracker.start(still));
    ASSERT_OK(tracker.add(image));
    EXPECT_EQ(std::memcmp(&tracker.results[0], &tracker.estimate, sizeof tracker.estimate), 0);
    std::vector<int32_t> differences = {differenceOf(tracker.estimate, 0)};
    // The coarsest level has no level above it to predict from, so the loop ends one short of it;
    // its result is still read as level + 1.
    for (int level = 0; level < tracker.levelCount - 1; ++level) {
      differences.push_back(differenceOf(tracker.results[level + 1], level + 1));
      // A level's prediction is the result of the level above, carried down.
      vtl_Mvec8Real carried = tracker.results[level + 1];
      ASSERT_OK(vtl_FeatTrackerUtil_scaleMvec(&carried, &carried, 1, 1, level + 1, 1, 1, level, tracker.fitterType,
                                              tracker.fieldOfView));
      // A prediction that was left in the copy's pixels, or shifted by the region's half pixel,
      // would differ here even if the final estimate had recovered from it.
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(carried.h[k], tracker.predicted[level].h[k], 1e-9) << level;
    }
    if (inFrame.empty()) inFrame = differences;
    for (size_t level = 0; level < differences.size(); ++level) {
      EXPECT_LT(differences[level], 2 * inFrame[level] + 10) << level << ", where the frame gives " << inFrame[level];
    }
  }
}

TEST_F(Tracker, ALentPyramidStartsWhereItsFrameDoes) {
  // As above, the copy's level 0 starts off the region's corner; a lent pyramid, made from a frame, does not.
  const vtl_Rect region = {37, 11, 613, 467};
  const TestImage still = photograph(640, 480, {}, kSharp, 2), moved = photograph(640, 480, kPose, kSharp, 2, 1);
  const Pose next = {-3.4, 1.7, -0.4};
  TestTracker lender(env), fresh(env);
  for (TestTracker* each : {&lender, &fresh, &tracker}) {
    each->roi = region;
    each->shrinkRatio = 2;
  }
  ASSERT_OK(lender.start(photograph(640, 480, next, kSharp, 2, 2)));
  ASSERT_OK(fresh.start(still));
  // This tracker sees only full frames before the loan and the fixture's sees a copy. Whatever the
  // second does worse with the same lent pyramid comes from an origin kept from its copy.
  ASSERT_OK(fresh.add(moved));
  const double frameError = fresh.errorAgainst(kPose);
  ASSERT_OK(tracker.start(still));
  ASSERT_OK(tracker.add(meanOfCells(moved, 2)));

  const auto trackLent = [&](TestTracker& borrower) {
    // With no image given, addImage tracks whatever currentPyramid points to, so the loan is a
    // mere exchange of the pointer. The borrower's own one is kept to be put back.
    vtl_Image* const own = std::exchange(borrower.currentPyramid, lender.basePyramid);
    EXPECT_OK(vtl_FeatTracker_addImage(&borrower, nullptr));
    EXPECT_EQ(borrower.failureCode, 0u);
    int32_t difference = -1;
    // Has to come before the pointer is restored, as it reads the pixels of the current pyramid.
    // The refit afterwards works from the stored point positions.
    EXPECT_OK(vtl_FeatTracker_calcYDiff(&borrower, &difference, &borrower.estimate, 0, 8, 3));
    borrower.currentPyramid = own;
    vtl_Mvec8Real refit = {};
    EXPECT_OK(vtl_FeatTracker_recalcMvec(&borrower, &refit, VTL_MILSM_RESTRAINED_HOMOGRAPHY));
    return std::tuple{borrower.errorAgainst(next), difference, cornerError(refit, next, 640, 480)};
  };
  const auto [freshError, freshDifference, freshRefit] = trackLent(fresh);
  const auto [error, difference, refit] = trackLent(tracker);
  EXPECT_LT(error, freshError + 0.05);
  EXPECT_LT(difference, freshDifference + 10);
  EXPECT_LT(refit, freshRefit + 0.05) << "the points' positions are in the lent pyramid's pixels";

  // Going back is tested too: the tracker's own pyramid still holds the half-size copy with its
  // offset corner, and the loan must not have made it forget that offset.
  ASSERT_OK(vtl_FeatTracker_addImage(&tracker, nullptr));
  EXPECT_LT(tracker.errorAgainst(kPose), std::max(0.15, frameError + 0.05)) << "its own pyramid, the copy, again";
}

TEST_F(Tracker, TheFullResolutionPassRefinesACoarseResult) {
  tracker.shrinkRatio = 2;
  tracker.fullResolution = 1;
  tracker.fullResolutionFitterType = VTL_MILSM_RESTRAINED_HOMOGRAPHY;
  const Pose pose = {3, -1};
  const auto inColor = [](const TestImage& grey) {
    // For this format x counts bytes, three to a pixel, so x / 3 gives the three channels of a
    // pixel the same grey value.
    return TestImage(320, 240, VTL_FORMAT_RGB888).generate([&](int x, int y) { return grey.at(x / 3, y); });
  };
  ASSERT_OK(tracker.start(inColor(base)));
  ASSERT_OK(tracker.add(inColor(photograph(320, 240, pose, kSharp))));
  EXPECT_EQ(tracker.fullResolutionValid, 1);
  expectFound(pose, 0.1);
  EXPECT_LT(tracker.motion().angle[0], -0.005);

  // A new base must also discard the full-resolution result of the last frame, or motion() would
  // go on reporting the old shift instead of none.
  ASSERT_OK(vtl_FeatTracker_setBaseImage(&tracker, &base));
  EXPECT_LT(tracker.errorAgainst({}), 1e-9);
}

TEST_F(Tracker, WithALensTheMotionIsBetweenUndistortedPositions) {
  double zoom = 0.75;
  tracker.lensParam = &zoom;
  ASSERT_OK(tracker.start(base));
  // A lens parameter without the two callbacks is refused when a frame is added, while start()
  // still accepts it.
  EXPECT_EQ(tracker.add(base), VTL_STATUS_BAD_ARGUMENT);

  tracker.undistort = [](void* factor, double* u, double* v, double x, double y, double w, double h, double scale) {
    // The scale is 2 over the diagonal, whatever size is passed, so a corner of the frame has a
    // radius of 1 from the centre.
    EXPECT_NEAR(scale * std::hypot(w, h), 2, 1e-9);
    *u = x * *static_cast<double*>(factor), *v = y * *static_cast<double*>(factor);
  };
  tracker.distort = [](void* factor, double* x, double* y, double u, double v, double, double, double) {
    *x = u / *static_cast<double*>(factor), *y = v / *static_cast<double*>(factor);
  };
  // The callbacks shrink positions to 0.75 of their value, so a shift of 8 pixels between the
  // images is one of 6 between undistorted positions. The distorting callback must be the exact
  // inverse of the other.
  ASSERT_OK(tracker.add(photograph(320, 240, {8, -8}, kSharp)));
  expectFound({6, -6}, 0.8);  // the fit takes whole pixels
}

TEST_F(Tracker, ThreadsAndLentPyramidsChangeNothing) {
  track(frame);
  const vtl_Mvec8Real expected = tracker.motion();

  TestPool pool(env, 3, 4);
  TestTracker lender(env);
  lender.executor = tracker.executor = pool.get();
  ASSERT_OK(lender.start(frame));
  ASSERT_OK(tracker.start(base));
  // Swapped after start(), which sets up the tracker's pyramids anew. The lender has built the
  // frame's pyramid as its base, so both kinds of pyramid must be prepared alike for the result to
  // be the same.
  std::swap(tracker.currentPyramid, lender.basePyramid);
  // Checked without leaving the test on failure, so that the swap back below is reached and both
  // trackers are destroyed with the pyramids they came with.
  EXPECT_OK(vtl_FeatTracker_addImage(&tracker, nullptr));
  std::swap(tracker.currentPyramid, lender.basePyramid);
  const vtl_Mvec8Real actual = tracker.motion();
  // Bitwise equality with the run without a pool: the result must not depend on how the work is
  // divided or in which order its parts end.
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0);
}

TEST_F(Tracker, RowsAreReadByTheirPitch) {
  track(frame);
  const vtl_Mvec8Real expected = tracker.motion();
  const TestImage paddedBase(base, 7);
  TestImage paddedFrame(320, 240, VTL_FORMAT_YVU420_SEMIPLANAR, 13);
  // The random fill stays wherever the frame's grey values are not written over it, the chroma
  // plane above all. A tracker that read those bytes would give another result.
  paddedFrame.randomize().generate([&](int x, int y) { return frame.at(x, y); });
  ASSERT_OK(tracker.start(paddedBase));
  ASSERT_OK(tracker.add(paddedFrame));
  const vtl_Mvec8Real actual = tracker.motion();
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0);
}

TEST_F(Tracker, FramesOfAFewPixelsAreTrackedOrRefusedWithoutATouchOutside) {
  TestPool pool(env, 3, 4);
  // A level narrower than a matcher's window, odd sides, and frames whose second level would have no rows.
  const std::tuple<int, int, bool> sizes[] = {{7, 7, true},   {24, 24, true}, {25, 17, true},
                                              {57, 33, true}, {40, 9, false}, {3, 2, false}};
  for (const auto& [width, height, usable] : sizes) {
    const TestImage still(photograph(width, height, {}, kSharp, 2), 3);
    // The two images are padded by different amounts, so using one's pitch for the other would go
    // astray from the second row on.
    const TestImage moved(photograph(width, height, {1.5, -0.5}, kSharp, 2, 1), 5);
    for (int kind = VTL_BLOCK_BM7X7; kind <= VTL_BLOCK_HYBRID2; ++kind) {
      for (int extras : {0, 1}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << ", kind " << kind << ", extras " << extras);
        TestTracker other(env);
        other.minLevelArea = 20;
        other.pointsPerLevel = 30;
        other.blockType = kind;
        other.globalSearch = extras ? -1 : 1;
        other.bandPass = other.useBrightnessTable = other.fullResolution = extras;
        other.executor = extras ? pool.get() : nullptr;
        EXPECT_EQ(other.start(still), usable ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
        // After a refused start() the tracker must be back in its uninitialized state; a frame is
        // then refused for the state, before its size matters.
        EXPECT_EQ(other.add(moved), usable ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE);
      }
    }
  }
}

// ---- Failure codes

TEST_F(Tracker, WeakEvidenceSetsItsBitAndIsNoError) {
  // An image without content offers no features, so the bit is already set when it becomes the
  // base, and adding it as a frame is still no error.
  const TestImage grey(320, 240, VTL_FORMAT_UINT8);
  ASSERT_OK(tracker.start(grey));
  EXPECT_EQ(tracker.failureCode, VTL_TRACKING_FEW_POINTS);
  ASSERT_OK(tracker.add(grey));
  EXPECT_EQ(tracker.failureCode, VTL_TRACKING_FEW_POINTS);

  const std::pair<std::function<void(vtl_FeatTracker&)>, uint32_t> cases[] = {
      {[](auto& t) { t.inlierScale = 5.1; }, VTL_TRACKING_FEW_POINTS},
      {[](auto& t) { t.strengthLimit = 256 * kOneQ7; }, VTL_TRACKING_WEAK_POINTS},
      {[](auto& t) { t.searchScoreLimit = kOneQ15; }, VTL_TRACKING_POOR_SEARCH},
      // That mode never takes the coarsest level's points.
      {[](auto& t) { t.fitMode = VTL_FIT_MULTI_LEVEL, t.globalSearch = -1; },
       VTL_TRACKING_FIT_FAILED | VTL_TRACKING_FEW_POINTS},
      {[](auto& t) { t.strengthLimit = INT32_MAX, t.reportFailure = 0; }, 0},
  };
  for (const auto& [change, expected] : cases) {
    TestTracker other(env);
    change(other);
    ASSERT_OK(other.start(base));
    ASSERT_OK(other.add(frame));
    // Preset to all ones, so that a getter that writes nothing fails even where 0 is expected.
    uint32_t code = ~0u;
    EXPECT_OK(vtl_FeatTracker_getFailureCode(&other, &code));
    EXPECT_EQ(code, expected);
  }
}

TEST_F(Tracker, ARefusedCallLeavesTheTrackerAsItWas) {
  // Copies the struct itself, pointers and padding included. That suits a comparison of one
  // tracker before and after a call, but not of two trackers, whose pointers differ. The memory
  // behind the pointers is not covered.
  const auto bytesOf = [](const vtl_FeatTracker& t) {
    std::vector<uint8_t> bytes(sizeof t);
    std::memcpy(bytes.data(), &t, sizeof t);
    return bytes;
  };
  // A copy whose level 0 starts between two of its pixels, and a flat frame, which sets a failure bit.
  const TestImage copy = photograph(200, 150, kPose, kSharp, 2, 1), grey(320, 240, VTL_FORMAT_UINT8);
  vtl_Image noPlane = frame;
  noPlane.plane0 = nullptr;
  const vtl_Image* const lastFrames[] = {&copy, &grey};
  vtl_Mvec8Real refit;
  const std::pair<const char*, std::function<vtl_Status(vtl_FeatTracker&)>> refused[] = {
      {"addImage", [&](auto& t) { return vtl_FeatTracker_addImage(&t, &noPlane); }},
      {"setBaseImage", [&](auto& t) { return vtl_FeatTracker_setBaseImage(&t, &noPlane); }},
      {"setState", [&](auto& t) { return vtl_FeatTracker_setState(&t, &base, nullptr); }},
      {"recalcMvec", [&](auto& t) { return vtl_FeatTracker_recalcMvec(&t, &refit, 6); }},
  };
  for (const vtl_Image* last : lastFrames) {
    for (const auto& [name, call] : refused) {
      SCOPED_TRACE(testing::Message() << "after " << last->width << " x " << last->height << ", " << name);
      TestTracker refusing(env), untouched(env);
      for (TestTracker* each : {&refusing, &untouched}) {
        ASSERT_OK(each->start(base));
        ASSERT_OK(each->add(*last));
      }
      // Checks that the last frame did leave a state worth losing: an origin other than zero after
      // the copy, a failure bit after the flat frame. With both at zero a call that wrongly resets
      // them would go unnoticed.
      ASSERT_NE(last == &copy ? refusing.currentOrigin[0] : refusing.failureCode, 0);
      const auto before = bytesOf(refusing);
      EXPECT_EQ(call(refusing), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ(bytesOf(refusing), before);
      // The pyramid of the last frame is tracked once more.
      for (TestTracker* each : {&refusing, &untouched}) ASSERT_OK(vtl_FeatTracker_addImage(each, nullptr));
      EXPECT_EQ(std::to_array(refusing.motion().h), std::to_array(untouched.motion().h));
      EXPECT_EQ(refusing.failureCode, untouched.failureCode);
    }
  }
  TestTracker fresh(env);
  // The image is unusable as well, but the missing init is reported first.
  EXPECT_EQ(vtl_FeatTracker_setBaseImage(&fresh, &noPlane), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(fresh.failureCode, VTL_TRACKING_NOT_INITIALIZED);
}

// A failed init leaves the tracker as memClear does, with its settings: a ratio that it chose for the refused size is
// not kept for the next init.
TEST_F(Tracker, AFailedInitKeepsNoRatioThatItChose) {
  TestTracker refused(env), fresh(env);
  ASSERT_EQ(refused.shrinkRatio, 0);
  EXPECT_EQ(vtl_FeatTracker_init(&refused, 8, 8), VTL_STATUS_BAD_ARGUMENT);  // a level of 64 pixels, under 600
  // A kept ratio would count as the caller's choice at the next init: 1280 x 960 would then not be
  // reduced by the 4 that a fresh tracker chooses.
  EXPECT_EQ(refused.shrinkRatio, 0);
  for (TestTracker* each : {&refused, &fresh}) ASSERT_OK(vtl_FeatTracker_init(each, 1280, 960));
  EXPECT_EQ(refused.shrinkRatio, fresh.shrinkRatio);
  EXPECT_EQ(levelSizes(refused), levelSizes(fresh));
}

TEST_F(Tracker, ALevelNeeds50FeaturesAnd16TrackedPointsOfMeanStrength3) {
  constexpr vtl_FeatTrackerFailureCode kFew = VTL_TRACKING_FEW_POINTS;
  tracker.blockType = VTL_BLOCK_BM7X7;  // which loses no point and leaves the strengths alone
  // One feature per cell gives 50 in all, exactly the number needed. With 49 asked for, the bit
  // must be set as soon as the base is.
  tracker.roi = {0, 0, 300, 150};       // 10 x 5 cells
  tracker.minLevelArea = 150 * 75;      // two levels
  for (int features : {49, 50}) {
    tracker.pointsPerLevel = features;
    ASSERT_OK(tracker.start(base));
    EXPECT_EQ(tracker.failureCode, features < 50 ? kFew : 0);
  }
  vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  for (const auto& [count, strength, enough] : {std::tuple{16, 3, true}, {15, 3, false}, {16, 2, false}}) {
    // Shortening the list is enough to lose points, since the entries behind count stay in place
    // and come back when it grows again. The loop above ended with 50 points and no failure, so
    // the bit below stems from this change alone.
    points.count = count;
    std::fill_n(points.strength, count, strength);
    ASSERT_OK(tracker.add(base));
    EXPECT_EQ(tracker.failureCode, enough ? 0 : kFew) << count << " of strength " << strength;
    // The mean is kept in Q7, so a strength of 3 reads as 384.
    EXPECT_EQ(tracker.levelStats[0].meanStrength, strength * kOneQ7);
  }
}

TEST_F(Tracker, LevelStatisticsAndTheirBitsFollowFromThePoints) {
  tracker.strengthLimit = 15000;  // Q7, which some levels reach
  ASSERT_OK(tracker.start(base));
  for (int round = 0; round < 2; ++round) {
    if (round == 1) tracker.pointLists[1].count = 15;  // too few to be fitted
    ASSERT_OK(tracker.add(photograph(320, 240, {30, -20, 0.5}, kSharp, 2, 1)));
    vtl_FeatTrackerFailureCode bits = 0;
    for (int level = 0; level < tracker.levelCount - 1; ++level) {
      const vtl_FeatTrackerFPList& list = tracker.pointLists[level];
      int64_t tracked = 0, valid = 0, inliers = 0, strength = 0;
      for (int i = 0; i < list.count; ++i) {
        // Positions of 0 and above are matches. Of the negative markers only the one for points
        // outside the frame takes a point out of the valid ones; a lost point remains valid and
        // lowers the inlier share.
        tracked += list.trackedX[i] >= 0;
        valid += list.trackedX[i] != VTL_TRACK_OUTSIDE;
        inliers += list.inlier[i] != 0;
        strength += list.trackedX[i] >= 0 ? list.strength[i] : 0;
      }
      const bool fitted = tracked >= 16;
      const vtl_FeatTrackerLevelStats& stats = tracker.levelStats[level];
      // Q15, rounded down: 30 of 40 points tracked give 24576. The maximum with 1 turns an empty
      // list into 0 instead of a division by zero.
      EXPECT_EQ(stats.trackedFraction, (tracked << 15) / std::max(list.count, 1)) << level;
      // A level with fewer than 16 matches is not fitted and has no inliers of its own, so the
      // tracked points stand in for them.
      EXPECT_EQ(stats.inlierFraction, ((fitted ? inliers : tracked) << 15) / std::max<int64_t>(valid, 1)) << level;
      // The sum is capped at 2^22, so that after the shift by 7 it is at most 2^29 and fits 32
      // bits.
      EXPECT_EQ(stats.meanStrength, (std::min<int64_t>(strength, 0x400000) << 7) / std::max<int64_t>(tracked, 1));
      // The order of the conditions matters: an unfitted level may have no tracked points at all,
      // and the divisions are then skipped.
      if (!fitted || double(strength) / tracked < 3 || double(inliers) / valid < 0.2) bits |= VTL_TRACKING_FEW_POINTS;
      if (fitted && stats.meanStrength < tracker.strengthLimit) bits |= VTL_TRACKING_WEAK_POINTS;
    }
    // The bits of all the levels are joined, and start from zero with each frame. The bit for a
    // failed fit is masked because the points alone do not decide it.
    EXPECT_EQ(tracker.failureCode & ~VTL_TRACKING_FIT_FAILED, bits) << round;
    EXPECT_NE(bits, 0u);
  }
}

TEST_F(Tracker, RandomSamplingEndsWhenOnlyEvenPointsAreTracked) {
  tracker.fitMode = VTL_FIT_RANDOM_SAMPLE;
  ASSERT_OK(tracker.start(base));
  vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  points.count &= ~1;
  // Column 0 puts the odd-numbered points on the border, where they are not tracked. The count was
  // made even first, so that half of the list is lost. What is tested is above all that the call
  // returns.
  for (int i = 1; i < points.count; i += 2) points.baseX[i] = 0;
  EXPECT_EQ(tracker.add(base), VTL_STATUS_UNSUPPORTED);
  expectFound({}, 1e-3);
}

// ---- The other results

TEST_F(Tracker, IdenticalFramesGiveTheIdentity) {
  track(base);
  expectFound({}, 1e-6);
  EXPECT_EQ(tracker.levelStats[0].trackedFraction, kOneQ15);
  EXPECT_EQ(tracker.levelStats[0].inlierFraction, kOneQ15);

  vtl_Mvec8F32 q15;
  ASSERT_OK(vtl_FeatTracker_outputMvec(&tracker, &q15));
  // The matrix is scaled to unit length, so each of the identity's three ones becomes 1 / sqrt(3),
  // or 18918.6 in Q15, rounded to the nearest.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(q15.h[i], i % 4 == 0 ? 18919 : 0);  // 32768 / sqrt(3)
}

TEST_F(Tracker, APredictionBridgesWhatNoSearchWould) {
  tracker.globalSearch = 0;
  const TestImage far = photograph(320, 240, {60, 0}, kSharp);
  // The true motion is (-60, 0), so the prediction is off by 2 pixels and 1. At the coarsest level
  // that is a quarter of a pixel, where the whole shift would be 7.5.
  const vtl_Mvec8Real prediction = translation(-58, 1);
  ASSERT_OK(tracker.start(base));
  ASSERT_OK(vtl_FeatTracker_setState(&tracker, &far, &prediction));
  EXPECT_TRUE(samePixels(tracker.previousCoarsest, far));
  ASSERT_OK(tracker.add(far));
  expectFound({60, 0}, 0.3);

  // Without this the last motion of -60 pixels would be the prediction for a frame that has moved
  // by about 5, and with the global search off nothing would bring the tracker back.
  tracker.resetPrediction = 1;
  ASSERT_OK(tracker.add(frame));
  expectFound(kPose, 0.3);
}

TEST_F(Tracker, AnotherModelCanBeFittedAfterwards) {
  ASSERT_OK(tracker.start(base));
  vtl_Mvec8Real rigid = {};
  // Before the first frame there are no matches to fit. That counts as weak evidence, not as an
  // error: the call succeeds, sets the bit and leaves a matrix of zeros.
  EXPECT_OK(vtl_FeatTracker_recalcMvec(&tracker, &rigid, VTL_MILSM_HOMOGRAPHY));
  EXPECT_EQ(tracker.failureCode, VTL_TRACKING_FIT_FAILED);
  EXPECT_EQ(rigid.h[0], 0);

  ASSERT_OK(tracker.add(frame));
  EXPECT_OK(vtl_FeatTracker_recalcMvec(&tracker, &rigid, VTL_MILSM_RIGID));
  EXPECT_LT(cornerError(rigid, kPose, 320, 240), 0.2);
  // A rigid motion has no perspective terms, which shows that the model asked for was fitted and
  // not the tracker's own.
  EXPECT_EQ(rigid.h[6], 0);
  EXPECT_EQ(vtl_FeatTracker_recalcMvec(&tracker, &rigid, 6), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(Tracker, ThePhotometricErrorIsTheVarianceOfTheDifference) {
  tracker.normalizeLevel0 = 0;
  ASSERT_OK(tracker.start(photograph(320, 240)));
  ASSERT_OK(tracker.add(photograph(320, 240, {5.5, -3.25}, {}, 6)));  // the noise has a variance of 36
  const auto errorOf = [&](vtl_Mvec8Real motion) {
    int32_t error = -1;
    EXPECT_OK(vtl_FeatTracker_calcYDiff(&tracker, &error, &motion, 0, 16, 4));
    return error;
  };
  // Interpolation keeps 0.5 x 0.625 of it, and rounds the edges of the tiles a little.
  EXPECT_NEAR(errorOf(translation(-5.5, 3.25)), 36 * 0.3125 + 3, 3);
  EXPECT_GT(errorOf(translation(0, 0)), 200);
  // No pixel of the base falls into the frame, and the error is then a fixed, very large value
  // rather than 0, which would look like a perfect match.
  EXPECT_EQ(errorOf(translation(1e9, 0)), 0x40000000);

  const TestImage plain = photograph(320, 240);
  ASSERT_OK(tracker.add(TestImage(plain).generate([&](int x, int y) { return plain.at(x, y) + 9; })));
  EXPECT_EQ(errorOf(translation(0, 0)), 0) << "an offset does not count";

  int32_t error;
  const vtl_Mvec8Real identity = translation(0, 0);
  // The four levels are numbered 0 to 3, so 4 is one too many. The next call is refused because a
  // cell of 16 needs a shift of 4.
  EXPECT_EQ(vtl_FeatTracker_calcYDiff(&tracker, &error, &identity, 4, 16, 4), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_FeatTracker_calcYDiff(&tracker, &error, &identity, 0, 16, 3), VTL_STATUS_BAD_ARGUMENT);
  for (vtl_Image* level : {&tracker.basePyramid[0], &tracker.currentPyramid[0]}) {
    uint8_t* const pixels = std::exchange(level->plane0, nullptr);
    EXPECT_EQ(vtl_FeatTracker_calcYDiff(&tracker, &error, &identity, 0, 16, 4), VTL_STATUS_BAD_ARGUMENT);
    // The pointer is put back at once: the other level's turn needs this one intact, and the
    // tracker needs it to release the memory.
    level->plane0 = pixels;
  }
}

/// The photometric error of a translation by (tx, ty) in Q15, cell by cell as it is described.
int32_t describedYDiff(Plane<const uint8_t> base, Plane<const uint8_t> current, int32_t tx, int32_t ty, int shift) {
  const int cell = 1 << shift;
  const auto isInside = [&](int64_t x, int64_t y, int margin) {
    // The margin of 1 is for interpolation, which also reads the next pixel to the right and
    // below. The sign is tested before the shift, so positions just left of 0 are excluded too.
    return x >= 0 && y >= 0 && (x >> 15) < current.width - margin && (y >> 15) < current.height - margin;
  };
  const auto sample = [&](int64_t x, int64_t y, int bits) {
    // Positions have 15 fraction bits, of which only the upper ones count: at 8 bits a half,
    // 16384, becomes 128 of 256. The product of two weights has twice as many bits, hence the
    // final shift by 2 * bits.
    const int64_t fx = (x & 32767) >> (15 - bits), fy = (y & 32767) >> (15 - bits), one = int64_t{1} << bits;
    const auto at = [&](int i, int j) { return int64_t{current.at(int(x >> 15) + i, int(y >> 15) + j)}; };
    return ((at(0, 0) * (one - fx) + at(1, 0) * fx) * (one - fy) + (at(0, 1) * (one - fx) + at(1, 1) * fx) * fy) >>
           (2 * bits);
  };
  int64_t total = 0, count = 0;
  // Cells that would stick out at the right or bottom of the base are left out altogether.
  for (int j = 0; j < base.height >> shift; ++j) {
    for (int i = 0; i < base.width >> shift; ++i) {
      const int64_t left = (int64_t{i} * cell << 15) + tx, top = (int64_t{j} * cell << 15) + ty;
      const int64_t right = left + (int64_t{cell} << 15), bottom = top + (int64_t{cell} << 15);
      // With all four corners inside, a translation keeps the whole cell inside, so no pixel needs
      // its own test. Such cells are sampled with 8 fraction bits and the others with 15, and the
      // results can differ, so the choice must be made by this very rule.
      const bool whole =
          isInside(left, top, 2) && isInside(right, top, 2) && isInside(left, bottom, 2) && isInside(right, bottom, 2);
      int64_t sumB = 0, sumC = 0, squares = 0, n = 0;
      for (int y = j * cell; y < std::min((j + 1) * cell, base.height - 1); ++y) {
        for (int x = i * cell; x < std::min((i + 1) * cell, base.width - 1); ++x) {
          const int64_t px = (int64_t{x} << 15) + tx, py = (int64_t{y} << 15) + ty;
          if (!whole && !isInside(px, py, 1)) continue;
          const int64_t b = base.at(x, y), c = sample(px, py, whole ? 8 : 15);
          sumB += b, sumC += c, squares += (b - c) * (b - c), ++n;
        }
      }
      if (whole) {
        total += squares - ((sumB - sumC) * (sumB - sumC) >> (2 * shift));
        count += int64_t{cell} * cell;
      } else if (n > 0) {
        // A partly covered cell is averaged over the n pixels that were inside, so it weighs in
        // the total only by what it contributes.
        total += squares - (sumB - sumC) * (sumB - sumC) / n;
        count += n;
      }
    }
  }
  return count > 0 ? static_cast<int32_t>(total / count) : 0x40000000;
}

TEST_F(Tracker, ThePhotometricErrorOfATranslationIsAsDescribed) {
  tracker.normalizeLevel0 = 0;
  ASSERT_OK(tracker.start(photograph(320, 240)));
  ASSERT_OK(tracker.add(photograph(320, 240, {5.5, -3.25}, {}, 6)));
  for (const auto& [tx, ty] : std::vector<std::array<int32_t, 2>>{
           {-5 << 15, 3 << 15}, {-180224, 106496}, {1234567, -654321}, {-9000000, 2000000}, {0, 7700000}}) {
    for (const int level : {0, 1}) {
      for (const int shift : {2, 4, 5}) {
        const auto basePlane = plane<const uint8_t>(tracker.basePyramid[level]);
        const auto current = plane<const uint8_t>(tracker.currentPyramid[level]);
        const vtl_Mvec8Real motion = translation(tx / 32768.0, ty / 32768.0);
        int32_t error = -1;
        ASSERT_OK(vtl_FeatTracker_calcYDiff(&tracker, &error, &motion, level, 1 << shift, shift));
        EXPECT_EQ(error, describedYDiff(basePlane, current, tx, ty, shift))
            << tx << " " << ty << " " << level << " " << shift;
      }
    }
  }
}

// ---- Life cycle

TEST_F(Tracker, CallsOutOfOrderAreRefused) {
  vtl_Mvec8Real motion = translation(0, 0);
  vtl_Mvec8F32 q15;
  EXPECT_EQ(tracker.failureCode, VTL_TRACKING_NOT_INITIALIZED);
  // The second round repeats the first after memClear, which must bring back the refusals of a
  // tracker that was never initialized.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(vtl_FeatTracker_setBaseImage(&tracker, &base), VTL_STATUS_BAD_STATE);
    EXPECT_EQ(vtl_FeatTracker_outputMvecReal(&tracker, &motion), VTL_STATUS_BAD_STATE);
    EXPECT_EQ(vtl_FeatTracker_setState(&tracker, nullptr, &motion), VTL_STATUS_BAD_STATE);
    ASSERT_OK(vtl_FeatTracker_init(&tracker, 320, 240));
    // After init alone the real-valued motion can be read and is the identity, while adding a
    // frame and the Q15 output still wait for a base.
    EXPECT_LT(tracker.errorAgainst({}), 1e-9);
    EXPECT_EQ(tracker.add(frame), VTL_STATUS_BAD_STATE);
    EXPECT_EQ(vtl_FeatTracker_outputMvec(&tracker, &q15), VTL_STATUS_BAD_STATE);
    track(frame);
    ASSERT_OK(vtl_FeatTracker_memClear(&tracker));
    EXPECT_EQ(heap.used(), 0u);
  }
}

TEST_F(Tracker, EachInitFitsTheRegionToItsFrame) {
  ASSERT_OK(vtl_FeatTracker_init(&tracker, 1280, 960));
  EXPECT_EQ(levelSizes(tracker), (Positions{{320, 240}, {159, 119}, {78, 58}, {38, 28}}));

  // The region follows the new size, but the ratio of 4 that the first init chose has become a
  // setting and stays. The small frame is therefore reduced to 80 x 60, where only two levels fit.
  ASSERT_OK(tracker.start(base));
  EXPECT_EQ(tracker.shrinkRatio, 4);
  EXPECT_EQ(levelSizes(tracker), (Positions{{80, 60}, {39, 29}}));
}

TEST_F(Tracker, UnusableSettingsAreRefused) {
  const std::function<void(vtl_FeatTracker&)> changes[] = {
      [](auto& t) { t.roi = {0, 0, 321, 240}; }, [](auto& t) { t.roi = {-1, 0, 100, 100}; },
      [](auto& t) { t.minLevelArea = 0; },       [](auto& t) { t.minLevelArea = 320 * 240 + 1; },
      [](auto& t) { t.minLevelArea = 1; },       [](auto& t) { t.fitterType = 6; },
  };
  for (const auto& change : changes) {
    TestTracker other(env);
    // The tracker is already running when a setting is spoilt, so the refused init has to release
    // the old pyramids and lists as well. The fixture's own tracker is never started here, so
    // nothing else is counted in heap.used().
    ASSERT_OK(other.start(base));
    change(other);
    EXPECT_EQ(vtl_FeatTracker_init(&other, 320, 240), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(other.add(frame), VTL_STATUS_BAD_STATE);
    EXPECT_EQ(heap.used(), 0u);
  }
}

TEST_F(Tracker, ABaseCanBeWrittenStraightIntoLevel0) {
  tracker.reprepareBase = 1;
  ASSERT_OK(vtl_FeatTracker_init(&tracker, 320, 240));
  // Possible only after init, which makes the level, and because this frame is not reduced, so
  // that level 0 has the size of the base. With no image given, setBaseImage then works from the
  // pixels it finds there.
  ASSERT_OK(vtl_Image_copy(&tracker.basePyramid[0], &base));
  ASSERT_OK(vtl_FeatTracker_setBaseImage(&tracker, nullptr));
  ASSERT_OK(tracker.add(frame));
  expectFound(kPose, 0.3);
}

TEST_F(Tracker, AKeptBaseGetsItsOwnBrightnessTableBack) {
  tracker.useBrightnessTable = 1;
  ASSERT_OK(tracker.start(base));
  const auto table = std::to_array(tracker.brightnessTable);
  ASSERT_OK(tracker.add(TestImage(frame).generate([&](int x, int y) { return frame.at(x, y) / 2; })));
  // The darker frame must have changed the table, or the comparison after the base is set again
  // would prove nothing.
  ASSERT_NE(std::to_array(tracker.brightnessTable), table);
  ASSERT_OK(vtl_FeatTracker_setBaseImage(&tracker, nullptr));
  EXPECT_EQ(std::to_array(tracker.brightnessTable), table);
}

TEST_F(Tracker, AStarvedHeapIsReported) {
  const TestImage small = photograph(64, 48, {}, kSharp);
  for (int extras : {0, 1}) {
    expectCleanFailuresUntilItFits(env, [&] {
      // A tracker of its own for each attempt, so that every one starts from an empty state and
      // its destructor has to clean up after a failure at any point.
      TestTracker other(env);
      other.pointsPerLevel = 40;
      other.fitMode = extras ? VTL_FIT_TWO_PASS : VTL_FIT_PLAIN;
      other.bandPass = other.useBrightnessTable = other.fullResolution = extras;
      const vtl_Status status = other.start(small);
      // Returns the first failure, whether it came from start() or from add(), so that a shortage
      // in either of them is covered.
      return status == VTL_STATUS_OK ? other.add(small) : status;
    });
  }
}

}  // namespace
}  // namespace vtl::test
