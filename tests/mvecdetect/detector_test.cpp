/*
 * Runs the motion detector on pairs of synthetic frames and compares the motion it finds with the
 * one that made them. The first frame after begin becomes the base, and each later one is matched
 * against it from the coarsest level to the finest; the result takes positions in the base to
 * positions in the input. Most tests therefore start with a moved view and then detect the still
 * one. Settings are changed between the construction of a TestDetector and the call that should
 * feel them. The later tests cover refused calls, lack of memory and the state that must survive
 * both.
 */
#include "vantil/mvecdetect/detector.h"

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "mvecdetect/detector_fixture.h"
#include "vantil/image/luma_shrink.h"

namespace vtl::test {
namespace {

class Detector : public HeapTest {
 protected:
  // The usual input. With view(truth) as the base, the motion from base to input is truth itself,
  // not its inverse.
  const TestImage still = view(shiftBy(0, 0));
};

/// About the middle of a work image.
Mapping similarity(double degrees, double scale, double dx, double dy, double shear = 0) {
  // The turn and scale leave the middle (160, 120) in place, so only dx and dy move it:
  // similarity(0, 1.04, -7, 4) takes it to (153, 124). The shear goes only into the share of y in
  // x, which makes the motion affine but no longer a similarity.
  const double angle = degrees * std::numbers::pi / 180, c = scale * std::cos(angle), s = scale * std::sin(angle);
  return [=](double x, double y) {
    return Position{160 + c * (x - 160) + (shear - s) * (y - 120) + dx, 120 + s * (x - 160) + c * (y - 120) + dy};
  };
}

// The order is that of the rows: two factors and the shift for x, then the same for y, all in Q15.
constexpr vtl_Mvec6F32 affineShift(int dx, int dy) { return {kOneQ15, 0, dx * kOneQ15, 0, kOneQ15, dy * kOneQ15}; }

TEST_F(Detector, SizesFollowFromTheFrame) {
  vtl_MvecDetect md;
  ASSERT_OK(vtl_construct_MvecDetect(&md, env));
  // The levels are derived from the size of the work image, so this call fails until
  // setInputImageParam has set one.
  EXPECT_EQ(vtl_MvecDetect_setResoParam(&md, 30, 256, 16, 2, 25), 0xFFFFFFFF);

  const auto sizesFor = [&](int side, int width, int height) {
    // A plain detector is used because TestDetector lowers minShrinkFactor to 1. With the default,
    // a frame of 641 asked for at 640 is still halved.
    const int factor = vtl_MvecDetect_setInputImageParam(&md, side, width, height);
    const auto [left, top, right, bottom] = md.cropRect;
    return std::array{factor, md.workWidth, md.workHeight, left, top, right, bottom};
  };
  // 640 / 200 is cut to 3. The work image of 200 x 150 covers 600 x 450 pixels of the frame, and
  // the 40 and 30 left over are split evenly, which puts the corner at (20, 15).
  EXPECT_EQ(sizesFor(200, 640, 480), (std::array{3, 200, 150, 20, 15, 620, 465}));
  EXPECT_EQ(sizesFor(640, 481, 641), (std::array{2, 240, 320, 0, 0, 480, 640}));
  EXPECT_EQ(sizesFor(0, 0, 0), (std::array{2, 0, 0, 0, 0, 0, 0}));
  // This row must stay last, since the levels below are built for the 320 x 240 that it leaves
  // behind.
  EXPECT_EQ(sizesFor(320, 640, 480), (std::array{2, 320, 240, 0, 0, 640, 480}));

  ASSERT_OK(vtl_MvecDetect_setResoParam(&md, 30, 256, 100, 2, 25));  // down to 38 x 28
  // The number of points halves with each level but not below the given 100, so 64 becomes 100.
  // The last level takes no points and gets a wider radius instead.
  EXPECT_EQ(std::vector(md.pointNum, md.pointNum + md.levelNum), (std::vector{256, 128, 100, 0}));
  EXPECT_EQ(std::vector(md.searchRadius, md.searchRadius + md.levelNum), (std::vector{2, 2, 2, 8}));
  ASSERT_OK(vtl_MvecDetect_setResoParam(&md, -5, 256, 100, 2, 25));
  // A negative least side would never stop the halving, so the number of levels ends at 16.
  EXPECT_EQ(md.levelNum, 16);
}

TEST_F(Detector, EachModelRecoversItsMotion) {
  // Of the form that the rolling-shutter model can hold: x keeps the factor 1, and everything else
  // depends on y alone. At y = 240 it adds 5.76 - 2.4 + 6 = 9.36 to x.
  const Mapping skew = [](double x, double y) { return Position{x + 1e-4 * y * y - 0.01 * y + 6, 1.02 * y - 5}; };
  const struct {
    vtl_MvecDetectModel model;
    Mapping truth;
    double tolerance;
  } cases[] = {
      {VTL_MVEC_MODEL_AFFINE, shiftBy(0, 0), 0.05},
      {VTL_MVEC_MODEL_AFFINE, shiftBy(3, -1), 0.05},
      {VTL_MVEC_MODEL_AFFINE, shiftBy(-56, 21), 0.05},
      {VTL_MVEC_MODEL_AFFINE, shiftBy(13, 56), 0.05},
      {VTL_MVEC_MODEL_AFFINE, similarity(4, 1.01, 5, -3), 0.3},
      {VTL_MVEC_MODEL_AFFINE, similarity(-1, 1, 5, -3, 0.03), 0.3},
      {VTL_MVEC_MODEL_TRANSLATION, shiftBy(-17, 30), 0.05},
      {VTL_MVEC_MODEL_RIGID, similarity(-3, 1, 8, 2), 0.3},
      {VTL_MVEC_MODEL_SCALE, similarity(0, 1.04, -7, 4), 0.3},
      {VTL_MVEC_MODEL_SIMILARITY, similarity(3, 0.98, 2, 9), 0.3},
      {VTL_MVEC_MODEL_ROLLING_SHUTTER, skew, 0.5},
  };
  for (const auto& [model, truth, tolerance] : cases) {
    TestDetector md(env);
    md.model = model;
    ASSERT_OK(md.start(view(truth)));
    // After the base alone, the result has to be exactly the identity, whatever the model.
    EXPECT_EQ(md.errorAgainst(shiftBy(0, 0)), 0);
    ASSERT_OK(md.detect(still));
    // The x of the mapped origin tells apart the cases that share a model, such as -56 and 13 for
    // two of the shifts.
    EXPECT_LE(md.errorAgainst(truth), tolerance) << "model " << model << " to " << truth(0, 0)[0];
  }

  TestDetector md(env);
  // Without a model the identity comes out, although the frame did move by (1, 1).
  md.model = VTL_MVEC_MODEL_NONE;
  ASSERT_OK(md.start(view(shiftBy(1, 1))));
  ASSERT_OK(md.detect(still));
  EXPECT_EQ(md.errorAgainst(shiftBy(0, 0)), 0);
}

TEST_F(Detector, MotionsAreInPixelsOfTheFrame) {
  const Pose pose = {20, -11, 2};
  TestDetector md(env);
  const int factor = vtl_MvecDetect_setInputImageParam(&md, 240, 640, 480);  // leaves a wide margin
  ASSERT_OK(vtl_MvecDetect_setResoParam(&md, 30, 256, 16, 2, 25));
  ASSERT_OK(vtl_MvecDetect_begin(&md));
  // The first frame becomes the base and the second is the input, so the order decides the
  // direction of the motion.
  for (const TestImage& frame : {photograph(640, 480), photograph(640, 480, pose)}) {
    ASSERT_OK(vtl_Image_toYUint8Shrink(&md.inputImages[0], &frame, &md.cropRect, factor));
    ASSERT_OK(vtl_MvecDetect_detectMvec(&md, nullptr, nullptr));
  }
  // The truth is given in the whole 640 x 480 frame. The result agrees only if it takes both the
  // shrink factor and the corner of the crop into account.
  EXPECT_LT(md.errorAgainst([&](double x, double y) { return pose.find(x, y, 640, 480); }), 0.6);
}

TEST_F(Detector, AGuessReachesBeyondTheSearch) {
  for (vtl_MvecDetectModel model : {VTL_MVEC_MODEL_AFFINE, VTL_MVEC_MODEL_ROLLING_SHUTTER}) {
    TestDetector md(env);
    md.model = model;
    // The constructor has already run setResoParam, which writes the radii, so this has to come
    // after it. A radius of 1 on the coarsest level puts (50, -40) out of reach.
    md.searchRadius[3] = 1;
    ASSERT_OK(md.start(view(shiftBy(50, -40))));
    ASSERT_OK(md.detect(still));
    EXPECT_GT(md.errorAgainst(shiftBy(50, -40)), 10);

    // The buffer of the result also serves as the guess, so detection has to cope with both being
    // the same memory. The guess leaves (5, 3) to be found.
    md.mvecOps.setIdentity(md.outMvec);
    md.mvecOps.shift(md.outMvec, 45, -43);
    ASSERT_OK(md.detect(still, md.outMvec));
    EXPECT_LT(md.errorAgainst(shiftBy(50, -40)), 0.05);

    // Added to a motion that is already there, these shifts reach past the range of 32 bits. Only
    // the status counts here.
    md.mvecOps.shift(md.outMvec, INT32_MAX, INT32_MIN);
    EXPECT_OK(md.detect(still, md.outMvec));
  }
}

TEST_F(Detector, OnALevelWithFeaturesAllOfAGuessCounts) {
  const Mapping truth = similarity(10, 1, 0, 0);  // its shift alone would leave all but the middle out of reach
  TestDetector md(env);
  ASSERT_OK(md.start(view(truth)));
  // Detection over all levels prepares the input image that the call for level 0 alone then uses.
  ASSERT_OK(md.detect(still));

  const auto [tx, ty] = truth(0, 0);
  const auto q15 = [](double value) { return roundTo(value * kOneQ15); };
  // Without the shift, the image of (1, 0) is the first column of the matrix: the cosine and sine
  // of 10 degrees, about 32270 and 5690 in Q15.
  const int32_t c = q15(truth(1, 0)[0] - tx), s = q15(truth(1, 0)[1] - ty);
  // The guess is off by (1, -1), about 1.4 pixels. The bound of 1 below therefore holds only if
  // the level improves on it.
  const vtl_Mvec6F32 guess = {c, -s, q15(tx + 1), s, c, q15(ty - 1)};
  ASSERT_OK(vtl_MvecDetect_detectMvecAtEachResolution(&md, 0, &guess, nullptr));
  // errorAgainst reads the published result, so the motion of this level has to be put out first.
  ASSERT_OK(vtl_MvecDetect_outputMvec(&md));
  EXPECT_LT(md.errorAgainst(truth), 1);
}

TEST_F(Detector, ASingleLevelIsSearchedAsAWholeAndTheFirstOfEqualsWins) {
  TestDetector md(env, 100, 64, 64);  // a radius of 20
  // A shift of -20 lies right on the edge of the search, which has to be included. The shift is in
  // whole pixels, so the match is exact.
  ASSERT_OK(md.start(view(shiftBy(-20, 7), 100, 64)));
  ASSERT_OK(md.detect(view(shiftBy(0, 0), 100, 64)));
  EXPECT_EQ(md.errorAgainst(shiftBy(-20, 7)), 0);

  md.normalize = 0;  // only black has the same local contrast at the edges as inside
  const TestImage flat = TestImage(100, 64, VTL_FORMAT_UINT8).generate([](int, int) { return 0; });
  ASSERT_OK(md.detect(flat));
  // The base has to be flat as well. Then every shift fits equally well, and the first one tried,
  // (-20, -20), is kept.
  ASSERT_OK(vtl_MvecDetect_setBaseImage(&md));
  ASSERT_OK(md.detect(flat));
  EXPECT_EQ(md.errorAgainst(shiftBy(-20, -20)), 0);
}

TEST_F(Detector, BunchedFeaturesGiveOnlyAShift) {
  TestDetector md(env);
  // No spread reaches this threshold, so the features count as bunched. The turn of 0.3 degrees
  // moves the far corners by about a pixel, and an exact shift shows that it was not fitted.
  md.spreadThreshold = INT32_MAX;
  ASSERT_OK(md.start(view(similarity(0.3, 1, 11, -6))));
  ASSERT_OK(md.detect(still));
  EXPECT_EQ(md.errorAgainst(shiftBy(11, -6)), 0);
  for (const vtl_FeatPnt& point : pointsOf(md.baseLists[0])) {
    // 9 is the reach 2 + 15 / 2 of a search of radius 2 with blocks of 15. A point whose window of
    // 19 x 19 leaves the image weighs nothing.
    const bool isInside = contains(still, point.matchedX - 9, point.matchedY - 9, 19, 19);
    // A strength of 100 weighs 25, while one of 200 is capped at 32.
    EXPECT_EQ(point.weight, isInside ? std::min(point.strength / 4, 32) : 0);
  }
}

TEST_F(Detector, ASecondReferenceStandsInForAFlatBase) {
  TestDetector md(env);
  // The coarsest level has no features. A radius of 0 leaves it a single candidate, so the flat
  // base cannot lead it astray.
  md.searchRadius[3] = 0;
  ASSERT_OK(md.start(TestImage(320, 240, VTL_FORMAT_UINT8)));
  EXPECT_EQ(md.featSpread, 0);

  const vtl_Mvec6F32 refToBase = affineShift(10, 4);
  const TestImage reference = view(shiftBy(13, 2));
  ASSERT_OK(vtl_Image_copy(&md.refImages[0], &reference));
  ASSERT_OK(md.detect(still, nullptr, &refToBase));
  // From the base to the reference is (-10, -4), and from there to the input (13, 2), which makes
  // (3, -2).
  EXPECT_LT(md.errorAgainst(shiftBy(3, -2)), 0.05);
}

TEST_F(Detector, TheLastFrameCanBecomeTheBase) {
  TestDetector md(env);
  ASSERT_OK(md.start(view(shiftBy(20, 20))));
  ASSERT_OK(md.detect(view(shiftBy(5, -7))));
  ASSERT_OK(vtl_MvecDetect_setBaseImage(&md));
  ASSERT_OK(md.detect(still));
  // Against the first base the answer would have been (20, 20).
  EXPECT_LT(md.errorAgainst(shiftBy(5, -7)), 0.05);
}

TEST_F(Detector, TheSpreadOfStrongFeaturesDoesNotWrap) {
  TestDetector md(env);
  md.strengthScale = 8 * kOneQ15;
  md.pointNum[0] = 600;
  ASSERT_OK(md.start(still));
  double sum = 0;
  const auto points = pointsOf(md.baseLists[0]);
  for (const vtl_FeatPnt& a : points) {
    // Pairs are counted in both orders, and a point paired with itself adds 0. That is why the
    // mean divides by n * (n - 1).
    for (const vtl_FeatPnt& b : points) sum += a.strength * b.strength * std::pow(std::hypot(a.x - b.x, a.y - b.y), 2);
  }
  const double mean = sum / (320 * 240) / (points.size() * (points.size() - 1));
  EXPECT_NEAR(md.featSpread, mean, mean * 0.005);
}

// Blocks of 4 round to nearest, so 24 gives 2. Other sides multiply by a reciprocal that is cut to
// an integer, which can fall one short: for side 5, 250 * 2621 >> 16 is 9, not 10. The expected
// weights depend on copying this exactly.
int perPixel(int sum, int side) { return side == 4 ? (sum + 8) / 16 : sum * (65536 / (side * side)) >> 16; }

/// The least difference around a feature's own position, its distance, and its row and column.
std::array<int, 4> naiveMatch(const vtl_Image& from, const vtl_Image& into, const vtl_FeatPnt& point, int side) {
  const auto blockSum = [&](auto term) {
    int sum = 0;
    // An even side has no middle pixel: 4 covers the offsets -2 to 1, while 5 covers -2 to 2.
    for (int i = 0; i < side * side; ++i) sum += term(i % side - side / 2, i / side - side / 2);
    return sum;
  };
  const auto own = [&](int i, int j) { return plane<uint8_t>(from).at(point.x + i, point.y + j); };
  const int ownMean = perPixel(blockSum(own), side);
  std::array<int, 4> best = {INT32_MAX};
  for (int y = point.y - 2; y <= point.y + 2; ++y) {
    for (int x = point.x - 2; x <= point.x + 2; ++x) {
      const auto other = [&](int i, int j) { return plane<uint8_t>(into).at(x + i, y + j); };
      // Taking out the difference of the means lets a block match even where the frame is brighter
      // or darker as a whole.
      const int offset = ownMean - perPixel(blockSum(other), side);
      const int sum = blockSum([&](int i, int j) { return std::abs(own(i, j) - other(i, j) - offset); });
      // Arrays compare element by element, so equal sums go to the nearest position, then to the
      // upper row, then to the left column.
      best = std::min(best, {sum, std::abs(x - point.x) + std::abs(y - point.y), y, x});
    }
  }
  return best;
}

TEST_F(Detector, MatchesAndWeightsAreThoseOfANaiveSearch) {
  const TestImage base = photograph(96, 72, {}, {}, 4, 1), input = photograph(96, 72, {0.5, 0, 2}, {}, 4, 2);
  const vtl_Mvec6F32 identity = affineShift(0, 0);
  for (int side : {4, 5, 7, 15}) {
    TestDetector md(env, 96, 72, 40);
    md.blockSize = side;
    // Level 1 is the coarsest of the two. With no search there, the prediction for level 0 stays
    // the identity.
    md.searchRadius[1] = 0;
    md.minPoints = INT32_MAX;  // no fit, so every match is judged against its prediction
    ASSERT_OK(md.start(base));
    // The base doubles as the second reference, so both lists hold the same features in the same
    // order and can be compared index by index.
    ASSERT_OK(vtl_Image_copy(&md.refImages[0], &base));
    ASSERT_OK(md.detect(input, nullptr, &identity));
    EXPECT_EQ(md.errorAgainst(shiftBy(0, 0)), 0);
    ASSERT_GT(md.baseLists[0].count, 50);

    for (int i = 0; const vtl_FeatPnt& point : pointsOf(md.baseLists[0])) {
      const int reach = 2 + side / 2;
      // Where the search window does not fit in the input, the feature keeps its own position and
      // both weights are 0.
      auto expected = std::tuple(point.x, point.y, 0, 0);
      if (contains(input, point.x - reach, point.y - reach, 2 * reach + 1, 2 * reach + 1)) {
        const auto [sum, distance, y, x] = naiveMatch(md.baseImages[0], md.inputImages[0], point, side);
        const int weight = std::min(4 * point.strength / (perPixel(sum, side) + 4), 32);
        // How much a match counts by its distance from the prediction: 4 quarters at the same
        // place, 3 one pixel away, 2 diagonally, and 0 from two pixels on.
        const int quarters = std::max(4 - (x - point.x) * (x - point.x) - (y - point.y) * (y - point.y), 0);
        // With two references, the base counts half and the other one double. The order of the
        // integer divisions matters: for weight 25 and 3 quarters, 12 * 3 / 4 = 9 and 50 * 3 / 4 =
        // 37.
        expected = {x, y, weight / 2 * quarters / 4, weight * 2 * quarters / 4};
      }
      ASSERT_EQ(std::tuple(point.matchedX, point.matchedY, point.weight, md.refLists[0].points[i++].weight), expected)
          << "side " << side;
    }
  }
}

TEST_F(Detector, TinyImagesAndOddSettingsAreHarmless) {
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 9}, {25, 24}, {61, 37}}) {
    for (int radius : {-1, 1, INT32_MAX}) {
      for (int side : {6, 15}) {
        TestDetector md(env, width, height, 4);
        std::fill_n(md.searchRadius, md.levelNum, radius);
        md.blockSize = 4;
        ASSERT_OK(md.start(randomImage(width, height, VTL_FORMAT_UINT8)));
        // The features were chosen for blocks of 4 and are now matched with larger ones, which may
        // reach over the edge at places where the smaller ones fitted.
        md.blockSize = side;
        EXPECT_OK(md.detect(randomImage(width, height, VTL_FORMAT_UINT8, 0, 2)));
      }
    }
  }
}

TEST_F(Detector, FeaturesNeedABlockOfTwoPixelsOrMore) {
  const TestImage base = view(shiftBy(0, 0)), input = view(shiftBy(2, 1));
  const vtl_Mvec6F32 identity = affineShift(0, 0);
  for (int side : {INT32_MIN, -1, 0, 1, 2, 3}) {
    SCOPED_TRACE(side);
    const vtl_Status featured = side < 2 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
    // A least side of 400 exceeds the whole image, so oneLevel is left with a single level.
    TestDetector md(env), later(env), oneLevel(env, 320, 240, 400);
    md.blockSize = oneLevel.blockSize = side;
    EXPECT_EQ(md.start(base), featured);
    // The only level is searched as a whole, without features.
    EXPECT_OK(oneLevel.start(base));
    ASSERT_OK(later.start(base));
    later.blockSize = side;
    // The base already has its features, so the changed size does not matter until the reference
    // below needs some of its own.
    EXPECT_OK(later.detect(input));
    ASSERT_OK(vtl_Image_copy(&later.refImages[0], &base));
    EXPECT_EQ(later.detect(input, nullptr, &identity), featured);
  }
}

TEST_F(Detector, CallsOutOfOrderOrRangeAreRefused) {
  TestDetector md(env);
  EXPECT_EQ(vtl_MvecDetect_detectMvec(nullptr, nullptr, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MvecDetect_detectMvec(&md, nullptr, nullptr), VTL_STATUS_BAD_STATE);
  md.model = 5;
  EXPECT_EQ(vtl_MvecDetect_begin(&md), VTL_STATUS_UNSUPPORTED);
  // An unsupported model has to be refused before anything is allocated.
  EXPECT_EQ(heap.used(), 0u);

  md.model = VTL_MVEC_MODEL_AFFINE;
  ASSERT_OK(vtl_MvecDetect_begin(&md));
  // Output is allowed before the first frame and gives the identity.
  EXPECT_OK(vtl_MvecDetect_outputMvec(&md));
  EXPECT_EQ(md.errorAgainst(shiftBy(0, 0)), 0);
  EXPECT_EQ(vtl_MvecDetect_begin(&md), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MvecDetect_setBaseImage(&md), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MvecDetect_createMultiResoImages(&md, 3), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MvecDetect_createFeatPntList(&md, VTL_MVEC_SET_INPUT), VTL_STATUS_BAD_ARGUMENT);
  // Levels run from 0 to 3, so 4 is a bad argument. Level 3 exists, but without a base the state
  // is wrong.
  EXPECT_EQ(vtl_MvecDetect_detectMvecAtEachResolution(&md, 4, nullptr, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MvecDetect_detectMvecAtEachResolution(&md, 3, nullptr, nullptr), VTL_STATUS_BAD_STATE);

  ASSERT_OK(md.detect(still));
  const TestImage small(320, 200, VTL_FORMAT_UINT8);
  EXPECT_EQ(md.detect(small), VTL_STATUS_BAD_STATE);
  // The motion of the reference is given, but refImages[0] holds no image yet. Once it holds one
  // of the wrong size, the error becomes one of state.
  EXPECT_EQ(md.detect(still, nullptr, &md.result), VTL_STATUS_BAD_ARGUMENT);
  ASSERT_OK(vtl_Image_copy(&md.refImages[0], &small));
  EXPECT_EQ(md.detect(still, nullptr, &md.result), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_MvecDetect_end(&md));
  // After its end, a detector can begin again with the same settings.
  EXPECT_OK(md.start(still));
}

TEST_F(Detector, AStarvedHeapLeaksNothing) {
  const TestImage small = photograph(96, 72);
  // The detector is destroyed when run returns, so its memory has to be back by then, however far
  // it got.
  const auto run = [&] {
    TestDetector md(env, 96, 72);
    const vtl_Status status = md.start(small);
    return status == VTL_STATUS_OK ? md.detect(small) : status;
  };
  EXPECT_GT(expectCleanFailuresUntilItFits(env, run), 10);
}

TEST_F(Detector, AFailedDetectionKeepsTheLastResult) {
  TestDetector md(env);
  ASSERT_OK(md.start(view(shiftBy(9, 4))));
  ASSERT_OK(md.detect(still));
  md.spreadThreshold = INT32_MAX;
  // Level 1 lies between the coarsest and the finest, so the failure comes in the middle of a
  // detection, and nothing found by then may show in the result.
  md.searchRadius[1] = 1 << 20;
  EXPECT_EQ(md.detect(view(shiftBy(30, 0))), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_LT(md.errorAgainst(shiftBy(9, 4)), 0.05);
  EXPECT_EQ(std::memcmp(md.outMvec, &md.result, sizeof md.result), 0);
}

TEST_F(Detector, ARefusedCallLeavesTheDetectorAsItWas) {
  // The motions lie outside the record, which only points to them, so their bytes are added. The
  // record includes pointers: compare one detector with itself, not with another.
  const auto bytesOf = [](const vtl_MvecDetect& md) {
    std::vector<uint8_t> bytes(sizeof md);
    std::memcpy(bytes.data(), &md, sizeof md);
    for (const void* motion : {md.outMvec, md.curMvec}) {
      const auto* first = static_cast<const uint8_t*>(motion);
      bytes.insert(bytes.end(), first, first + sizeof(vtl_Mvec6F32));
    }
    for (int i = 0; i < md.levelNum; ++i) bytes.push_back(static_cast<uint8_t>(md.baseLists[i].count));
    return bytes;
  };
  const TestImage moved = view(shiftBy(3, -2)), small(160, 120, VTL_FORMAT_UINT8);
  const vtl_Mvec6F32 identity = affineShift(0, 0);
  const std::function<vtl_Status(TestDetector&)> refused[] = {
      [&](TestDetector& md) { return md.detect(small); },
      [&](TestDetector& md) {
        EXPECT_OK(vtl_Image_copy(&md.refImages[0], &small));
        return md.detect(moved, nullptr, &identity);
      },
      [&](TestDetector& md) { return vtl_MvecDetect_begin(&md); },
      [&](TestDetector& md) { return vtl_MvecDetect_createMultiResoImages(&md, 3); },
      [&](TestDetector& md) { return vtl_MvecDetect_createFeatPntList(&md, VTL_MVEC_SET_INPUT); },
      [&](TestDetector& md) { return vtl_MvecDetect_detectMvecAtEachResolution(&md, md.levelNum, nullptr, nullptr); },
  };
  for (int i = 0; const auto& call : refused) {
    SCOPED_TRACE(i++);
    TestDetector refusing(env), untouched(env);
    for (TestDetector* md : {&refusing, &untouched}) {
      ASSERT_OK(md->start(still));
      ASSERT_OK(md->detect(view(shiftBy(1, 1))));
    }
    const auto before = bytesOf(refusing);
    EXPECT_TRUE(VTL_FAILED(call(refusing)));
    EXPECT_EQ(bytesOf(refusing), before);
    // The bytes do not cover the images and points. A further detection on both detectors would
    // reveal a change there, because it has to give the same motion to the bit.
    for (TestDetector* md : {&refusing, &untouched}) ASSERT_OK(md->detect(moved));
    EXPECT_EQ(std::memcmp(&refusing.result, &untouched.result, sizeof refusing.result), 0);
    EXPECT_EQ(std::memcmp(refusing.curMvec, untouched.curMvec, sizeof(vtl_Mvec6F32)), 0);
  }
}

}  // namespace
}  // namespace vtl::test
