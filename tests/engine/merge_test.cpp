// The merge, on flat frames whose motions are given, so that every weight can be worked out by hand.
#include <numeric>

#include "engine/engine_fixture.h"
#include "support/log_capture.h"

namespace vtl::test {
namespace {

// Checks the engine's merge through the weights and greys it leaves at one pixel, (40, 30), which
// lies inside the flat boxes. Most tests set `params`, let `beginFlat` paint one grey per frame
// and take the burst in, then call `merge`, which lists the slots in their own order and merges
// the first `count`. `luma` then reads the target and `weight` the accumulator, where a fully
// trusted frame adds 128. Later tests leave the flat frames to check the pyramid, the zoom, and
// whole bursts that run as a batch or frame by frame.
class Merge : public EngineTest {
 protected:
  Merge() { recipe = {.width = 96, .height = 64, .format = VTL_FORMAT_YUV420_SEMIPLANAR, .padding = 3}; }

  void beginFlat(std::vector<uint8_t> greys) {
    frames.clear();
    for (const uint8_t grey : greys) paintBox(frames.emplace_back(recipe.blank()), {0, 0, 96, 64}, grey);
    begin();
    takeIn();
  }

  void merge(int count) {
    std::iota(order, order + frames.size(), 0);
    ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, count));
  }

  int luma() const { return plane<uint8_t>(*engine.target).at(40, 30); }
  int weight() const { return plane<uint16_t>(engine.accumulator).at(40, 30); }
};

TEST_F(Merge, KeepsARunningMeanInTheBaseFrame) {
  beginFlat({100, 108, 92, 112, 0});
  merge(4);
  // The mean moves from 100 to 104, 100 and 103 as the four frames arrive, so no step has to
  // round. The fifth frame, a black one, is handed in but lies past the count: it must not pull
  // the mean down, and its status is 4.
  EXPECT_EQ(frames[0].at(40, 30), 103);
  EXPECT_EQ(weight(), 4 * 128);
  EXPECT_EQ(plane<uint8_t>(engine.ratioMap[0]).at(40, 30), 85);
  EXPECT_EQ(std::vector(engine.mergeStatus, engine.mergeStatus + 5), (std::vector{0, 0, 0, 0, 4}));
}

TEST_F(Merge, TheCallerCanComposeFrameAfterFrame) {
  beginFlat({100, 110, 90});
  merge(1);
  // The fields are given by position: the frame, its ratio map, its slot, then the motion and the
  // target near the end. With a null motion the step succeeds but adds nothing, so grey and weight
  // stay those of the base.
  vtl_ImageStab4MergeRecord record = {&engine, &inputs[1], &engine.ratioMap[1], 1, 1, nullptr, engine.target};
  ASSERT_OK(vtl_ImageStab4_compose(&record));
  EXPECT_EQ(std::pair(luma(), weight()), std::pair(100, 128)) << "without a motion";

  record.motion = &engine.motion[1];
  ASSERT_OK(vtl_ImageStab4_compose(&record));
  EXPECT_EQ(std::pair(luma(), weight()), std::pair(105, 2 * 128));

  // Without a target the step still adds its 128 to the accumulator, but no pixel is blended. The
  // grey stays 105, where a blend of the 90 would have given (2 * 105 + 90) / 3 = 100.
  record = {&engine, &inputs[2], &engine.ratioMap[0], 2, 1, &engine.motion[2], nullptr};
  ASSERT_OK(vtl_ImageStab4_compose(&record));
  EXPECT_EQ(std::pair(luma(), weight()), std::pair(105, 3 * 128)) << "without a target";
  record.index = VTL_IMAGESTAB4_SLOTS;
  EXPECT_EQ(vtl_ImageStab4_compose(&record), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(Merge, WeightsFallWithTheDifferenceAndLargeGhostsAreLeftOut) {
  // By the formula in the second row, a difference of 10 becomes 8 and weighs 255 - 0.5 * 15.9375
  // * 8 = 191, for which 128 is expected, the most a frame adds here. A difference of 60 becomes
  // 52 and falls below zero, for which 0 is expected. With an `obc` of 0 the weight does not fall
  // at all, so only the large ghost check can leave the frame out.
  const struct {
    uint8_t grey;
    double obc;
    int largeGhostArea, lumaCorrection, weight, status;
  } cases[] = {
      {110, 0.5, 15, 0, 128, 0},  //
      {128, 0.5, 15, 0, 63, 0},   // a difference of 28 * 900 / 1024 = 24 weighs 255 - 0.5 * 15.9375 * 24
      {128, 0.5, 15, 1, 128, 0},  // corrected by 15 levels
      {128, 0.5, 15, 2, 128, 0}, {160, 0.5, 15, 0, 0, 0},  {160, 0.0, 15, 0, 128, 0},
      {200, 0.0, 15, 0, 0, 3},   {200, 0.0, 0, 0, 128, 0},
  };
  for (const auto& c : cases) {
    params.obc = c.obc;
    params.large_ghost_area = c.largeGhostArea;
    params.luma_correction_mode = c.lumaCorrection;
    beginFlat({100, c.grey});
    merge(2);
    SCOPED_TRACE(&c - cases);
    // `c.weight % 128` is zero for 0 and 128, which are therefore compared exactly. Only the 63
    // gets a tolerance, since one level of difference moves the weight by 0.5 * 15.9375, nearly 8.
    EXPECT_NEAR(weight(), 128 + c.weight, c.weight % 128 ? 8 : 0);  // 8: one level of difference
    // The expected grey is built from the measured weight, so the tolerance above does not leak
    // into it: a weight of 191 gives 100 + 28 * 63 / 191, about 109.
    EXPECT_NEAR(luma(), 100 + (c.grey - 100.0) * (weight() - 128) / weight(), 1);
    EXPECT_EQ(engine.mergeStatus[1], c.status);
    // A frame of weight 0 still counts as merged while its status is 0, as in the first case of
    // grey 160. Only a status other than 0 keeps it out of the count.
    EXPECT_EQ(engine.mergedCount, c.status ? 1 : 2);
    EXPECT_EQ(engine.ghost[1], c.status ? 100 : 0);
  }
}

// Memory that runs out anywhere, the luminance correction's among it, fails the merge rather than changing it.
TEST_F(Merge, AStarvedMergeFailsOrIsWhole) {
  params.luma_correction_mode = 1;
  beginFlat({100, 128});
  merge(2);
  const TestImage expected = frames[0];
  int failures = 0;
  // The loop has no bound of its own: it ends at the first budget that suffices, and every smaller
  // one must give OUT_OF_MEMORY.
  for (uint32_t bytes = 0;; bytes += 512) {
    // The frames are painted again in each round because the merge writes into the base. They are
    // taken in before the starvation starts, so that only the merge runs short.
    beginFlat({100, 128});
    std::iota(order, order + 2, 0);
    const Starvation starved(env, bytes);
    const vtl_Status status = vtl_ImageStab4_merge(&engine, inputs.data(), order, 2);
    if (status == VTL_STATUS_OK) break;
    ASSERT_EQ(status, VTL_STATUS_OUT_OF_MEMORY) << bytes << " bytes";
    ++failures;
  }
  EXPECT_TRUE(samePixels(frames[0], expected));
  // Guards the test itself: if the first budgets already sufficed, no failing allocation would
  // have been tried.
  EXPECT_GT(failures, 10);
}

TEST_F(Merge, LogsItsTracePoints) {
  params.luma_correction_mode = 2;
  beginFlat({100, 100});
  // The capture starts after the intake, so the list holds the lines of the merge alone.
  const LogCapture log;
  merge(2);
  EXPECT_EQ(log.lines("vantil_tervane_3"),
            (std::vector<std::string>{"2143", "2157", "2250", "1990", "2253", "2250", "2022", "1766", "1774", "1777",
                                      "1791", "1802", "2253"}));
}

TEST_F(Merge, ScoresWeighTheFrames) {
  params.score_weighting = 1;
  beginFlat({100, 100, 100});
  merge(3);
  EXPECT_EQ(weight(), 3 * 128) << "without any score, all weigh alike";

  beginFlat({100, 100, 100});
  // The temporary array lives until the end of this statement, which is long enough for the copy.
  // With these scores the two later frames together add 64, not the 256 of equal weights.
  std::copy_n(std::array{1000, 926, 800}.begin(), 3, engine.score);
  merge(3);
  EXPECT_NEAR(weight(), 128 + 64, 1);
  EXPECT_EQ(engine.composeCount, 2);
  EXPECT_EQ(engine.mergeStatus[2], VTL_MERGE_STATUS_MERGED);
}

TEST_F(Merge, WithAutomaticScalingLeavesTheFramesAlone) {
  params.auto_scaling = params.output_as_target = 1;
  beginFlat({100, 110});
  TestImage output = recipe.blank();
  // The output has to be named before the merge, which blends straight into it and leaves the base
  // frame at its 100.
  ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &output));
  merge(2);
  EXPECT_EQ(output.at(40, 30), 105);
  EXPECT_EQ(frames[0].at(40, 30), 100);
}

TEST_F(Merge, ThePyramidShrinksByAnyRatio) {
  begin();
  frames[0].generate([](int x, int) { return 2 * x; });
  for (const int ratio : {2, 3, 8}) {
    // All three ratios divide 96, but 64 / 3 is 21, which the mask makes 20 for the halved chroma
    // rows. The vertical ratio is then 3.2, which does not matter because the ramp changes only
    // along x.
    TestImage small(96 / ratio, 64 / ratio & ~1, recipe.format, 1);
    ASSERT_OK(vtl_ImageStab4_shrinkPyramid(&engine, &small, &frames[0]));
    // A small pixel stands for the centre of the `ratio` columns it covers: at a ratio of 2,
    // column 0 covers the values 0 and 2 and must give 1.
    EXPECT_TRUE(matches(
        small, [&](int x, int) { return 2 * ((x + 0.5) * ratio - 0.5); }, 1));
  }
}

// A base that was stretched from the crop, which an odd size makes smaller, would not meet the later frames.
TEST_F(EngineTest, MotionsWithoutAZoomStartFromTheWholeBase) {
  recipe = {.frames = 1, .width = 171, .height = 129};
  params.auto_scaling = 1;
  begin();
  ASSERT_OK(vtl_ImageStab4_setImage_s(&engine, &inputs[0], 0));
  ASSERT_OK(vtl_ImageStab4_solve_s(&engine, 0));
  ASSERT_OK(vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, 1));
  EXPECT_TRUE(samePixels(*engine.target, frames[0])) << "frame by frame";

  params.zoom_separate = 1;
  begin();
  takeIn();
  order[0] = 0;
  ASSERT_OK(vtl_ImageStab4_solve(&engine, 0));
  ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 1));
  EXPECT_TRUE(samePixels(*engine.target, frames[0])) << "with the zoom kept separate";
}

TEST_F(EngineTest, FrameByFrameScalesTheCropAlsoWhenTheOutputIsTheTarget) {
  params.auto_scaling = 1;
  std::vector<TestImage> outputs(2, recipe.blank());
  for (const int asTarget : {0, 1}) {
    params.output_as_target = asTarget;
    begin();
    ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &outputs[asTarget]));
    for (int i = 0; i < 3; ++i) {
      ASSERT_OK(vtl_ImageStab4_setImage_s(&engine, &inputs[i], i));
      ASSERT_OK(vtl_ImageStab4_solve_s(&engine, 0));
      // Each round passes all inputs and the full count of 3. Which frame is merged follows from
      // what the engine has taken in so far, so the three calls must stay interleaved in this
      // order.
      ASSERT_OK(vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, 3));
    }
    ASSERT_OK(vtl_ImageStab4_noiseReduction(&engine));
    ASSERT_OK(vtl_ImageStab4_autoscale(&engine));
    EXPECT_EQ(engine.mergedCount, 3);
  }
  EXPECT_TRUE(samePixels(outputs[1], outputs[0]));
}

// The tracker finds no motion between copies of one frame, but hands it over scaled, as every motion it gives. The
// warps must still meet every pixel exactly, or the last column takes its neighbour from the row above.
TEST(EngineIdenticalFrames, MergeIntoTheSameLuma) {
  const struct { int width, height, frames; } cases[] = {{640, 480, 3}, {643, 487, 3}, {4000, 3000, 2}};
  for (const auto& test : cases) {
    const BurstRecipe recipe = {.frames = test.frames, .sigma = 0, .width = test.width, .height = test.height};
    const TestImage frame = recipe.clean(0);
    vtl_ImageStab4Params params;
    vtl_ImageStab4Params_setDefault(&params, recipe.width, recipe.height);
    params.auto_scaling = params.auto_sorting = 0;
    // One heap of the size that the engine asks for serves both rounds, so the engine is
    // destructed at the end of each round before the next one is constructed.
    TestHeap heap(vtl_ImageStab4_getBufferSize(recipe.width, recipe.height, recipe.frames, recipe.format, &params));
    for (const bool batch : {true, false}) {
      SCOPED_TRACE(testing::Message() << recipe.width << "x" << recipe.height
                                      << (batch ? " in a batch" : " one by one"));
      // Each round needs its own copies because the merge writes into the base; `frame` stays
      // untouched for the comparison. The descriptors in `inputs` point into these copies, which
      // must outlive the engine's use of them.
      std::vector<TestImage> frames(recipe.frames, frame);
      std::vector<vtl_Image> inputs(frames.begin(), frames.end());
      vtl_ImageStab4 engine;
      vtl_construct_ImageStab4(&engine, heap.env());
      ASSERT_OK(vtl_ImageStab4_init(&engine, recipe.width, recipe.height, recipe.frames, &params));
      ASSERT_OK(vtl_ImageStab4_clean(&engine));
      if (batch) {
        int32_t order[VTL_IMAGESTAB4_SLOTS];
        std::iota(order, order + recipe.frames, 0);
        for (int i = 0; i < recipe.frames; ++i) ASSERT_OK(vtl_ImageStab4_setImage(&engine, &inputs[i], i));
        ASSERT_OK(vtl_ImageStab4_solve(&engine, 0));
        ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, recipe.frames));
      } else {
        for (int i = 0; i < recipe.frames; ++i) {
          ASSERT_OK(vtl_ImageStab4_setImage_s(&engine, &inputs[i], i));
          ASSERT_OK(vtl_ImageStab4_solve_s(&engine, 0));
          ASSERT_OK(vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, recipe.frames));
        }
      }
      EXPECT_EQ(std::vector(engine.mergeStatus, engine.mergeStatus + recipe.frames), std::vector(recipe.frames, 0));
      EXPECT_EQ(engine.mergedCount, recipe.frames);
      EXPECT_TRUE(matches(*engine.target, [&](int x, int y) { return frame.at(x, y); }));
      vtl_destruct_ImageStab4(&engine);
    }
  }
}

}  // namespace
}  // namespace vtl::test
