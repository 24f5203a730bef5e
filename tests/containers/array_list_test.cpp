/*
 * Checks a growable array against std::vector over random inserts, erases and copies, once with
 * plain byte copies and once through callbacks. Fixed cases then cover the capacity rule, the
 * order of the callbacks, elements taken from the list itself and refused arguments. The fixture
 * starts without callbacks, so a test that wants them calls track() before it adds elements; that
 * sets them on both lists, since a copy requires them to match.
 */
#include "vantil/containers/array_list.h"

#include "containers/tracked.h"

namespace vtl::test {
namespace {

class ArrayList : public TrackedTest {
 protected:
  ArrayList() {
    for (vtl_ArrayList* each : {&list, &other}) EXPECT_OK(vtl_construct_ArrayList(each, env, sizeof(Tracked)));
  }
  ~ArrayList() override {
    for (vtl_ArrayList* each : {&list, &other}) EXPECT_TRUE(!vtl_destruct_ArrayList(each) && isZeroed(*each));
  }

  void track() {
    for (vtl_ArrayList* each : {&list, &other}) vtl_ArrayList_setElementFunc(each, nullptr, init, destroy, copy);
  }

  void followVector() {
    std::vector<int32_t> model, otherModel;
    runSequence([&](bool growing) {
      const Tracked element{below(1000)};
      if (below(30) == 0) {
        if (happened(vtl_ArrayList_copy(&other, &list))) otherModel = model;
        EXPECT_OK(vtl_ArrayList_copy(&list, &list));
      } else if (growing) {
        // One more than the size, so that inserting at the end is drawn too; an erase needs an
        // existing index.
        const int32_t index = below(model.size() + 1);
        if (happened(vtl_ArrayList_insert(&list, index, &element)))
          model.insert(model.begin() + index, valueAt(&element));
      } else if (!model.empty()) {
        const int32_t index = below(model.size());
        EXPECT_OK(vtl_ArrayList_erase(&list, index));
        model.erase(model.begin() + index);
      }
      EXPECT_EQ(valuesAt(list.data, list.size), model);
      EXPECT_EQ(valuesAt(other.data, other.size), otherModel);
    });
  }

  vtl_ArrayList list, other;
  const Tracked one{1};
};

TEST_F(ArrayList, FollowsAVectorByByteCopies) { followVector(); }

TEST_F(ArrayList, FollowsAVectorThroughCallbacks) {
  track();
  followVector();
}

TEST_F(ArrayList, KeepsTheCapacityRule) {
  // Each step starts from the capacity the previous one left, so the order counts. A change goes
  // to a power of two above the size: 4 gives 8, 9 gives 16, 16 gives 32. Size 4 in 16 slots keeps
  // them, while 3 is under a quarter and shrinks to 4.
  const std::pair<int32_t, int32_t> steps[] = {{0, 0}, {4, 8}, {8, 8}, {9, 16}, {4, 16}, {3, 4}, {16, 32}, {0, 4}};
  for (const auto& [size, capacity] : steps) {
    ASSERT_OK(vtl_ArrayList_resize(&list, size));
    EXPECT_EQ(list.capacity, capacity) << "at size " << size;
  }
  // Unlike resizing to 0, which kept 4 slots, these three give the block back.
  for (const auto empty : {vtl_ArrayList_clear, vtl_ArrayList_init, vtl_ArrayList_recycle}) {
    for (int i = 0; i < 4; ++i) ASSERT_OK(vtl_ArrayList_add(&list, &one));
    EXPECT_EQ(list.capacity, 4);
    EXPECT_OK(empty(&list));
    EXPECT_TRUE(heap.used() == 0 && list.size == 0 && list.capacity == 0);
  }
}

TEST_F(ArrayList, CallsBackInOrder) {
  track();
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_resize(&list, 2); }), "ii");
  EXPECT_EQ(live.at(list.data), env);
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_add(&list, &one); }), "ic");
  // Two copies move the later elements down a slot, then the vacated last one is destroyed.
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_erase(&list, 0); }), "ccd");
  // Five do not fit in 4 slots: the two elements are prepared, copied and destroyed in the move,
  // then three new ones are prepared.
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_resize(&list, 5); }), "iiccddiii");
}

// An element handed back from the list itself may move with the block, or one slot up, before it is read.
TEST_F(ArrayList, TakesItsOwnElements) {
  struct Case {
    int32_t size;  // of 10, 11, 12, ... in 4 slots
    // Equal to size for an add.
    int32_t index;
    // Slot of the source element before the call.
    int32_t own;
    std::vector<int32_t> values;
    std::string calls;
  };
  // A growth costs "iiiiccccdddd". After it come one init for the new last slot, size - index
  // copies to shift up and one copy for the element: size 4 and index 2 give "iccc". In the case
  // {3, 1, 1} the source itself shifts from slot 1 to slot 2 before it is read.
  const Case cases[] = {
      {4, 4, 0, {10, 11, 12, 13, 10}, "iiiiccccddddic"},  // add at a growth
      {4, 4, 3, {10, 11, 12, 13, 13}, "iiiiccccddddic"},
      {4, 0, 2, {12, 10, 11, 12, 13}, "iiiiccccddddiccccc"},
      {4, 2, 2, {10, 11, 12, 12, 13}, "iiiiccccddddiccc"},
      {3, 0, 2, {12, 10, 11, 12}, "icccc"},  // no growth
      {3, 1, 1, {10, 11, 11, 12}, "iccc"},
      {3, 2, 0, {10, 11, 10, 12}, "icc"},
  };
  // Byte copies go first, because the callbacks stay set once track() has run.
  for (const bool tracked : {false, true}) {
    if (tracked) track();
    for (const Case& c : cases) {
      for (int32_t i = 0; i < c.size; ++i) {
        const Tracked element{10 + i};
        ASSERT_OK(vtl_ArrayList_add(&list, &element));
      }
      ASSERT_EQ(list.capacity, 4);
      const Tracked* own = static_cast<const Tracked*>(list.data) + c.own;
      const std::string ran = callsOf([&] {
        EXPECT_OK(c.index == c.size ? vtl_ArrayList_add(&list, own) : vtl_ArrayList_insert(&list, c.index, own));
      });
      EXPECT_EQ(valuesAt(list.data, list.size), c.values) << "inserted at " << c.index << " from " << c.own;
      if (tracked) {
        EXPECT_EQ(ran, c.calls);
      }
      // Frees the block, so the next case starts from 4 slots again.
      vtl_ArrayList_clear(&list);
    }
  }
}

TEST_F(ArrayList, RefusesWhatItCannotDo) {
  ASSERT_OK(vtl_ArrayList_add(&list, &one));
  EXPECT_EQ(vtl_ArrayList_resize(&list, -1), VTL_STATUS_BAD_ARGUMENT);
  for (const int32_t index : {-1, 2}) EXPECT_EQ(vtl_ArrayList_insert(&list, index, &one), VTL_STATUS_BAD_ARGUMENT);
  for (const int32_t index : {-1, 1}) EXPECT_EQ(vtl_ArrayList_erase(&list, index), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ArrayList_resize(&list, INT32_MAX), VTL_STATUS_OUT_OF_MEMORY);
  // The lists differ in the second argument alone, so a copy compares that too.
  vtl_ArrayList_setElementFunc(&other, this, nullptr, nullptr, nullptr);
  EXPECT_EQ(vtl_ArrayList_copy(&list, &other), VTL_STATUS_BAD_ARGUMENT);
  // None of the refused calls changed the list.
  EXPECT_EQ(valuesAt(list.data, list.size), std::vector{1});

  // The list holds no block yet, so constructing it again loses nothing. Resizing to 1 asks for
  // four slots.
  vtl_construct_ArrayList(&other, env, (1u << 30) + 1);  // four of these wrap to 4 bytes
  EXPECT_EQ(vtl_ArrayList_resize(&other, 1), VTL_STATUS_OUT_OF_MEMORY);
}

}  // namespace
}  // namespace vtl::test
