/*
 * Checks a ring-buffer deque against std::deque over random operations, then pins down where
 * elements sit, which callbacks run at a growth and what happens when an added element comes from
 * the deque itself. The fixture gives two deques the same element size and callbacks, because a
 * copy between them is refused otherwise. Contents are read straight from the buffer through head,
 * tail and capacity, so the tests depend on that layout as well as on the functions.
 */
#include "vantil/containers/array_deque.h"

#include <deque>

#include "containers/tracked.h"

namespace vtl::test {
namespace {

std::deque<int32_t> valuesOf(const vtl_ArrayDeque& deque) {
  std::deque<int32_t> values;
  // The tail may run past the capacity, and the remainder gives the slot: head 3, tail 7 and
  // capacity 4 visit slots 3, 0, 1, 2. An empty deque never reaches the division, even at capacity
  // 0.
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
      // The model follows only if the copy took place, so the comparison below also demands that a
      // failed copy leaves the old contents.
      if (happened(vtl_ArrayDeque_copy(&other, &deque))) {
        otherModel = model;
        // A copy is laid out afresh from slot 0, wherever the source's head was.
        EXPECT_TRUE(other.head == 0 && other.capacity == deque.capacity);
      }
      EXPECT_OK(vtl_ArrayDeque_copy(&deque, &deque));
    } else if (growing) {
      if (happened((front ? vtl_ArrayDeque_addFirst : vtl_ArrayDeque_addLast)(&deque, &element))) {
        model.insert(front ? model.begin() : model.end(), valueAt(&element));
      }
    } else {
      // The value is compared before the pop, which may destroy the element; afterwards the
      // pointer is only tested for null.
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
  // The first growth makes 4 slots, and an element added at the front goes into the last of them.
  EXPECT_EQ(shape(), (std::vector{3, 4, 4}));
  for (int i = 0; i < 3; ++i) ASSERT_OK(vtl_ArrayDeque_addLast(&deque, &element));
  EXPECT_EQ(callsOf([&] { vtl_ArrayDeque_addLast(&deque, &element); }), "iiiiccccddddic");
  // The elements in slots 0 to 2 moved to 4 to 6, behind the head that stayed at 3, and the new
  // one took slot 7.
  EXPECT_EQ(shape(), (std::vector{3, 8, 8}));
  for (int i = 0; i < 5; ++i) ASSERT_OK(vtl_ArrayDeque_popFirst(&deque));
  // Removing the last element sets head and tail back to 0 but keeps the 8 slots.
  EXPECT_EQ(shape(), (std::vector{0, 0, 8}));
}

TEST_F(ArrayDeque, TakesItsOwnElementsWhenItGrows) {
  struct Case {
    bool front;
    int32_t own;  // logical index from the head
    std::deque<int32_t> values;
  };
  const Case cases[] = {
      {false, 0, {10, 11, 12, 13, 10}},
      {false, 1, {10, 11, 12, 13, 11}},  // in slot 0, past the end of the ring
      {true, 3, {13, 10, 11, 12, 13}},
      {true, 0, {10, 10, 11, 12, 13}},
  };
  for (const bool tracked : {true, false}) {
    if (!tracked) vtl_ArrayDeque_setElementFunc(&deque, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
      // Full, with the first element in the last slot.
      for (int32_t value = 10; value < 14; ++value) {
        const Tracked element{value};
        ASSERT_OK((value == 10 ? vtl_ArrayDeque_addFirst : vtl_ArrayDeque_addLast)(&deque, &element));
      }
      ASSERT_TRUE(deque.head == 3 && deque.capacity == 4);
      // Points into the block that the coming growth replaces. For own = 1 the slot is (3 + 1) % 4
      // = 0, whose element ends up in slot 4.
      const Tracked* own = static_cast<const Tracked*>(deque.buffer) + (deque.head + c.own) % deque.capacity;
      const std::string ran =
          callsOf([&] { EXPECT_OK((c.front ? vtl_ArrayDeque_addFirst : vtl_ArrayDeque_addLast)(&deque, own)); });
      EXPECT_EQ(valuesOf(deque), c.values) << (c.front ? "first" : "last") << " from " << c.own;
      if (tracked) {
        // The same calls as for a foreign element, so no temporary copy is made.
        EXPECT_EQ(ran, "iiiiccccddddic");
      }
      vtl_ArrayDeque_clear(&deque);
    }
  }
}

TEST_F(ArrayDeque, CopiesOnlyItsOwnKind) {
  // The missing destroy callback is the sole difference, and it is enough for a refusal.
  vtl_ArrayDeque_setElementFunc(&other, nullptr, init, nullptr, copy);
  EXPECT_EQ(vtl_ArrayDeque_copy(&other, &deque), VTL_STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace vtl::test
