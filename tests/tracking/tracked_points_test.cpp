/*
 * Checks the list of points followed from one image to the next. A list is set from features and a
 * base image, updatePos or updatePos2 then looks for each point near the place a motion predicts,
 * and updateSt adds up how far the found places lie from a motion. Positions found are in Q15
 * pixels, with special values for points that are lost or outside. The fixture's second image is
 * the first moved right by one pixel, so a good match lies at x + 1.
 */
#include "vantil/tracking/tracked_points.h"

#include <functional>
#include <numeric>

#include "tracking/tracker_fixture.h"

namespace vtl::test {
namespace {

// Ties the C list to a scope, so its arrays are released when a test stops early at a failed
// assertion.
struct PointList : vtl_FeatTrackerFPList {
  explicit PointList(vtl_Env* heap) { vtl_construct_FeatTrackerFPList(this, heap); }
  ~PointList() { vtl_destruct_FeatTrackerFPList(this); }

  // The arrays belong to the list; this copies the first `count` entries, so the result stays
  // valid when the list is set or cleared later.
  std::vector<int32_t> all(const int32_t* array) const { return {array, array + count}; }
};

class TrackedPoints : public HeapTest {
 protected:
  using Values = std::vector<int32_t>;
  static constexpr int32_t kRadii[] = {2, 2};

  const TestImage base = randomImage(40, 20, VTL_FORMAT_UINT8);
  // Initialised from `base`, which therefore has to be declared before it.
  const TestImage shifted = TestImage(base).generate([&](int x, int y) { return base.clampedAt(x - 1, y); });
  const vtl_Mvec8Real identity = translation(0, 0);
  FeatureList features{env, 8};
  PointList list{env};

  void SetUp() override {
    // The strength equals x, so either one identifies the point in the checks.
    for (int x : {3, 4, 20, 36, 30}) features.add(x, 10, x);
    ASSERT_OK(vtl_FeatTrackerFPList_set(&list, &features, &base, VTL_BLOCK_BM7X7));
  }

  Values update(const vtl_Mvec8Real& motion) {
    EXPECT_OK(vtl_FeatTrackerFPList_updatePos(&list, &shifted, &motion, kRadii, nullptr));
    return list.all(list.trackedX);
  }
};

TEST_F(TrackedPoints, OnlyFeaturesWellInsideAndAcceptedAreKept) {
  // In a width of 40, the points at 3 and 36 are 3 pixels from an edge and dropped; the one at 4
  // is just far enough inside.
  EXPECT_EQ(list.all(list.baseX), (Values{4, 20, 30}));
  EXPECT_EQ(list.all(list.trackedY), Values(3, VTL_TRACK_LOST));

  const TestImage halfFlat = TestImage(base).generate([&](int x, int y) { return x < 25 ? 0 : base.at(x, y); });
  // The 7 x 7 blocks around 4 and 20 end at 7 and 23, inside the flat part, and this block type
  // drops such points. The block around 30 is all texture.
  ASSERT_OK(vtl_FeatTrackerFPList_set(&list, &features, &halfFlat, VTL_BLOCK_ICIA7X7));
  EXPECT_EQ(list.all(list.strength), Values{30});

  // After these refusals of an unknown block type the list is empty, unlike after a refused null
  // plane, which leaves the points in place.
  EXPECT_EQ(vtl_FeatTrackerFPList_set(&list, &features, &base, 5), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_FeatTrackerFPList_loadPacked(&list, 1, base.plane0, 5), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(list.count, 0);
}

TEST_F(TrackedPoints, APredictionIsUsableFromThreePixelsInside) {
  // The point at 20 is predicted at 19 and found at 21, as far away as kRadii. The one at 4 is
  // predicted at 3, where a 7 x 7 block touches the edge, and stays there.
  EXPECT_EQ(update(translation(-1, 0)), (Values{3 << 15, 21 << 15, 31 << 15}));
  // One Q15 unit further left is already outside. On the right the limit is 39 - 3 = 36, which 30
  // + 7 = 37 passes.
  EXPECT_EQ(update(translation(-1 - 1.0 / 32768, 0))[0], VTL_TRACK_OUTSIDE);
  EXPECT_EQ(update(translation(7, 0))[2], VTL_TRACK_OUTSIDE);
  EXPECT_EQ(update({}), Values(3, VTL_TRACK_OUTSIDE)) << "a motion that maps nowhere";
}

TEST_F(TrackedPoints, ATableIsAppliedBeforeMatching) {
  const TestImage negative = TestImage(base).generate([&](int x, int y) { return 255 - shifted.at(x, y); });
  std::array<int32_t, 256> table;
  // Filled from the back, so table[v] is 256 + (255 - v): 511 for 0 and 256 for 255. The low byte
  // undoes the negative.
  std::iota(table.rbegin(), table.rend(), 0x100);
  ASSERT_OK(vtl_FeatTrackerFPList_updatePos2(&list, &negative, &identity, kRadii, 0, 0, table.data()));
  // updatePos2 needs more room than updatePos: it gives up the point at 4 even when predicted at
  // 4.
  EXPECT_EQ(list.all(list.trackedX), (Values{VTL_TRACK_OUTSIDE, 21 << 15, 31 << 15}));
}

TEST_F(TrackedPoints, AnImageWithPixelsAndNoPlaneIsRefusedAndThePointsStay) {
  vtl_Image withoutPlane = shifted;
  withoutPlane.plane0 = nullptr;
  const std::array<int32_t, 256> table = {};
  const auto tracked = [&] { return std::array{list.all(list.baseX), list.all(list.trackedX), list.all(list.inlier)}; };
  const auto before = tracked();
  EXPECT_EQ(vtl_FeatTrackerFPList_set(&list, &features, &withoutPlane, VTL_BLOCK_ICIA7X7), VTL_STATUS_BAD_ARGUMENT);
  // The refused call asked for another block type, so the old one shows that not even the type was
  // stored.
  EXPECT_EQ(list.blockType, VTL_BLOCK_BM7X7);
  EXPECT_EQ(vtl_FeatTrackerFPList_updatePos(&list, &withoutPlane, &identity, kRadii, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_FeatTrackerFPList_updatePos2(&list, &withoutPlane, &identity, kRadii, 0, 0, table.data()),
            VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(tracked(), before);
}

TEST_F(TrackedPoints, ARefusedCallLeavesEveryByteOfTheList) {
  const auto bytesOf = [](const vtl_FeatTrackerFPList& points) {
    std::vector<uint8_t> bytes;
    const auto add = [&](const void* data, size_t size) {
      const auto* first = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), first, first + size);
    };
    // The struct holds the array pointers, so a reallocation shows up as a change even if the
    // contents are equal. For the same reason two lists cannot be compared this way, only one list
    // with itself.
    add(&points, sizeof points);
    for (const int32_t* array :
         {points.baseX, points.baseY, points.trackedX, points.trackedY, points.strength, points.inlier}) {
      add(array, points.count * sizeof *array);
    }
    add(points.residualStats, points.count * sizeof *points.residualStats);
    add(points.blocks, points.count * sizeof *points.blocks);
    return bytes;
  };
  vtl_Image withoutPlane = shifted;
  withoutPlane.plane0 = nullptr;
  const std::array<int32_t, 256> table = {};
  const vtl_Mvec8Real motion = translation(-1, 0);
  const std::function<vtl_Status(vtl_FeatTrackerFPList&)> refused[] = {
      [&](auto& l) { return vtl_FeatTrackerFPList_set(&l, &features, &withoutPlane, VTL_BLOCK_ICIA7X7); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updatePos(&l, &withoutPlane, &motion, kRadii, nullptr); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updatePos(&l, &shifted, nullptr, kRadii, nullptr); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updatePos(&l, &shifted, &motion, nullptr, nullptr); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updatePos2(&l, &withoutPlane, &motion, kRadii, 0, 0, table.data()); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updatePos2(&l, &shifted, &motion, kRadii, 0, 0, nullptr); },
      [&](auto& l) { return vtl_FeatTrackerFPList_updateSt(&l, nullptr); },
      [&](auto& l) {
        l.lensParam = &l;  // without its functions
        const vtl_Status status = vtl_FeatTrackerFPList_updatePos(&l, &shifted, &motion, kRadii, nullptr);
        // Reset before returning, since the byte comparison includes this pointer.
        l.lensParam = nullptr;
        return status;
      },
  };
  for (int i = 0; const auto& call : refused) {
    SCOPED_TRACE(i++);
    // `untouched` goes through the same steps without the refused call. Equal results afterwards
    // show that the refusal left nothing behind that would alter later updates.
    PointList refusing(env), untouched(env);
    for (PointList* each : {&refusing, &untouched}) {
      ASSERT_OK(vtl_FeatTrackerFPList_set(each, &features, &base, VTL_BLOCK_HYBRID2));
      ASSERT_OK(vtl_FeatTrackerFPList_updatePos(each, &shifted, &identity, kRadii, nullptr));
    }
    const auto before = bytesOf(refusing);
    EXPECT_EQ(call(refusing), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(bytesOf(refusing), before);
    for (PointList* each : {&refusing, &untouched}) {
      ASSERT_OK(vtl_FeatTrackerFPList_updatePos(each, &shifted, &motion, kRadii, nullptr));
      ASSERT_OK(vtl_FeatTrackerFPList_updateSt(each, &motion));
    }
    for (const auto member :
         {&PointList::baseX, &PointList::trackedX, &PointList::trackedY, &PointList::strength, &PointList::inlier}) {
      EXPECT_EQ(refusing.all(refusing.*member), untouched.all(untouched.*member));
    }
    EXPECT_EQ(refusing.residualStats[1].acc, untouched.residualStats[1].acc);
  }
}

TEST_F(TrackedPoints, ResidualsAddUp) {
  update(identity);
  // The third point is taken out by hand to check that updateSt skips it: its n stays 0.
  list.trackedX[2] = VTL_TRACK_LOST;
  for (int i = 0; i < 3; ++i) ASSERT_OK(vtl_FeatTrackerFPList_updateSt(&list, &identity));
  EXPECT_EQ(list.updateStCount, 3);
  // The second point is found at 21 and expected at 20, so each call adds one pixel, counted as
  // 32: 3 * 32 = 96.
  EXPECT_EQ((Values{list.residualStats[1].acc, list.residualStats[1].n, list.residualStats[2].n}), (Values{96, 3, 0}));
}

TEST_F(TrackedPoints, ACopyTakesTheKindAndMayBeEmpty) {
  PointList copy(env);
  const Values expected = update(identity);
  // Each attempt starts with a new list, so a copy that failed halfway cannot help the next one.
  expectCleanFailuresUntilItFits(env, [&] {
    PointList attempt(env);
    return vtl_FeatTrackerFPList_copy(&attempt, &list);
  });
  ASSERT_OK(vtl_FeatTrackerFPList_copy(&copy, &list));
  // Clearing the source before the copy is used shows that the copy has blocks of its own.
  ASSERT_OK(vtl_FeatTrackerFPList_clear(&list));
  ASSERT_OK(vtl_FeatTrackerFPList_updatePos(&copy, &shifted, &identity, kRadii, nullptr));
  EXPECT_EQ(copy.all(copy.trackedX), expected);

  // The copy held three points, so copying the now empty list must also remove what was there.
  ASSERT_OK(vtl_FeatTrackerFPList_copy(&copy, &list));
  EXPECT_EQ(copy.count, 0);
}

}  // namespace
}  // namespace vtl::test
