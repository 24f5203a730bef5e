/*
 * Tests that the points of one tracker can be written to a block of bytes and carried on by
 * another. The fixture starts a dumper on a first frame and merely initializes a loader, so
 * whatever the loader knows about that frame comes from the block. Both then receive the same
 * later frames and are compared with each other or with the true pose. The other tests look at the
 * block itself: its size, damaged fields and a load that runs out of memory.
 */
#include "vantil/tracking/feature_data.h"

#include <cstring>

#include "tracking/tracker_fixture.h"

namespace vtl::test {
namespace {

using Block = std::vector<uint8_t>;

class FeatureData : public HeapTest {
 protected:
  static constexpr int kWidth = 152, kHeight = 112;  // levels of 152 x 112, 75 x 55 and 36 x 26
  // Both live on the heap of the base class, which is destroyed after them and then checks that
  // neither left a block in use.
  TestTracker dumper{env}, loader{env};

  static TestImage frameAt(Pose pose) { return photograph(kWidth, kHeight, pose, {.contrast = 3}, 2); }

  void SetUp() override {
    dumper.fullResolution = 1;
    ASSERT_OK(dumper.start(frameAt({})));
    ASSERT_OK(vtl_FeatTracker_init(&loader, kWidth, kHeight));
  }

  // Bytes that the dump does not write keep `fill`, so two dumps with different fills differ
  // there.
  Block dump(bool withImage, uint8_t fill = 0) {
    uint32_t size = 0;
    EXPECT_OK(vtl_FeatTracker_getFeatDataSize(&dumper, &size, withImage));
    Block block(size, fill);
    EXPECT_OK(vtl_FeatTracker_dumpFeatData(&dumper, block.data(), withImage));
    return block;
  }
};

TEST_F(FeatureData, ALoadedTrackerTracksIdentically) {
  // Points at full resolution have a strength of -1, which weighs -256 in a fit: a general homography then fails.
  for (int32_t fitterType : {VTL_MILSM_ROTATION, VTL_MILSM_HOMOGRAPHY}) {
    for (int32_t kind = VTL_BLOCK_ICIA7X7; kind <= VTL_BLOCK_HYBRID2; ++kind) {
      SCOPED_TRACE(testing::Message() << "fitter type " << fitterType << ", block kind " << kind);
      // Both trackers get the same settings before either one starts, so a difference in motion
      // can only come from the block.
      for (TestTracker* tracker : {&dumper, &loader}) {
        tracker->blockType = kind;
        tracker->fullResolutionFitterType = fitterType;
      }
      ASSERT_OK(dumper.start(frameAt({})));
      ASSERT_OK(vtl_FeatTracker_init(&loader, kWidth, kHeight));
      ASSERT_OK(vtl_FeatTracker_loadFeatData(&loader, dump(true).data()));
      EXPECT_EQ(loader.fullResolutionList.strength[0], -1);
      // The second frame also compares the state that each tracker has built up from the first.
      for (Pose pose : {Pose{14, -9, 0.5}, Pose{2, 3, 0}}) {
        ASSERT_OK(dumper.add(frameAt(pose)));
        ASSERT_OK(loader.add(frameAt(pose)));
        EXPECT_EQ(loader.failureCode, dumper.failureCode);
        // A failed fit is the only failure allowed, and by the line above both trackers must
        // report it alike.
        EXPECT_EQ(loader.failureCode & ~VTL_TRACKING_FIT_FAILED, 0u);
        EXPECT_LT(cornerError(loader.estimate, pose, kWidth, kHeight), 1);
        const vtl_Mvec8Real expected = dumper.motion(), actual = loader.motion();
        // Bit for bit, as a tolerance would hide a value that was rounded on its way through the
        // block.
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0);
      }
    }
  }
}

TEST_F(FeatureData, WithoutTheImageTheGlobalSearchStartsAtTheSecondFrame) {
  ASSERT_OK(vtl_FeatTracker_loadFeatData(&loader, dump(false).data()));
  // The first frame moves little, as there is no earlier image to search in. The second jumps 20
  // pixels from it and needs that search.
  for (Pose pose : {Pose{2, 1}, Pose{22, 1}}) {
    ASSERT_OK(loader.add(frameAt(pose)));
    EXPECT_LT(cornerError(loader.estimate, pose, kWidth, kHeight), 0.5);
  }
}

TEST_F(FeatureData, EveryByteOfTheBlockIsWritten) {
  dumper.fullResolution = 0;
  ASSERT_OK(dumper.start(photograph(154, 114)));  // the coarsest level has 37 x 27 pixels
  // Sets the counts by hand, with an empty level among them, to make the size predictable: 7
  // records of 140 bytes are 980, and the counts and other fields add 24.
  for (int level = 0; int count : {0, 5, 2}) dumper.pointLists[level++].count = count;
  EXPECT_EQ(dump(false).size(), 1004u);
  // The image adds 37 * 27 = 999 bytes and one more to reach a multiple of 4. That last byte has
  // to be written too, which the next line checks.
  EXPECT_EQ(dump(true).size(), 2004u);
  EXPECT_EQ(dump(true, 0), dump(true, 0xFF));

  uint32_t size;
  // The loader has been initialized but has seen no frame, so there is nothing to measure.
  EXPECT_EQ(vtl_FeatTracker_getFeatDataSize(&loader, &size, 0), VTL_STATUS_BAD_STATE);
}

TEST_F(FeatureData, ADamagedBlockIsRefusedAndLeavesNoPoints) {
  // Of the full-resolution list, whose matchers all search; and of level 0, whose first one follows gradients.
  const size_t lastRecord = dump(false).size() - 4 - 140, firstRecord = 8;
  // The damages to the half sums only hit those fields if the first record holds gradients.
  ASSERT_EQ(dumper.pointLists[0].blocks[0].subType, VTL_BLOCK_ICIA7X7);
  const struct {
    const char* what;
    size_t offset;
    int32_t value;
  } damages[] = {
      {"level count", 0, 4},
      {"negative point count", 4, -1},
      {"more points than cells", 4, 38 * 28 + 1},
      {"a hybrid in a hybrid", firstRecord, VTL_BLOCK_HYBRID},
      {"x", firstRecord + 4, kWidth},
      {"halfSxx", firstRecord + 4 + 16, -1},
      {"halfSyy", firstRecord + 4 + 20, -1},
      {"y", lastRecord + 4 + 56, -1},
      {"template mean", lastRecord + 4 + 64, 256 << 16},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    Block block = dump(false);
    // Loads the intact block first, so there are points that the refused load has to remove.
    ASSERT_OK(vtl_FeatTracker_loadFeatData(&loader, block.data()));
    std::memcpy(&block[damage.offset], &damage.value, sizeof damage.value);
    EXPECT_EQ(vtl_FeatTracker_loadFeatData(&loader, block.data()), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(loader.state, VTL_FEAT_TRACKER_INITIALIZED);
    EXPECT_EQ(loader.pointLists[0].count + loader.pointLists[2].count + loader.fullResolutionList.count, 0);
  }
}

TEST_F(FeatureData, AStarvedHeapLeavesNoPoints) {
  const Block block = dump(true);
  const Starvation starvation(env, 150'000);  // enough for the first level
  EXPECT_EQ(vtl_FeatTracker_loadFeatData(&loader, block.data()), VTL_STATUS_OUT_OF_MEMORY);
  // The points of the first level had already fitted in and must go again when a later allocation
  // fails.
  EXPECT_EQ(loader.pointLists[0].count, 0);
}

}  // namespace
}  // namespace vtl::test
