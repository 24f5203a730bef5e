/*
 * Aligns a new frame jointly with several earlier ones, along a path of synthetic frames whose
 * poses are known. Each frame is added, which tracks it against the filled slots, and then solved,
 * which gives motions between any two slots. Slot 0 is the new frame, the recent slots follow, and
 * the base slots come last. The update calls decide where the new frame is kept once it has been
 * solved. Further tests hold the aligner to its stated buffer size, to equal results with and
 * without a pool, and to an unchanged state after a refused frame.
 */
#include "vantil/mvecdetect/multi_detector.h"

#include "support/burst.h"
#include "support/homography.h"
#include "support/test_heap.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 9;

using JointAlignment = HeapTest;

// Each frame moves 4.3 further in the first component, so frames that are five apart, the farthest
// that followPath compares, differ by 21.5 there.
Pose poseAt(int time) { return {4.3 * time, 9 * std::sin(time), 0.3 * time}; }

// The frames are made once, at the first call, and shared by the tests. The vector does not change
// afterwards, so the references stay valid. The time has to be from 0 to kFrames - 1.
const TestImage& frameAt(int time) {
  static const std::vector<TestImage> frames = [] {
    std::vector<TestImage> all;
    for (int i = 0; i < kFrames; ++i) all.push_back(photograph(kWidth, kHeight, poseAt(i), {.contrast = 3}));
    return all;
  }();
  return frames[time];
}

struct TestAligner : vtl_MvecDetectMulti {
  explicit TestAligner(vtl_Env* env) { vtl_construct_MvecDetectMulti(this, env); }
  // A test that leaves early through an ASSERT still gives its memory back here. The heap or pool
  // that an aligner uses must therefore be declared before it.
  ~TestAligner() { EXPECT_OK(vtl_destruct_MvecDetectMulti(this)); }
  TestAligner(const TestAligner&) = delete;

  vtl_Status init(int slots) { return vtl_MvecDetectMulti_init(this, kWidth, kHeight, slots); }

  // Tracks and solves in one go. Tests that want to see the failure code of the tracking alone
  // call addImage themselves.
  vtl_Status add(const vtl_Image& frame) {
    const vtl_Status status = vtl_MvecDetectMulti_addImage(this, &frame);
    return status == VTL_STATUS_OK ? vtl_MvecDetectMulti_solve(this) : status;
  }

  vtl_Mvec8Real motion(int to, int from) const {
    vtl_Mvec8Real out = {};
    EXPECT_OK(vtl_MvecDetectMulti_outputMvecReal(this, &out, to, from));
    return out;
  }

  uint32_t failure() const {
    // Starts with all bits set, so a call that wrote nothing would not look like success.
    uint32_t code = ~0u;
    EXPECT_OK(vtl_MvecDetectMulti_getFailureCode(this, &code));
    return code;
  }
};

/// How far from the truth a motion between two frames puts points around the middle, in pixels.
double errorBetween(const vtl_Mvec8Real& motion, int toTime, int fromTime) {
  // Finds a spot of the scene in the frame that the motion starts from and maps it on. The truth
  // looks up the same spot directly in the other frame.
  const auto moved = [&](double x, double y) {
    const auto [u, v] = poseAt(fromTime).find(x, y, kWidth, kHeight);
    return mapped(motion, {u, v});
  };
  const auto truth = [&](double x, double y) { return poseAt(toTime).find(x, y, kWidth, kHeight); };
  return worstCorner({90, 60}, {280, 200}, moved, truth);
}

/// Runs the whole path through three recent slots and two base slots, and checks every slot after every frame.
void followPath(TestAligner& mdm) {
  mdm.blockRadii[1] = 3;  // with only three levels, the default falls behind on this path
  ASSERT_OK(vtl_MvecDetectMulti_setBaseNum(&mdm, 2));
  ASSERT_OK(mdm.init(5));
  // All zero at first, because the first frame stands in for every slot that has not been filled
  // yet.
  std::array<int, 5> times = {};  // of the frames, as outputMvecReal numbers them
  for (int time = 0; time < kFrames; ++time) {
    times[0] = time;
    ASSERT_OK(mdm.add(frameAt(time)));
    EXPECT_EQ(mdm.failure(), 0u);
    EXPECT_GT(mdm.minInlierRatio, 0.4);
    for (int frame = 0; frame < 5; ++frame) {
      EXPECT_LT(errorBetween(mdm.motion(0, frame), time, times[frame]), 0.5) << "frame " << frame << " at " << time;
    }
    // A frame goes either to the base slots or to the recent ones, not to both, so frames 3 and 6
    // never become recent.
    if (time == 3 || time == 6) {
      ASSERT_OK(vtl_MvecDetectMulti_updateBaseImage(&mdm));
      // The older base moves to slot 4 and the new frame takes slot 3. After time 6 they hold
      // frames 6 and 3.
      times[4] = std::exchange(times[3], time);
    } else {
      ASSERT_OK(vtl_MvecDetectMulti_updateIntermediateImage(&mdm));
      // The recent slots shift in the same way. At time 8 the slots 1 to 4 hold the frames 7, 5, 6
      // and 3.
      times[2] = std::exchange(times[1], time);
    }
  }
}

TEST_F(JointAlignment, EveryModeFollowsAPathInsideItsBuffer) {
  for (vtl_MvecDetectMultiMode mode : {VTL_MVEC_MULTI_WEIGHTED, VTL_MVEC_MULTI_FROM_TRACKED, VTL_MVEC_MULTI_RIGID}) {
    for (vtl_Rect roi : {vtl_Rect{}, {50, 30, 318, 238}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " from column " << roi.left);
      // The heap has just the size that getBufferSize promises, so an aligner that needed more
      // would fail somewhere on the path. It is declared first in order to outlive the aligner.
      TestHeap buffer(vtl_MvecDetectMulti_getBufferSize(kWidth, kHeight, 5));
      TestAligner mdm(buffer.env());
      // The mode and the region go in before followPath, which calls init.
      mdm.mode = mode;
      mdm.roi = roi;
      followPath(mdm);
    }
  }
}

TEST_F(JointAlignment, TheBufferHoldsTrackersOfFullSize) {
  for (const auto& [width, height, slots] : {std::array{641, 481, 2}, {65, 49, 12}}) {  // odd sizes are not halved
    TestHeap buffer(vtl_MvecDetectMulti_getBufferSize(width, height, slots));
    TestAligner mdm(buffer.env());
    ASSERT_OK(vtl_MvecDetectMulti_init(&mdm, width, height, slots));
    // At a ratio of 1 the trackers work on the full frame, which is the case that needs the most
    // memory.
    EXPECT_EQ(mdm.trackers[0]->shrinkRatio, 1);
    EXPECT_OK(mdm.add(randomImage(width, height, VTL_FORMAT_UINT8)));
  }
  TestAligner whole(env);
  // With the whole frame as the target area, this even size is not halved either.
  whole.targetArea = kWidth * kHeight;
  ASSERT_OK(whole.init(2));
  EXPECT_EQ(whole.trackers[1]->shrinkRatio, 1);

  // 40000 * 30000 * 6 is 7.2e9 pixels, more than 32 bits can count. The size must not wrap to a
  // small number, and the same value answers for a bad number of slots.
  EXPECT_EQ(vtl_MvecDetectMulti_getBufferSize(40000, 30000, 6), UINT32_MAX);
  EXPECT_EQ(vtl_MvecDetectMulti_getBufferSize(640, 480, -1), UINT32_MAX);
}

TEST_F(JointAlignment, APoolChangesNothing) {
  TestPool pool(env, 3);
  for (int slots : {2, 4}) {
    TestAligner alone(env), pooled(env);
    pooled.executor = pool.get();
    for (TestAligner* mdm : {&alone, &pooled}) {
      ASSERT_OK(mdm->init(slots));
      for (int time = 0; time < 3; ++time) {
        // The update comes before each frame, so it also has to succeed while there is none. After
        // the loop, slot 0 holds frame 2 and slot 1 holds frame 1.
        ASSERT_OK(vtl_MvecDetectMulti_updateIntermediateImage(mdm));
        ASSERT_OK(mdm->add(frameAt(time)));
      }
    }
    const vtl_Mvec8Real expected = alone.motion(1, 0), actual = pooled.motion(1, 0);
    // Equality to the bit means that the result must not depend on the order in which the workers
    // finish.
    EXPECT_EQ(std::to_array(actual.h), std::to_array(expected.h));
    EXPECT_LT(errorBetween(actual, 1, 2), 0.5);
    // Shows that the pool did reach the trackers. Otherwise the comparison above would pass
    // without testing anything.
    EXPECT_EQ(pooled.trackers[0]->executor, pool.get());
  }
}

TEST_F(JointAlignment, TheStatisticsCountEveryPointAndAFlatFrameFails) {
  TestAligner mdm(env);
  // With one base slot out of two there is a single pair of frames, which is why the ratios below
  // have to coincide.
  ASSERT_OK(vtl_MvecDetectMulti_setBaseNum(&mdm, 1));
  ASSERT_OK(mdm.init(2));
  ASSERT_OK(mdm.add(frameAt(0)));
  ASSERT_OK(mdm.add(frameAt(2)));
  const int points = mdm.trackers[0]->pointLists[0].count;
  EXPECT_EQ(mdm.inlierNum + mdm.outlierNum, points);
  EXPECT_EQ(mdm.nextBaseInlierRatio, 1.0 * mdm.inlierNum / points);
  EXPECT_EQ(mdm.minInlierRatio, mdm.nextBaseInlierRatio);
  EXPECT_EQ(mdm.meanStrength, mdm.trackers[0]->levelStats[0].meanStrength);

  const TestImage flat(kWidth, kHeight, VTL_FORMAT_UINT8);
  ASSERT_OK(vtl_MvecDetectMulti_addImage(&mdm, &flat));
  // The frame has not been solved yet, so the code still holds the flags of the tracking. The
  // solve below replaces them with its own.
  EXPECT_TRUE(mdm.failure() & VTL_TRACKING_FEW_POINTS);
  // No points leave this ratio undefined, and NaN equals nothing, not even itself. The minimum
  // passes over it and stays at 1.
  EXPECT_TRUE(std::isnan(mdm.nextBaseInlierRatio));
  EXPECT_EQ(mdm.minInlierRatio, 1);
  ASSERT_OK(vtl_MvecDetectMulti_solve(&mdm));
  EXPECT_EQ(mdm.failure(), VTL_MILSM_FACTORISATION_FAILED);
  // After a failed solve the motion is exactly the identity, not that of the frame before.
  EXPECT_EQ(errorBetween(mdm.motion(0, 1), 0, 0), 0);
}

TEST_F(JointAlignment, BaseSlotsCanWeighNothing) {
  for (vtl_MvecDetectMultiMode mode : {VTL_MVEC_MULTI_WEIGHTED, VTL_MVEC_MULTI_FROM_TRACKED}) {
    TestAligner mdm(env);
    mdm.mode = mode;
    mdm.baseWeight = 0;
    ASSERT_OK(vtl_MvecDetectMulti_setBaseNum(&mdm, 1));
    ASSERT_OK(mdm.init(2));
    ASSERT_OK(mdm.add(frameAt(0)));
    // The only other slot is a base. Without its weight the first mode has nothing left to solve
    // from, whereas the second still succeeds.
    EXPECT_EQ(mdm.failure() != 0, mode == VTL_MVEC_MULTI_WEIGHTED);
  }
}

TEST_F(JointAlignment, CallsOutOfOrderOrRangeAreRefused) {
  TestAligner mdm(env);
  vtl_Mvec8Real out;
  EXPECT_EQ(mdm.add(frameAt(0)), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MvecDetectMulti_solve(&mdm), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MvecDetectMulti_outputMvecReal(&mdm, &out, 0, 0), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MvecDetectMulti_setBaseNum(&mdm, -1), VTL_STATUS_BAD_ARGUMENT);
  // One slot would hold only the new frame, with nothing to align it to.
  EXPECT_EQ(mdm.init(1), VTL_STATUS_BAD_ARGUMENT);
  mdm.mode = 3;
  EXPECT_EQ(mdm.init(2), VTL_STATUS_BAD_ARGUMENT);

  mdm.mode = VTL_MVEC_MULTI_FROM_TRACKED;
  ASSERT_OK(vtl_MvecDetectMulti_init(&mdm, 64, 48, 2));
  EXPECT_EQ(mdm.trackers[0]->levelCount, 1);
  // The aligner has no base slots yet, so there is nowhere to keep the frame.
  EXPECT_EQ(vtl_MvecDetectMulti_updateBaseImage(&mdm), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MvecDetectMulti_outputMvecReal(&mdm, &out, 0, 2), VTL_STATUS_BAD_ARGUMENT);

  ASSERT_OK(vtl_MvecDetectMulti_setBaseNum(&mdm, 3));
  // Slot 1 was valid a moment ago. Three bases do not fit into the two slots of the last init, so
  // output is refused until another init matches the new number.
  EXPECT_EQ(vtl_MvecDetectMulti_outputMvecReal(&mdm, &out, 0, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mdm.init(3), VTL_STATUS_BAD_ARGUMENT);
  // Three bases and the new frame fill the four slots. That leaves no recent slot, and the update
  // below is refused for it.
  ASSERT_OK(mdm.init(4));
  EXPECT_EQ(vtl_MvecDetectMulti_updateIntermediateImage(&mdm), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(mdm.add(frameAt(0)));
}

// The aligner's record and those of its trackers, which a refused frame leaves as they were.
std::vector<std::byte> stateOf(const vtl_MvecDetectMulti& mdm) {
  const auto bytes = [](const auto& record) {
    const auto* first = reinterpret_cast<const std::byte*>(&record);
    return std::vector(first, first + sizeof(record));
  };
  // The bytes include pointers, so a state can be compared only with an earlier one of the same
  // aligner.
  std::vector<std::byte> state = bytes(mdm);
  for (int slot = 0; slot < mdm.slotNum; ++slot) {
    const std::vector<std::byte> tracker = bytes(mdm.trackerStore[slot]);
    state.insert(state.end(), tracker.begin(), tracker.end());
  }
  return state;
}

TEST_F(JointAlignment, AFrameWithoutAPlaneIsRefusedAndChangesNothing) {
  TestImage semiplanar(kWidth, kHeight, VTL_FORMAT_YUV420_SEMIPLANAR);
  semiplanar.generate([](int x, int y) { return frameAt(1).at(x, y); }).generate([](int, int) { return 128; }, 1);
  for (const bool first : {true, false}) {
    for (const vtl_Image& whole : {vtl_Image(frameAt(1)), vtl_Image(semiplanar)}) {
      // -1 stands for the whole frame, which has to be accepted. The other rounds each take one
      // plane away.
      for (int missing = -1; missing < planeCount(whole); ++missing) {
        SCOPED_TRACE(testing::Message() << formatInfo(whole.format).name << (first ? " first" : " later")
                                        << " without plane " << missing);
        TestAligner mdm(env);
        ASSERT_OK(mdm.init(3));
        // Later, the new frame's slot holds another frame than the one that came last, so that tracking into it
        // again would change what the last frame found.
        for (const int time : first ? std::vector<int>{} : std::vector{0, 2}) {
          ASSERT_OK(mdm.add(frameAt(time)));
          ASSERT_OK(vtl_MvecDetectMulti_updateIntermediateImage(&mdm));
        }
        vtl_Image frame = whole;
        // Only the pointer in this copy of the image record is cleared. The pixels and the record
        // in the list stay as they are for the next round.
        if (missing >= 0) *std::array{&frame.plane0, &frame.plane1}[missing] = nullptr;
        const std::vector<std::byte> before = stateOf(mdm);
        const vtl_Status status = vtl_MvecDetectMulti_addImage(&mdm, &frame);
        // A whole frame changes the state, so the state would show what a refusal changed.
        EXPECT_EQ(status, missing < 0 ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(stateOf(mdm) == before, missing >= 0);
      }
    }
  }
}

TEST_F(JointAlignment, AFrameOfTheWrongSizeIsRefusedAndChangesNothing) {
  const TestImage small = photograph(100, 80, poseAt(3), {.contrast = 3});
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first" : "later");
    TestAligner refusing(env), untouched(env);
    for (TestAligner* mdm : {&refusing, &untouched}) {
      ASSERT_OK(mdm->init(3));
      // The first pass refuses the frame on a new aligner, the second on one that has already
      // tracked two frames.
      for (const int time : first ? std::vector<int>{} : std::vector{0, 2}) {
        ASSERT_OK(mdm->add(frameAt(time)));
        ASSERT_OK(vtl_MvecDetectMulti_updateIntermediateImage(mdm));
      }
    }
    const std::vector<std::byte> before = stateOf(refusing);
    EXPECT_EQ(vtl_MvecDetectMulti_addImage(&refusing, &small), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(stateOf(refusing) == before);
    // The good frame goes to both aligners, so anything that the refused one changed outside the
    // compared records would show in what they find.
    for (TestAligner* mdm : {&refusing, &untouched}) ASSERT_OK(mdm->add(frameAt(3)));
    const auto found = [](const TestAligner& mdm) {
      return std::tuple(mdm.failure(), mdm.inlierNum, mdm.outlierNum, mdm.minInlierRatio, mdm.nextBaseInlierRatio,
                        mdm.meanStrength);
    };
    // Equality also requires that neither ratio is NaN, so every slot needs a frame with enough
    // detail.
    EXPECT_EQ(found(refusing), found(untouched));
    for (int frame = 1; frame < 3; ++frame) {
      EXPECT_EQ(std::to_array(refusing.motion(0, frame).h), std::to_array(untouched.motion(0, frame).h)) << frame;
    }
  }
}

TEST_F(JointAlignment, AStarvedHeapLeaksNothing) {
  const auto run = [&] {
    // The aligner is destroyed inside run, after a failure at any depth of init or add, and its
    // destructor has to succeed in each case.
    TestAligner mdm(env);
    const vtl_Status status = mdm.init(3);
    return status == VTL_STATUS_OK ? mdm.add(frameAt(0)) : status;
  };
  EXPECT_GT(expectCleanFailuresUntilItFits(env, run), 10);
}

}  // namespace
}  // namespace vtl::test
