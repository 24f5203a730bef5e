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
  const std::pair<int32_t, int32_t> steps[] = {{0, 0}, {4, 8}, {8, 8}, {9, 16}, {4, 16}, {3, 4}, {16, 32}, {0, 4}};
  for (const auto& [size, capacity] : steps) {
    ASSERT_OK(vtl_ArrayList_resize(&list, size));
    EXPECT_EQ(list.capacity, capacity) << "at size " << size;
  }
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
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_erase(&list, 0); }), "ccd");
  EXPECT_EQ(callsOf([&] { vtl_ArrayList_resize(&list, 5); }), "iiccddiii");
}

TEST_F(ArrayList, RefusesWhatItCannotDo) {
  ASSERT_OK(vtl_ArrayList_add(&list, &one));
  EXPECT_EQ(vtl_ArrayList_resize(&list, -1), VTL_STATUS_BAD_ARGUMENT);
  for (const int32_t index : {-1, 2}) EXPECT_EQ(vtl_ArrayList_insert(&list, index, &one), VTL_STATUS_BAD_ARGUMENT);
  for (const int32_t index : {-1, 1}) EXPECT_EQ(vtl_ArrayList_erase(&list, index), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ArrayList_resize(&list, INT32_MAX), VTL_STATUS_OUT_OF_MEMORY);
  vtl_ArrayList_setElementFunc(&other, this, nullptr, nullptr, nullptr);
  EXPECT_EQ(vtl_ArrayList_copy(&list, &other), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(valuesAt(list.data, list.size), std::vector{1});

  vtl_construct_ArrayList(&other, env, (1u << 30) + 1);  // four of these wrap to 4 bytes
  EXPECT_EQ(vtl_ArrayList_resize(&other, 1), VTL_STATUS_OUT_OF_MEMORY);
}

}  // namespace
}  // namespace vtl::test
