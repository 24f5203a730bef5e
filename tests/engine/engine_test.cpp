// The engine's life cycle, its frame order and its motions.
#include <cmath>

#include "engine/engine_fixture.h"
#include "support/homography.h"

namespace vtl::test {
namespace {

using Engine = EngineTest;

// At 30 frames the merging share is 51,752,048 bytes, of which 33,750,000 are the 30 small frames
// at a sixteenth of a frame each. The whole comes to 91,068,400 bytes.
TEST(EngineBuffer, CountsTheLargerOfMergingAndFinishing) {
  const uint32_t frame = 18'000'000, area = 12'000'000;
  const auto size = [](int frames, const vtl_ImageStab4Params* params = nullptr) {
    return vtl_ImageStab4_getBufferSize(4000, 3000, frames, VTL_FORMAT_YVU420_SEMIPLANAR, params);
  };
  const uint32_t merging = 30 * (frame >> 4) + 2 * ((area >> 4) + 1024) + (frame >> 2) + 4 * 750'000 + 3 * 4000 * 750;
  EXPECT_EQ(size(30), frame + 4194304 + area + merging + 1280 * 4000 + 2048);

  vtl_ImageStab4Params inPlace;
  vtl_ImageStab4Params_setDefault(&inPlace, 4000, 3000);
  inPlace.auto_scaling = 0;
  // Only `auto_scaling` differs from the defaults, and turning it off saves exactly one full
  // frame.
  EXPECT_EQ(size(1, &inPlace), size(1) - frame);
  // This many frames would need about 2.4e15 bytes, so the 32-bit result has to stop at its
  // maximum; a wrapped sum would look like a small, plausible size.
  EXPECT_EQ(size(INT32_MAX), UINT32_MAX);
}

TEST(EngineGeometry, AnalysisSizeAndZoomedCrop) {
  // The heap is declared before the engine so that it outlives it; the engine is destructed by
  // hand at the end, while its memory source still exists.
  TestHeap heap(64 << 20);
  vtl_ImageStab4 engine;
  vtl_ImageStab4Params params;
  vtl_ImageStab4Params_setDefault(&params, 4000, 3000);
  params.zoom = 2;
  vtl_construct_ImageStab4(&engine, heap.env());
  // 32 is the largest count accepted. The two refused calls must leave the engine fit for the
  // valid `init` that follows on the same object.
  EXPECT_EQ(vtl_ImageStab4_init(&engine, 4000, 3000, 33, &params), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageStab4_init(&engine, 4000, 3000, 0, &params), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_ImageStab4_init(&engine, 4000, 3000, 32, &params));
  EXPECT_OK(vtl_ImageStab4_clean(&engine));
  // A quarter of 3000 rows is 750, but the analysis height is rounded down to 748, so it cannot be
  // derived by a plain division.
  EXPECT_EQ(std::pair(engine.analysisWidth, engine.analysisHeight), std::pair(1000, 748));
  // Zoom 2 alone would keep 1000 to 3000 by 750 to 2250; the crop is 8 pixels wider on each side.
  EXPECT_EQ(edgesOf(engine.cropRect), edgesOf({992, 742, 3008, 2258}));
  vtl_destruct_ImageStab4(&engine);
}

TEST_F(Engine, StepsRefuseWhatIsMissingOrDoesNotFit) {
  begin();
  const TestImage narrow(318, 240, recipe.format);
  vtl_Image shortPitch = inputs[0], noChroma = inputs[0];
  // One byte less than the 320 pixels of a row. Only this copy of the descriptor changes, so
  // `inputs[0]` remains valid for the slot checks below.
  shortPitch.pitch1 = 319;
  noChroma.plane1 = nullptr;
  for (const vtl_Image& frame : {vtl_Image(narrow), shortPitch, noChroma}) {
    EXPECT_EQ(vtl_ImageStab4_setImage(&engine, &frame, 0), VTL_STATUS_BAD_ARGUMENT);
  }
  for (const int slot : {-1, 32})
    EXPECT_EQ(vtl_ImageStab4_setImage(&engine, &inputs[0], slot), VTL_STATUS_BAD_ARGUMENT);
  // A refused frame must not count as taken in, or the state checks below would run on an engine
  // that seems to hold frames.
  EXPECT_EQ(engine.setCount, 0);

  // The order names a real slot, so the refusal of a merge of one frame comes from the engine's
  // state and not from its arguments.
  order[0] = 0;
  EXPECT_EQ(vtl_ImageStab4_solve(&engine, 0), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_ImageStab4_solve_s(&engine, 0), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_ImageStab4_merge(&engine, inputs.data(), order, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageStab4_merge(&engine, inputs.data(), order, 1), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_ImageStab4_noiseReduction(&engine), VTL_STATUS_BAD_STATE);
}

// The frames' padding and separate allocations show any touch outside their pixels. The tracker needs larger frames,
// so the motions are given, and the guided filter is left off: its window is wider than these frames.
TEST_F(Engine, TinyFramesAreRefusedOrMergedWithinTheirPixels) {
  // The 3x480 case shows that one short side is enough for a refusal, however long the other is.
  const struct {
    int width, height;
    bool isTaken;
  } cases[] = {{2, 2, false}, {7, 5, false}, {3, 480, false}, {16, 12, true}, {50, 38, true}};
  for (const auto& tiny : cases) {
    const int width = tiny.width, height = tiny.height;
    const bool isTaken = tiny.isTaken;
    recipe = {.width = width, .height = height, .padding = 3};
    // This overwrites the zeros the fixture gave to `auto_scaling`, `auto_sorting` and
    // `sharpness`, so these run at their defaults here.
    vtl_ImageStab4Params_setDefault(&params, width, height);
    params.c_nr_times = 2;
    params.spike_noise_level = params.chroma_curve = params.luma_correction_mode = 1;
    params.contrast = 500;
    params.saturation = 1200;
    for (const bool frameByFrame : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << (frameByFrame ? " frame by frame" : ""));
      // An output that starts otherwise must end the same, or some of it was not written.
      const auto run = [&](uint32_t seed) {
        // `begin` shoots only when `frames` is empty; without this the frames of the previous size
        // would be used again.
        frames.clear();
        begin();
        // This has to follow `begin`, which builds a new engine and would lose the flag. The same
        // goes for the output set below.
        engine.motionsDone = 1;
        TestImage output = recipe.blank();
        output.randomize(seed);
        EXPECT_OK(vtl_ImageStab4_setOutput(&engine, &output));
        // Too small a size gets through `begin`; the refusal comes here, with the first frame.
        const vtl_Status intake =
            (frameByFrame ? vtl_ImageStab4_setImage_s : vtl_ImageStab4_setImage)(&engine, &inputs[0], 0);
        EXPECT_EQ(intake, isTaken ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
        if (!isTaken) return output;
        // In this route each frame is taken in, solved and merged before the next one, with no
        // order given. Frame 0 is already in, so the loop skips its intake.
        if (frameByFrame) {
          for (int i = 0; i < 3; ++i) {
            if (i > 0) {
              EXPECT_OK(vtl_ImageStab4_setImage_s(&engine, &inputs[i], i));
            }
            EXPECT_OK(vtl_ImageStab4_solve_s(&engine, 0));
            EXPECT_OK(vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, 3));
          }
        } else {
          for (int i = 1; i < 3; ++i) EXPECT_OK(vtl_ImageStab4_setImage(&engine, &inputs[i], i));
          EXPECT_OK(vtl_ImageStab4_getRecommendedOrder(&engine, order, nullptr));
          EXPECT_OK(vtl_ImageStab4_solve(&engine, order[0]));
          EXPECT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 3));
        }
        EXPECT_OK(vtl_ImageStab4_noiseReduction(&engine));
        if (frameByFrame) {
          EXPECT_OK(vtl_ImageStab4_autoscale(&engine));
        }
        EXPECT_EQ(engine.mergedCount, 3);
        return output;
      };
      const TestImage first = run(1);
      if (isTaken) {
        EXPECT_TRUE(samePixels(run(2), first));
      }
    }
  }
}

TEST_F(Engine, IntakeKeepsTheFrameAtItsLevelOrEmptiesTheSlot) {
  const auto cell = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  params.auto_sorting = 1;
  for (const int level : {0, 1, 2, 3}) {
    params.level = level;
    begin();
    // Every block of 1 << level pixels square holds one value, so reducing the frame must give
    // back `cell` exactly: at level 2, columns 4 to 7 all become column 1. The frame is filled
    // after `begin`, and `inputs[0]` points at the same pixels.
    frames[0].generate([&](int x, int y) { return cell(x >> level, y >> level); });
    ASSERT_OK(vtl_ImageStab4_setImage(&engine, &inputs[0], 0));
    const vtl_Image& small = engine.smallFrame[0];
    EXPECT_EQ(std::pair(small.width, small.height), std::pair(320 >> level, 240 >> level));
    EXPECT_TRUE(matches(small, cell));
    EXPECT_GT(engine.score[0], 0);

    // The slot already holds a good frame. When its replacement fails, the old one must go too,
    // with its score, or later steps would use a frame the caller believes replaced.
    const Starvation starved(env);
    EXPECT_EQ(vtl_ImageStab4_setImage(&engine, &inputs[0], 0), VTL_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(small.plane0, nullptr);
    EXPECT_EQ(engine.score[0], 0);
  }
}

TEST_F(Engine, FramesRankByScoreThenByIndex) {
  recipe.frames = 5;
  begin();
  // Frames 2 and 4 have the highest scores but rank last with 0: one has a failure code, the other
  // a motion of 40 columns that covers too little. Frames 1 and 3 tie at 30 and keep index order.
  // `scores` follows the ranking, not the frame index.
  std::copy_n(std::array{10, 30, 99, 30, 50}.begin(), 5, engine.score);
  engine.failureCode[2] = 1;
  engine.motion[4] = translation(40);
  uint32_t scores[5];
  int32_t best;
  EXPECT_OK(vtl_ImageStab4_getRecommendedOrder(&engine, order, scores));
  EXPECT_OK(vtl_ImageStab4_getRecommendedID(&engine, &best));
  EXPECT_EQ(std::vector(order, order + 5), (std::vector{1, 3, 0, 2, 4}));
  EXPECT_EQ(std::vector(scores, scores + 5), (std::vector{30u, 30u, 10u, 0u, 0u}));
  EXPECT_EQ(best, 1);
}

TEST_F(Engine, AFrameMustCoverMostOfTheBase) {
  begin();
  vtl_Rect covered;
  // Out of 320 columns, a shift of 9 leaves 97 % and passes, while a shift of 20 leaves 94 % and
  // fails. The shift of 1e300 fits no integer type and must still come out as invalid.
  for (const auto& [motion, valid] :
       {std::pair(translation(0), 1), {translation(-9), 1}, {translation(20), 0}, {translation(1e300), 0}}) {
    EXPECT_EQ(vtl_ImageStab4_checkValidArea(&engine, nullptr, &motion), valid) << motion.h[2];
  }
  // A motion leads from the base into the frame: x + 4.5 leaves it at 315.5 and y - 2.5 enters it
  // at 2.5, and the edges come out as 315 and 2.
  const vtl_Mvec8Real motion = translation(4.5, -2.5);
  vtl_ImageStab4_checkValidArea(&engine, &covered, &motion);
  EXPECT_EQ(edgesOf(covered), edgesOf({0, 2, 315, 240}));

  const vtl_Mvec8Real* found;
  // A motion that covers too little is no error: the call succeeds with a null pointer and notes
  // the reason in slot 2, the last of the three frames. Only an index past the burst fails.
  engine.motion[2] = translation(20);
  EXPECT_OK(vtl_ImageStab4_getMotion(&engine, &found, -1));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(engine.mergeStatus[2], VTL_MERGE_STATUS_NO_MOTION);
  EXPECT_EQ(vtl_ImageStab4_getMotion(&engine, &found, 3), VTL_STATUS_FAILURE);
}

TEST_F(Engine, MotionsTrackedAtIntakeAreRebased) {
  recipe = {.width = 640, .height = 480};
  params.tracker_level = 1;         // the motions are measured at half size
  for (const int level : {1, 2}) {  // on the small frames or, if those are too small, on the frames themselves
    params.level = level;
    params.scale = 1 << level;
    begin();
    for (const vtl_Image& frame : inputs) ASSERT_OK(vtl_ImageStab4_addImage(&engine, &frame));
    // `addImage` takes no slot number; once the three frames are in, a fourth has no place.
    EXPECT_EQ(vtl_ImageStab4_addImage(&engine, &inputs[0]), VTL_STATUS_BAD_STATE);
    ASSERT_OK(vtl_ImageStab4_solve(&engine, 2));

    // `handHeld(i)` tells where one scene point lies in frame i. The motion of frame i must carry
    // its place in base frame 2 to that spot, in full-size pixels although the tracker measured at
    // half size.
    const auto inBase = handHeld(2).find(100, 400, 640, 480);
    for (int i = 0; i < 3; ++i) {
      const auto expected = handHeld(i).find(100, 400, 640, 480);
      double x, y;
      vtl_Mvec8Real_trans2DReal(&engine.motion[i], &x, &y, inBase[0], inBase[1]);
      EXPECT_LT(std::hypot(x - expected[0], y - expected[1]), 1.0) << "frame " << i << ", level " << level;
    }
  }
}

TEST_F(Engine, GivenMotionsAreRebasedOntoTheBase) {
  begin();
  takeIn();
  // With this flag set, `solve` keeps the motions written below and only rebases them.
  engine.motionsDone = 1;
  const vtl_Mvec8Real tilted = {{1.013, 0.021, 3.3, -0.017, 0.988, -2.7, 3e-6, -2e-6, 1}};
  const vtl_Mvec8Real skewed = {{0.995, -0.011, -4.1, 0.008, 1.006, 1.9, -1e-6, 4e-6, 1}};
  engine.motion[1] = skewed;
  engine.motion[2] = tilted;
  ASSERT_OK(vtl_ImageStab4_solve(&engine, 2));

  // The base's own motion is compared exactly, not within a tolerance: it must be the identity
  // itself, not a product that comes close to it.
  EXPECT_TRUE(std::equal(engine.motion[2].h, engine.motion[2].h + 9, kIdentity.h));
  vtl_Rect covered;
  EXPECT_EQ(vtl_ImageStab4_checkValidArea(&engine, &covered, &engine.motion[2]), 1);
  EXPECT_EQ(edgesOf(covered), edgesOf({0, 0, 320, 240}));

  // The inverse of `tilted` by its adjugate: a pixel of frame 2 goes back into frame 0, then into frame 1.
  const double* h = tilted.h;
  // The adjugate is the inverse times the determinant. That common factor cancels in the
  // perspective division, so it is not divided out here.
  const vtl_Mvec8Real back = {{h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
                               h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                               h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]}};
  for (const Point p : {Point{0, 0}, Point{319, 17}, Point{40, 239}}) {
    const Point expected = mapped(skewed, mapped(back, p)), found = mapped(engine.motion[1], p);
    EXPECT_LT(std::hypot(found.x - expected.x, found.y - expected.y), 1e-9);
    const Point first = mapped(engine.motion[0], p), inFirst = mapped(back, p);
    EXPECT_LT(std::hypot(first.x - inFirst.x, first.y - inFirst.y), 1e-9);
  }
}

TEST_F(Engine, GivenMotionsAreRebasedFrameByFrameToo) {
  begin();
  takeIn();
  engine.motionsDone = 1;
  // The count goes back to where it stands after a single frame; the motion of frame 1 must be
  // rebased all the same. Its shift (5, 1) less the base's (3, -2) is (2, 3), which takes (100,
  // 100) to (102, 103).
  engine.setCount = 1;
  engine.motion[1] = translation(5, 1);
  engine.motion[2] = translation(3, -2);
  ASSERT_OK(vtl_ImageStab4_solve_s(&engine, 2));
  const Point moved = mapped(engine.motion[1], {100, 100});
  EXPECT_LT(std::hypot(moved.x - 102, moved.y - 103), 1e-9);
}

TEST_F(Engine, AutomaticScalingZoomsOntoWhatAllFramesCover) {
  params.auto_scaling = 1;
  for (const int separate : {0, 1}) {
    params.zoom_separate = separate;
    begin();
    takeIn();
    engine.motionsDone = 1;
    engine.motion[1] = translation(8);
    engine.motion[2] = translation(0, 60);  // invalid, so it limits nothing
    ASSERT_OK(vtl_ImageStab4_solve(&engine, 0));
    // Frame 1 leaves columns 0 to 312, a zoom of 312 / 320 = 0.975. The same ratio keeps 234 rows,
    // centred from row 3, and the crop comes out one row tighter at each end. Had frame 2 counted,
    // its shift would have cost 60 rows.
    EXPECT_EQ(edgesOf(engine.cropRect), edgesOf({0, 4, 312, 236}));
    EXPECT_EQ(std::tuple(engine.zoomMotion.h[0], engine.zoomMotion.h[2], engine.zoomMotion.h[5]),
              std::tuple(0.975, 0, 4));
    // Normally the zoom is folded into each motion; with `zoom_separate` the motions stay as they
    // were and it is found in `zoomMotion` alone.
    EXPECT_DOUBLE_EQ(engine.motion[1].h[4], separate ? 1 : 0.975);
    EXPECT_DOUBLE_EQ(engine.motion[1].h[5], separate ? 0 : 4);
  }
}

// Shifts are printed in units of 1 / 32768 pixel, so 1.5 reads 49152 and -0.25 reads -8192. Frame
// 2 leads by its score, frame 0 follows by index, and a `mergeCount` of 2 leaves frame 1 out.
TEST_F(Engine, DebugText) {
  begin();
  engine.mergeCount = 2;
  engine.mergedCount = 1;
  engine.score[2] = 5;
  engine.motion[0] = translation(1.5, -0.25);
  engine.failureCode[0] = 4;
  engine.ghost[0] = 21;
  char text[VTL_IMAGESTAB4_DEBUG_TEXT_SIZE];
  EXPECT_OK(vtl_ImageStab4_getDebugInfo(&engine, text));
  EXPECT_STREQ(text,
               "VANTIL IMAGESTAB4 DEBUGINFO NUM:3  MERGE_NUM:2  VALID_NUM:1  ORDER:  2  0 "
               " | 2:  FCODE:0  DX:0  DY:0  | 0:  FCODE:4  DX:49152  DY:-8192  GHOST:21 ");
}

}  // namespace
}  // namespace vtl::test
