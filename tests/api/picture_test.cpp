// What whole bursts look like.
#include <cmath>

#include "api/stabilizer.h"
#include "support/log_capture.h"

namespace vtl::test {
namespace {

using Statuses = std::vector<uint32_t>;

/// Starts with the sharpening off and the first frame as the base.
void startPlain(Stabilizer& stabilizer) {
  ASSERT_OK(vantil_ImageStabilizer4_setSharpnessEnhanceLevel(stabilizer, 0));
  ASSERT_OK(vantil_ImageStabilizer4_setAutoSorting(stabilizer, 0));
  ASSERT_OK(stabilizer.start());
}

TEST(Picture, EightFramesGainEightDecibels) {
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    const vtl_ImageFormat format = mode == Mode::kBatch ? VTL_FORMAT_YVU420_SEMIPLANAR : VTL_FORMAT_YUV420_SEMIPLANAR;
    const BurstRecipe recipe = {.frames = 8, .sigma = 10, .format = format, .padding = 5};
    const auto frames = recipe.shoot();
    const TestImage clean = recipe.clean(0);
    Stabilizer stabilizer(recipe);
    startPlain(stabilizer);
    const TestImage result = stabilizer.run(frames, mode);

    EXPECT_EQ(stabilizer.statuses(), Statuses(8, 0));
    for (const int plane : {0, 1}) {
      const double gain = 20 * std::log10(rmsError(frames[0], clean, plane) / rmsError(result, clean, plane));
      EXPECT_GE(gain, 8) << "plane " << plane;
    }
  }
}

TEST(Picture, AMovingObjectLeavesNoGhost) {
  const BurstRecipe recipe = {.frames = 4};
  auto frames = recipe.shoot();
  const auto boxOf = [](int frame) { return vtl_Rect{60 + 130 * frame, 200, 180 + 130 * frame, 320}; };
  for (int i = 0; i < 4; ++i) paintBox(frames[i], boxOf(i), 250);
  Stabilizer stabilizer(recipe);
  startPlain(stabilizer);
  const TestImage result = stabilizer.run(frames);

  const auto inside = [&](int frame) { return vtl_Rect{boxOf(frame).left + 8, 208, boxOf(frame).right - 8, 312}; };
  EXPECT_EQ(stabilizer.statuses(), Statuses(4, 0));
  EXPECT_EQ(rmsError(result, frames[0], 0, inside(0)), 0) << "where the base shows it";
  EXPECT_LT(rmsError(result, recipe.clean(0), 0, inside(2)), 0.7 * recipe.sigma) << "where another frame does";
}

TEST(Picture, TheSharpestFrameIsTheBaseAndIsOverwritten) {
  const BurstRecipe recipe = {.sigma = 2, .scene = {.edge = 6}};
  auto frames = recipe.shoot();
  Scene{.edge = 2}.render(frames[1], handHeld(1), 2);
  const auto before = frames;
  Stabilizer stabilizer(recipe);
  ASSERT_OK(vantil_ImageStabilizer4_setSharpnessEnhanceLevel(stabilizer, 0));
  ASSERT_OK(stabilizer.start());
  for (const TestImage& frame : frames) ASSERT_OK(stabilizer.add(frame));
  TestImage result = recipe.blank();
  ASSERT_OK(stabilizer.getResult(result));

  EXPECT_TRUE(samePixels(frames[1], result));
  EXPECT_FALSE(samePixels(frames[1], before[1]));
  EXPECT_TRUE(samePixels(frames[0], before[0]) && samePixels(frames[2], before[2]));
}

TEST(Picture, EveryFrameLeftOutSaysWhy) {
  const BurstRecipe recipe = {.frames = 5};
  auto frames = recipe.shoot();
  paintBox(frames[2], {200, 100, 500, 340}, 255);
  paintBox(frames[3], {0, 0, 640, 480}, 90);
  Stabilizer stabilizer(recipe);
  ASSERT_OK(vantil_ImageStabilizer4_setNumberOfMergeImages(stabilizer, 4));
  ASSERT_OK(vantil_ImageStabilizer4_setAutoSorting(stabilizer, 0));
  ASSERT_OK(vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(stabilizer, 51));
  ASSERT_OK(vantil_ImageStabilizer4_setBlurConditionParams(stabilizer, 2, 0.5, 0.25));
  ASSERT_OK(stabilizer.start());

  const LogCapture log;
  stabilizer.run(frames, Mode::kBatch, VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED);
  EXPECT_EQ(stabilizer.statuses(), (Statuses{0, 0, 3, 1, 4}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"real merge num = 2, nr_level = 25, sharpness = 225\n"});
  EXPECT_EQ(log.lines("vantil_tervane_1"), (std::vector<std::string>{"691", "693", "707", "733"}));
}

TEST(Picture, FewerFramesThanAnnouncedAreMergedAsTheyAre) {
  const BurstRecipe two = {.frames = 2}, five = {.frames = 5};
  const auto frames = two.shoot();
  Stabilizer whole(two), cutShort(five);
  startPlain(whole);
  startPlain(cutShort);
  EXPECT_TRUE(samePixels(cutShort.run(frames), whole.run(frames)));
}

TEST(Picture, AutomaticScalingShowsTheMiddleInBothModes) {
  const BurstRecipe recipe = {.sigma = 2, .width = 481, .height = 643, .padding = 1};
  const auto frames = recipe.shoot();
  Stabilizer stabilizer(recipe);
  ASSERT_OK(vantil_ImageStabilizer4_setAutoScaling(stabilizer, 1));
  startPlain(stabilizer);
  const TestImage batch = stabilizer.run(frames);
  ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
  const TestImage frameByFrame = stabilizer.run(frames, Mode::kFrameByFrame);

  // The two scale at different moments, but must agree far better than either does with the uncropped base.
  EXPECT_LT(rmsError(batch, frameByFrame), rmsError(batch, frames[0]) / 2);
}

TEST(Picture, MergeThenEnhanceIsGetResult) {
  const BurstRecipe recipe;
  Stabilizer stabilizer(recipe);
  stabilizer.switchEveryStepOn();
  ASSERT_OK(stabilizer.start());
  const auto frames = recipe.shoot();
  auto first = frames, second = frames;
  TestImage output = recipe.blank();
  for (const TestImage& frame : first) ASSERT_OK(stabilizer.add(frame));
  ASSERT_OK(stabilizer.getResult(output));
  const TestImage expected = output;

  output.randomize();
  ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
  for (const TestImage& frame : second) {
    const vantil_Image tight = {frame.width, frame.height, {frame.plane0, frame.plane1}};
    ASSERT_OK(vantil_ImageStabilizer4_addImage(stabilizer, &tight));
  }
  const LogCapture log;
  ASSERT_OK(vantil_ImageStabilizer4_merge(stabilizer));
  ASSERT_OK(vantil_ImageStabilizer4_enhance(stabilizer));
  EXPECT_TRUE(samePixels(output, expected));
  EXPECT_TRUE(log.lines().at(0).starts_with("VANTIL IMAGESTAB4 DEBUGINFO NUM:3  MERGE_NUM:3  VALID_NUM:3 "));
}

uint64_t fingerprint(const vtl_Image& image) {
  uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
  for (const int index : {0, 1}) {
    const auto bytes = plane<const uint8_t>(image, index);
    for (int y = 0; y < bytes.height; ++y) {
      for (int x = 0; x < bytes.width; ++x) hash = (hash ^ bytes.at(x, y)) * 0x100000001B3;
    }
  }
  return hash;
}

// The fingerprints say nothing about whether the picture is right. They tie every processor, compiler and thread count
// to the same bytes, and must change only together with an intended change of the picture.
TEST(Picture, HasTheSameBytesEverywhere) {
  const BurstRecipe recipe = {.width = 1282, .height = 722};
  auto frames = recipe.shoot();
  paintBox(frames[1], {300, 300, 420, 380}, 240);
  for (const int threads : {1, 3, 8}) {
    Stabilizer stabilizer(recipe);
    stabilizer.switchEveryStepOn();
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, 0));
    ASSERT_OK(stabilizer.start());
    EXPECT_EQ(fingerprint(stabilizer.run(frames)), 0x8cb57fb0c924153au) << threads;
    ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    EXPECT_EQ(fingerprint(stabilizer.run(frames, Mode::kFrameByFrame)), 0xdc01c4d5a027d019u) << threads;
    ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    EXPECT_EQ(fingerprint(stabilizer.run(frames)), 0x8cb57fb0c924153au) << threads << ", again after a reset";
  }
}

}  // namespace
}  // namespace vtl::test
