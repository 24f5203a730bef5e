/*
 * Checks two binary heaps that give out the greatest value first: one for elements of a chosen
 * size with optional callbacks and comparison, and one for plain int32_t values. Each runs random
 * operations beside a standard container. For the first, the tests also fix the order of equal
 * elements and add elements taken from the heap itself; for the second, they check the heap
 * property directly on its array and the steps in which it grows.
 */
#include "vantil/containers/priority_queue.h"

#include <algorithm>
#include <queue>
#include <set>

#include "containers/tracked.h"
#include "vantil/containers/priority_queue_int32.h"

namespace vtl::test {
namespace {

class PriorityQueue : public TrackedTest {
 protected:
  PriorityQueue() { EXPECT_OK(vtl_construct_PriorityQueue(&queue, env, sizeof(Tracked))); }
  ~PriorityQueue() override { EXPECT_TRUE(!vtl_destruct_PriorityQueue(&queue) && isZeroed(queue.heap)); }

  vtl_PriorityQueue queue;
};

TEST_F(PriorityQueue, FollowsAStandardQueue) {
  // The comparison turns the default order round, so the model gives the smallest value first.
  vtl_PriorityQueue_setElementFunc(&queue, nullptr, init, destroy, copy, descending);
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> model;
  runSequence([&](bool growing) {
    const Tracked element{below(100)};
    if (growing) {
      if (happened(vtl_PriorityQueue_add(&queue, &element))) model.push(valueAt(&element));
    } else if (model.empty()) {
      EXPECT_EQ(vtl_PriorityQueue_pop(&queue), VTL_STATUS_BAD_STATE);
      // Both calls must keep the callbacks and the comparison, since later steps expect the same
      // order.
      EXPECT_OK((below(2) ? vtl_PriorityQueue_init : vtl_PriorityQueue_recycle)(&queue));
    } else {
      EXPECT_EQ(valueAt(vtl_PriorityQueue_front(&queue)), model.top());
      EXPECT_OK(vtl_PriorityQueue_pop(&queue));
      model.pop();
    }
    EXPECT_EQ(queue.heap.size, static_cast<int32_t>(model.size()));
  });
  EXPECT_OK(vtl_PriorityQueue_clear(&queue));
  EXPECT_EQ(vtl_PriorityQueue_front(&queue), nullptr);
}

TEST_F(PriorityQueue, OrdersBySignedValueAndKeepsItsTieRules) {
  // Fills the queue, empties it and returns the fillers in the order of removal, which tells equal
  // values apart.
  const auto drained = [&](std::vector<Tracked> elements) {
    for (const Tracked& element : elements) vtl_PriorityQueue_add(&queue, &element);
    std::string labels;
    for (; queue.heap.size > 0; vtl_PriorityQueue_pop(&queue)) {
      labels += static_cast<const Tracked*>(vtl_PriorityQueue_front(&queue))->filler;
    }
    return labels;
  };
  // Compared as unsigned numbers, -1 would come first and the result would be "cdab".
  EXPECT_EQ(drained({{-1, 'c'}, {INT32_MIN, 'd'}, {INT32_MAX, 'a'}, {0, 'b'}}), "abcd");
  // Once a is gone, c moves from the end to the top and does not sink below its equal b.
  EXPECT_EQ(drained({{5, 'a'}, {5, 'b'}, {5, 'c'}}), "acb");             // the last one stays above its equal
  // Once a is gone, z goes to the top and must sink; l and r are equal, and r takes its place.
  EXPECT_EQ(drained({{9, 'a'}, {5, 'l'}, {5, 'r'}, {1, 'z'}}), "arlz");  // of equal children the right one rises
}

TEST_F(PriorityQueue, TakesItsOwnElementsWhenItGrows) {
  for (const bool tracked : {true, false}) {
    vtl_PriorityQueue_setElementFunc(&queue, nullptr, tracked ? init : nullptr, tracked ? destroy : nullptr,
                                     tracked ? copy : nullptr, nullptr);
    for (int32_t own = 0; own < 4; ++own) {
      std::vector<int32_t> model;
      // Each value exceeds those before it and climbs to the top, which leaves 13, 12, 11, 10 in
      // slots 0 to 3.
      for (int32_t value = 10; value < 14; ++value) {
        const Tracked element{value};
        ASSERT_OK(vtl_PriorityQueue_add(&queue, &element));
        model.push_back(value);
      }
      ASSERT_EQ(queue.heap.capacity, 4);
      const Tracked* element = static_cast<const Tracked*>(queue.heap.data) + own;
      // Read before the add, which moves the block and leaves the pointer dangling.
      model.push_back(valueAt(element));
      EXPECT_OK(vtl_PriorityQueue_add(&queue, element));
      std::vector<int32_t> drained;
      for (; queue.heap.size > 0; vtl_PriorityQueue_pop(&queue))
        drained.push_back(valueAt(vtl_PriorityQueue_front(&queue)));
      std::ranges::sort(model, std::greater{});
      EXPECT_EQ(drained, model) << "from slot " << own;
    }
  }
}

using PriorityQueueInt32 = TrackedTest;

TEST_F(PriorityQueueInt32, FollowsAMultiset) {
  vtl_PriorityQueueInt32 queue;
  EXPECT_OK(vtl_construct_PriorityQueueInt32(&queue, env));
  std::multiset<int32_t> model;
  runSequence([&](bool growing) {
    const int32_t value = below(60) - 30;
    if (growing) {
      if (happened(vtl_PriorityQueueInt32_add(&queue, value))) model.insert(value);
    } else if (below(2)) {
      // Both sides take out a single occurrence, even if the value is held several times.
      EXPECT_EQ(vtl_PriorityQueueInt32_removeX(&queue, value),
                model.extract(value) ? VTL_STATUS_OK : VTL_STATUS_NOT_FOUND);
    } else {
      // An empty queue answers -1, which is also among the drawn values, so the result alone does
      // not tell the two apart.
      EXPECT_EQ(vtl_PriorityQueueInt32_remove(&queue), model.empty() ? -1 : model.extract(--model.end()).value());
    }
    if (below(150) == 0) {
      EXPECT_OK((below(2) ? vtl_PriorityQueueInt32_init : vtl_PriorityQueueInt32_recycle)(&queue));
      model.clear();
    }
    // Checks the array after each step, so a broken order shows at once and not at some later
    // removal.
    EXPECT_TRUE(std::is_heap(queue.data, queue.data + queue.size));
    EXPECT_EQ(std::multiset(queue.data, queue.data + queue.size), model);
  });
  EXPECT_TRUE(!vtl_destruct_PriorityQueueInt32(&queue) && isZeroed(queue));
}

TEST_F(PriorityQueueInt32, GrowsInSteps) {
  vtl_PriorityQueueInt32 queue;
  vtl_construct_PriorityQueueInt32(&queue, env);
  ASSERT_OK(vtl_PriorityQueueInt32_setCapacity(&queue, 100));
  // A smaller capacity is accepted but changes nothing.
  EXPECT_OK(vtl_PriorityQueueInt32_setCapacity(&queue, -1));
  EXPECT_EQ(vtl_PriorityQueueInt32_setCapacity(&queue, (1 << 30) + 1), VTL_STATUS_OUT_OF_MEMORY);  // wraps to 4 bytes
  EXPECT_EQ(queue.capacity, 100);
  for (int32_t value = 0; value <= 100; ++value) ASSERT_OK(vtl_PriorityQueueInt32_add(&queue, value));
  // The 101st value did not fit in 100 slots, and the growth added 4096.
  EXPECT_EQ(queue.capacity, 4196);
  for (int32_t value = 100; value >= 0; --value) EXPECT_EQ(vtl_PriorityQueueInt32_remove(&queue), value);
  EXPECT_EQ(vtl_PriorityQueueInt32_removeX(nullptr, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_PriorityQueueInt32_clear(&queue));
}

}  // namespace
}  // namespace vtl::test
