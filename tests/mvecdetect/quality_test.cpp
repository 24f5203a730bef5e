/*
 * Checks how a detector measures the match between its two images: their difference through the
 * current motion, the sum over matched features and the stripes in the base. Tests of the pixel
 * measures copy known images straight into the detector, so the motion is theirs to choose and
 * results can be worked out by hand. The feature sums need real detections. Where there is no pair
 * to compare, the sums give 65535, the difference gives 0 and calcYDiff refuses.
 */
#include "vantil/mvecdetect/quality.h"

#include <utility>

#include "mvecdetect/detector_fixture.h"

namespace vtl::test {
namespace {

using Quality = HeapTest;

/// A detector that holds two images as they are, and the identity.
struct HeldPair : TestDetector {
  HeldPair(vtl_Env* env, const vtl_Image& base, const vtl_Image& input,
           vtl_MvecDetectModel kind = VTL_MVEC_MODEL_AFFINE)
      : TestDetector(env, base.width, base.height) {
    // The model is set before begin, so begin already sees it. The checks are EXPECT because a
    // fatal ASSERT cannot be used in a constructor.
    model = kind;
    EXPECT_OK(vtl_MvecDetect_begin(this));
    EXPECT_OK(vtl_Image_copy(&baseImages[0], &base));
    EXPECT_OK(vtl_Image_copy(&inputImages[0], &input));
  }
};

std::array<int, 3> lumaDifference(const vtl_MvecDetect& md) {
  // Starting at -1 exposes a field that the call leaves unwritten, since no expected result is
  // negative.
  vtl_MvecDetectYDiff out = {-1, -1, -1};
  EXPECT_OK(vtl_MvecDetect_calcYDiff(&md, &out));
  return {out.mean, out.worstBlock, out.reserved};
}

TEST_F(Quality, NothingIsMeasuredWithoutTheImages) {
  TestDetector md(env);
  const vtl_Rect all = {0, 0, 320, 240};
  const auto expectNoComparison = [&] {
    vtl_MvecDetectYDiff out = {1, 1, 1};
    EXPECT_EQ(vtl_MvecDetect_calcYDiff(&md, &out), VTL_STATUS_BAD_STATE);
    // The OR is 0 only if all three fields are, so a refused call must still clear the 1s.
    EXPECT_EQ(out.mean | out.worstBlock | out.reserved, 0);
    EXPECT_EQ(vtl_MvecDetect_calcFeatSum(&md), 65535u);
    EXPECT_EQ(vtl_MvecDetect_calcDiff(&md, &all), 0u);
  };
  expectNoComparison();
  EXPECT_EQ(vtl_MvecDetect_calcFeatRelSum(&md), 65535u);
  EXPECT_EQ(vtl_MvecDetect_calcHighFreq(&md), 0u);
  ASSERT_OK(vtl_MvecDetect_begin(&md));
  EXPECT_EQ(vtl_MvecDetect_calcHighFreq(&md), 0u);
  // One detected image has nothing to be compared with, so the results stay those of an empty
  // detector.
  ASSERT_OK(md.detect(photograph(320, 240)));
  expectNoComparison();
}

TEST_F(Quality, AnImageWithoutItsPlaneIsNotRead) {
  for (const bool ofBase : {false, true}) {
    SCOPED_TRACE(ofBase ? "base" : "input");
    HeldPair md(env, view(shiftBy(5, -3), 64, 48), view(shiftBy(0, 0), 64, 48));
    vtl_Image& image = ofBase ? md.baseImages[0] : md.inputImages[0];
    uint8_t* const pixels = std::exchange(image.plane0, nullptr);
    const vtl_Rect everywhere = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(vtl_MvecDetect_calcDiff(&md, &everywhere), 0u);
    vtl_MvecDetectYDiff out = {1, 1, 1};
    EXPECT_EQ(vtl_MvecDetect_calcYDiff(&md, &out), VTL_STATUS_BAD_STATE);
    EXPECT_EQ(vtl_MvecDetect_detectMvecAtEachResolution(&md, 0, nullptr, nullptr), VTL_STATUS_BAD_STATE);
    // Only a missing base gives 0 here: this measure does not need the input's plane.
    EXPECT_EQ(vtl_MvecDetect_calcHighFreq(&md) == 0, ofBase);
    // The pointer goes back before md is destroyed at the end of the pass.
    image.plane0 = pixels;
  }
}

TEST_F(Quality, AlignedImagesDoNotDiffer) {
  for (vtl_MvecDetectModel model : {VTL_MVEC_MODEL_AFFINE, VTL_MVEC_MODEL_ROLLING_SHUTTER}) {
    const HeldPair md(env, view(shiftBy(5, -3), 64, 48), view(shiftBy(0, 0), 64, 48), model);
    const vtl_Rect everywhere = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_GT(vtl_MvecDetect_calcDiff(&md, &everywhere), 20u);
    EXPECT_GT(lumaDifference(md)[0], 256);

    // Only the motion changes, not the pixels, so the zeros below show that both measures compare
    // through curMvec.
    md.mvecOps.shift(md.curMvec, 5, -3);
    EXPECT_EQ(vtl_MvecDetect_calcDiff(&md, &everywhere), 0u);
    EXPECT_EQ(lumaDifference(md), (std::array{0, 0, 0}));
  }
}

TEST_F(Quality, APatchThatDiffersIsFoundAndMeasured) {
  const auto withPatch = [](int value) {
    return TestImage(53, 41, VTL_FORMAT_UINT8).generate([=](int x, int y) {
      return x / 12 == 1 && y / 12 == 2 ? value : 9;
    });
  };
  HeldPair md(env, withPatch(9), withPatch(49));
  // 36 of the 26 x 20 cells have 20.
  EXPECT_EQ(lumaDifference(md), (std::array{36 * 20 / 26 * 256 / 20, 20 * 256, 0}));

  const auto worstIn = [&](vtl_Rect rect) { return vtl_MvecDetect_calcDiff(&md, &rect); };
  EXPECT_EQ(worstIn({0, 0, 53, 41}), 40u);
  // The patch starts at column 12, so a right edge of 13 takes in one column of it and an edge of
  // 12 none.
  EXPECT_EQ(worstIn({0, 0, 13, 41}), 20u);
  EXPECT_EQ(worstIn({-1, 0, 13, 41}), 10u);
  EXPECT_EQ(worstIn({0, 0, 12, 41}), 0u);
  md.strengthScale = kOneQ15 / 4;
  EXPECT_EQ(worstIn({0, 0, 53, 41}), 10u);

  // A width of 1 holds no whole cell (1 / 2 = 0), which must give zeros and not a division by the
  // count.
  const TestImage line = randomImage(1, 9, VTL_FORMAT_UINT8);
  EXPECT_EQ(lumaDifference(HeldPair(env, line, line)), (std::array{0, 0, 0}));
}

TEST_F(Quality, StripesFavourADirection) {
  const auto highFreqOf = [&](int side, auto pixel) {
    const TestImage image = TestImage(side, side, VTL_FORMAT_UINT8).generate(pixel);
    const HeldPair md(env, image, image);
    return vtl_MvecDetect_calcHighFreq(&md);
  };
  // At a side of 35 there are 11 x 11 samples, 3 pixels apart, each of which sees one line of 10 through its middle.
  const auto flat = [](int, int) { return 7; };
  EXPECT_EQ(highFreqOf(35, flat), 121u * 256 / 122);
  EXPECT_EQ(highFreqOf(3, flat), 0u);
  // This is 121 * 128 = 15488, against 253 for the flat image, and all four stripe directions must
  // reach it.
  const uint32_t striped = 121 * 61 * 256 / 122;
  EXPECT_EQ(highFreqOf(35, [](int x, int) { return x % 3 == 2 ? 10 : 0; }), striped);
  EXPECT_EQ(highFreqOf(35, [](int, int y) { return y % 3 == 2 ? 10 : 0; }), striped);
  EXPECT_EQ(highFreqOf(35, [](int x, int y) { return (x - y) % 3 == 0 ? 10 : 0; }), striped);
  EXPECT_EQ(highFreqOf(35, [](int x, int y) { return (x + y) % 3 == 1 ? 10 : 0; }), striped);
}

TEST_F(Quality, MatchesWeighLittleInAnotherScene) {
  TestDetector md(env);
  ASSERT_OK(md.start(photograph(320, 240)));
  ASSERT_OK(md.detect(photograph(320, 240, {4, 2})));
  EXPECT_EQ(vtl_MvecDetect_calcFeatSum(&md), static_cast<uint32_t>(md.featSpread));
  // Read before the next detect, which replaces the matches that this sum is taken from.
  const uint32_t sameScene = vtl_MvecDetect_calcFeatRelSum(&md);
  ASSERT_OK(md.detect(photograph(320, 240, {}, {.seed = 2})));
  EXPECT_GT(sameScene, 10 * vtl_MvecDetect_calcFeatRelSum(&md));
}

}  // namespace
}  // namespace vtl::test
