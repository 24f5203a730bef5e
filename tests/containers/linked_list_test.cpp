/*
 * Checks a linked list whose nodes sit in an array list and are joined by index, with the head and
 * tail kept in a separate allocated block. A cursor runs round in a circle with one stop between
 * the last element and the first, where next returns null. The random test follows list and cursor
 * beside a vector and a position; the others cover node reuse, elements taken from the list,
 * failing callbacks and the states after clear and recycle.
 */
#include "vantil/containers/linked_list.h"

#include "containers/tracked.h"

namespace vtl::test {
namespace {

class LinkedList : public TrackedTest {
 protected:
  LinkedList() {
    EXPECT_OK(vtl_construct_LinkedList(&list, env, sizeof(Tracked)));
    EXPECT_OK(vtl_LinkedList_init(&list));
    EXPECT_OK(vtl_LinkedList_setElementFunc(&list, this, init, destroy, copy));
    EXPECT_OK(vtl_LinkedList_first(&list, &iterator));
  }
  ~LinkedList() override { EXPECT_TRUE(!vtl_destruct_LinkedList(&list) && !list.env); }

  // The element lives only during this call, so the list has to keep a copy.
  vtl_Status add(int32_t value) {
    const Tracked element{value};
    return vtl_LinkedList_add(&list, &element);
  }

  std::vector<int32_t> values() const {
    std::vector<int32_t> found;
    vtl_LinkedListIterator walk;
    // The walk starts from the stop after the last element, which is also the stop before the
    // first, so it meets the whole list in order.
    EXPECT_OK(vtl_LinkedList_last(&list, &walk));
    while (vtl_LinkedListIterator_hasNext(&walk)) found.push_back(valueAt(vtl_LinkedListIterator_next(&walk)));
    EXPECT_EQ(std::ssize(found), list.count);
    return found;
  }

  vtl_LinkedList list;
  vtl_LinkedListIterator iterator;
};

TEST_F(LinkedList, FollowsAVectorWithACursor) {
  std::vector<int32_t> model;
  // -1 is the stop between the last element and the first.
  int32_t position = -1;
  runSequence([&](bool growing) {
    for (int steps = below(4); steps > 0; --steps) {
      // With three elements, position 2 is followed by -1 and then by 0.
      position = position + 1 < std::ssize(model) ? position + 1 : -1;
      const void* element = vtl_LinkedListIterator_next(&iterator);
      ASSERT_EQ(element ? valueAt(element) : -1, position < 0 ? -1 : model[position]);
    }
    // From the stop, the previous element is the last one, so only the first element and an empty
    // list have none.
    EXPECT_EQ(vtl_LinkedListIterator_hasPrev(&iterator), position != 0 && !model.empty());

    const Tracked element{below(1000)};
    if (growing && below(2)) {
      if (happened(add(element.value))) model.push_back(valueAt(&element));
    } else if (growing) {
      if (happened(vtl_LinkedList_insert(&list, &iterator, &element))) {
        // The new element goes before the cursor, or to the end from the stop. The position rises
        // by one because the cursor stays on its element.
        model.insert(position < 0 ? model.end() : model.begin() + position++, valueAt(&element));
      }
    } else if (position < 0) {
      EXPECT_EQ(vtl_LinkedList_erase(&list, &iterator), VTL_STATUS_BAD_STATE);
    } else if (happened(vtl_LinkedList_erase(&list, &iterator))) {
      // The cursor steps back to the element before, or to the stop if the first was erased, so
      // the next step meets the follower.
      model.erase(model.begin() + position--);
    }
    EXPECT_EQ(values(), model);
    EXPECT_EQ(live.size(), model.size());
  });
}

TEST_F(LinkedList, ReusesNodesOldestFirstAndPreparesEachOnce) {
  EXPECT_EQ(callsOf([&] { add(0); }), "ic");
  EXPECT_EQ(live.begin()->second, env);
  ASSERT_OK(add(1));
  for (int i = 0; i < 2; ++i) {
    vtl_LinkedListIterator_next(&iterator);
    ASSERT_OK(vtl_LinkedList_erase(&list, &iterator));
  }
  EXPECT_EQ(callsOf([&] { add(2), add(3); }), "icic");
  // Node 0 was freed first and is reused first; with the latest first, head would be 1 and tail 0.
  EXPECT_EQ((std::vector{list.nodes.size, list.ends->head, list.ends->tail}), (std::vector{2, 0, 1}));
}

TEST_F(LinkedList, TakesItsOwnElementsWhenTheNodesMove) {
  for (int32_t value = 10; value < 14; ++value) ASSERT_OK(add(value));
  ASSERT_EQ(list.nodes.capacity, 4);
  const void* first = vtl_LinkedListIterator_next(&iterator);
  // The four nodes are full, so the block moves while first still points into the old one.
  EXPECT_OK(vtl_LinkedList_add(&list, first));
  EXPECT_EQ(values(), (std::vector{10, 11, 12, 13, 10}));

  for (int32_t value = 14; value < 17; ++value) ASSERT_OK(add(value));
  ASSERT_EQ(list.nodes.capacity, 8);
  // A copy walks to the end, so the original stays on the first element for the insert.
  vtl_LinkedListIterator walk = iterator;
  const void* last = nullptr;
  while (vtl_LinkedListIterator_hasNext(&walk)) last = vtl_LinkedListIterator_next(&walk);
  EXPECT_OK(vtl_LinkedList_insert(&list, &iterator, last));
  EXPECT_EQ(values(), (std::vector{16, 10, 11, 12, 13, 10, 14, 15, 16}));
}

TEST_F(LinkedList, AFailedDestroyIsReportedAndTheElementIsGone) {
  for (const int32_t value : {1, 2}) ASSERT_OK(add(value));
  vtl_LinkedListIterator_next(&iterator);
  statuses['d'] = VTL_STATUS_FAILURE;
  EXPECT_EQ(vtl_LinkedList_erase(&list, &iterator), VTL_STATUS_FAILURE);
  EXPECT_EQ(values(), std::vector{2});
}

TEST_F(LinkedList, CopiesToAnArray) {
  vtl_LinkedList_setElementFunc(&list, nullptr, nullptr, nullptr, nullptr);
  // Emptiness is tested before the null argument, which gets its own status once there are
  // elements.
  EXPECT_EQ(vtl_LinkedList_toArray(&list, nullptr), VTL_STATUS_BAD_STATE);
  ASSERT_OK(add(4));
  ASSERT_OK(add(5));
  EXPECT_EQ(vtl_LinkedList_toArray(&list, nullptr), VTL_STATUS_BAD_ARGUMENT);
  Tracked out[2];
  EXPECT_OK(vtl_LinkedList_toArray(&list, out));
  EXPECT_EQ(valuesAt(out, 2), (std::vector{4, 5}));
}

TEST_F(LinkedList, ClearForgetsTheCallbacksAndRecycleTheEnds) {
  ASSERT_OK(add(1));
  // No destroy runs for the old element, so the entries in live are dropped by hand below.
  EXPECT_EQ(callsOf([&] { vtl_LinkedList_clear(&list), add(2); }), "");
  live.clear();
  EXPECT_EQ(values(), std::vector{2});

  EXPECT_OK(vtl_LinkedList_recycle(&list));
  EXPECT_EQ(heap.used(), 0u);
  EXPECT_TRUE(values().empty());
  EXPECT_FALSE(vtl_LinkedListIterator_hasPrev(&iterator));
  // Recycling freed the block with the ends, and adding needs a new init.
  EXPECT_EQ(add(3), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_LinkedList_first(&list, nullptr), VTL_STATUS_BAD_ARGUMENT);
  const Starvation starvation(env);
  EXPECT_EQ(vtl_LinkedList_init(&list), VTL_STATUS_OUT_OF_MEMORY);
}

TEST_F(LinkedList, RefusesANodeSizeThatWouldWrap) {
  vtl_destruct_LinkedList(&list);
  // The size is 2^32 - 8, so a node with eight or more bytes of links no longer fits in 32 bits.
  // Init does not notice, but the first add does.
  vtl_construct_LinkedList(&list, env, UINT32_MAX - 7);
  ASSERT_OK(vtl_LinkedList_init(&list));
  EXPECT_EQ(add(1), VTL_STATUS_OUT_OF_MEMORY);
}

}  // namespace
}  // namespace vtl::test
