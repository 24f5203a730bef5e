#include "vantil/containers/array_deque.h"

#include <deque>

#include "containers/tracked.h"

namespace vtl::test {
namespace {

std::deque<int32_t> valuesOf(const vtl_ArrayDeque& deque) {
  std::deque<int32_t> values;
  for (int32_t i = deque.head; i < deque.tail; ++i)
    values.push_back(valueAt(static_cast<Tracked*>(deque.buffer) + i % deque.capacity));
  return values;
}

class ArrayDeque : public TrackedTest {
 protected:
  ArrayDeque() {
    for (vtl_ArrayDeque* each : {&deque, &other}) {
      EXPECT_OK(vtl_construct_ArrayDeque(each, env, sizeof(Tracked)));
      EXPECT_OK(vtl_ArrayDeque_setElementFunc(each, nullptr, init, destroy, copy));
    }
  }
  ~ArrayDeque() override {
    for (vtl_ArrayDeque* each : {&deque, &other}) EXPECT_TRUE(!vtl_destruct_ArrayDeque(each) && !each->env);
  }

  vtl_ArrayDeque deque, other;
};

TEST_F(ArrayDeque, FollowsAStandardDeque) {
  std::deque<int32_t> model, otherModel;
  runSequence([&](bool growing) {
    const Tracked element{below(1000)};
    const bool front = below(2);
    if (below(200) == 0) {
      EXPECT_OK((front ? vtl_ArrayDeque_init : vtl_ArrayDeque_recycle)(&deque));
      model.clear();
    } else if (below(30) == 0) {
      if (happened(vtl_ArrayDeque_copy(&other, &deque))) {
        otherModel = model;
        EXPECT_TRUE(other.head == 0 && other.capacity == deque.capacity);
      }
      EXPECT_OK(vtl_ArrayDeque_copy(&deque, &deque));
    } else if (growing) {
      if (happened((front ? vtl_ArrayDeque_addFirst : vtl_ArrayDeque_addLast)(&deque, &element))) {
        model.insert(front ? model.begin() : model.end(), valueAt(&element));
      }
    } else {
      const void* end = (front ? vtl_ArrayDeque_getFirst : vtl_ArrayDeque_getLast)(&deque);
      ASSERT_EQ(end == nullptr, model.empty());
      if (end) {
        EXPECT_EQ(valueAt(end), front ? model.front() : model.back());
        front ? model.pop_front() : model.pop_back();
      }
      EXPECT_EQ((front ? vtl_ArrayDeque_popFirst : vtl_ArrayDeque_popLast)(&deque),
                end ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE);
    }
    EXPECT_EQ(valuesOf(deque), model);
    EXPECT_EQ(valuesOf(other), otherModel);
  });
}

TEST_F(ArrayDeque, ElementsKeepTheirPositionsWhenItGrows) {
  const Tracked element{1};
  const auto shape = [&] { return std::vector{deque.head, deque.tail, deque.capacity}; };
  ASSERT_OK(vtl_ArrayDeque_addFirst(&deque, &element));
  EXPECT_EQ(shape(), (std::vector{3, 4, 4}));
  for (int i = 0; i < 3; ++i) ASSERT_OK(vtl_ArrayDeque_addLast(&deque, &element));
  EXPECT_EQ(callsOf([&] { vtl_ArrayDeque_addLast(&deque, &element); }), "iiiiccccddddic");
  EXPECT_EQ(shape(), (std::vector{3, 8, 8}));
  for (int i = 0; i < 5; ++i) ASSERT_OK(vtl_ArrayDeque_popFirst(&deque));
  EXPECT_EQ(shape(), (std::vector{0, 0, 8}));
}

TEST_F(ArrayDeque, CopiesOnlyItsOwnKind) {
  vtl_ArrayDeque_setElementFunc(&other, nullptr, init, nullptr, copy);
  EXPECT_EQ(vtl_ArrayDeque_copy(&other, &deque), VTL_STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace vtl::test
