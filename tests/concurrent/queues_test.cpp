/*
 * Puts two bounded queues of nonzero 64-bit values through the same helpers, which reach a queue
 * solely through the functions handed to them. One helper replays random offers and polls on a
 * single thread beside a std::deque, the other lets three producers and three consumers compete.
 * Zero stands for an empty queue on the remove side, so the values start at 1. Both helpers drain
 * the queue before they return, and the tests rely on that when they initialize it again with
 * another capacity.
 */
#include <pthread.h>

#include <deque>
#include <random>

#include "concurrent/threads.h"
#include "support/test_heap.h"
#include "vantil/concurrent/blocking_queue.h"
#include "vantil/concurrent/lock_free_queue.h"

namespace vtl::test {
namespace {

using QueuesTest = HeapTest;
using Insert = std::function<int32_t(uint64_t)>;
using Remove = std::function<uint64_t()>;

// The numbers ride in the pointer bits and are never dereferenced; 0 becomes null, the blocking
// queue's answer when empty.
void* asPointer(uint64_t value) { return reinterpret_cast<void*>(value); }
uint64_t asValue(void* pointer) { return reinterpret_cast<uint64_t>(pointer); }

/// Compares an empty queue with a bounded std::deque over random operations.
void expectBoundedFifo(size_t capacity, const Insert& offer, const Remove& poll, const std::function<size_t()>& size) {
  std::deque<uint64_t> model;
  std::mt19937 random(1);
  EXPECT_EQ(offer(0), 0);
  for (uint64_t value = 1; value < 20'000; ++value) {
    if (random() % 2) {
      // A full queue answers 0 and the value is skipped on both sides: at capacity 1, a second
      // offer in a row must fail.
      ASSERT_EQ(offer(value), model.size() < capacity);
      if (model.size() < capacity) model.push_back(value);
    } else {
      ASSERT_EQ(poll(), model.empty() ? 0 : model.front());
      if (!model.empty()) model.pop_front();
    }
    ASSERT_EQ(size(), model.size());
  }
  while (poll() != 0) continue;
}

/// Several producers and consumers: every value arrives once, and those of one producer in order.
void expectSafeUnderContention(uint64_t valuesEach, const Insert& insert, const Remove& remove) {
  constexpr int kPairs = 3;
  std::vector<std::atomic<int>> arrivals(kPairs * valuesEach);
  // Threads 0 to 2 insert and 3 to 5 remove. Each consumer takes exactly valuesEach values, so the
  // totals match and the waiting loops end.
  onThreads(2 * kPairs, [&](int thread) {
    uint64_t newest[kPairs] = {};
    for (uint64_t i = 0; i < valuesEach; ++i) {
      if (thread < kPairs) {
        while (!insert(1 + thread * valuesEach + i)) sleepMillis(1);
      } else {
        uint64_t value;
        while ((value = remove()) == 0) sleepMillis(1);
        // With valuesEach 200, producer 1 inserts 201 to 400, and (201 - 1) / 200 and (400 - 1) /
        // 200 both give 1. A consumer sees just some of a producer's values, but those must rise.
        EXPECT_GT(value, std::exchange(newest[(value - 1) / valuesEach], value));
        ++arrivals.at(value - 1);
      }
    }
  });
  // A lost value leaves a count of 0 and a duplicate one of 2.
  EXPECT_EQ(static_cast<size_t>(std::count(arrivals.begin(), arrivals.end(), 1)), arrivals.size());
}

TEST_F(QueuesTest, TheBlockingQueueKeepsOrderAndWakesBothSides) {
  vtl_LinkedBlockingQueue queue;
  ASSERT_OK(vtl_construct_LinkedBlockingQueue(&queue, env));
  for (const int capacity : {1, 5}) {
    ASSERT_OK(vtl_LinkedBlockingQueue_init(&queue, capacity));
    EXPECT_EQ(vtl_LinkedBlockingQueue_getCapacity(&queue), capacity);
    expectBoundedFifo(
        capacity, [&](uint64_t value) { return vtl_LinkedBlockingQueue_offer(&queue, asPointer(value)); },
        [&] { return asValue(vtl_LinkedBlockingQueue_poll(&queue)); },
        [&] { return vtl_LinkedBlockingQueue_size(&queue); });
    expectSafeUnderContention(
        200, [&](uint64_t value) { return vtl_LinkedBlockingQueue_put(&queue, asPointer(value)); },
        [&] { return asValue(vtl_LinkedBlockingQueue_take(&queue)); });
  }
  EXPECT_OK(vtl_destruct_LinkedBlockingQueue(&queue));
}

TEST_F(QueuesTest, TheBlockingQueueTimesOutAndDropsNothing) {
  // 16 bytes for each of capacity + 2 entries. The two extra ones are the 32 bytes left below,
  // where 16 * 2^28 wraps to 0.
  EXPECT_EQ(vtl_LinkedBlockingQueue_getBufferSize(3), 2 * (sizeof(pthread_mutex_t) + sizeof(pthread_cond_t)) + 16 * 5);
  vtl_LinkedBlockingQueue queue;
  ASSERT_OK(vtl_construct_LinkedBlockingQueue(&queue, env));
  EXPECT_EQ(vtl_LinkedBlockingQueue_take(&queue), nullptr);
  EXPECT_EQ(vtl_LinkedBlockingQueue_init(&queue, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_LinkedBlockingQueue_init(&queue, 1 << 28), VTL_STATUS_OUT_OF_MEMORY);  // 32 bytes, modulo 2^32
  EXPECT_EQ(heap.used(), 0u);

  ASSERT_OK(vtl_LinkedBlockingQueue_init(&queue, 1));
  for (const int millis : {-1, 5}) EXPECT_EQ(vtl_LinkedBlockingQueue_pollMillis(&queue, millis), nullptr);
  EXPECT_EQ(vtl_LinkedBlockingQueue_offerMillis(&queue, env, 5), 1);
  for (const int millis : {-1, 5}) EXPECT_EQ(vtl_LinkedBlockingQueue_offerMillis(&queue, &queue, millis), 0);
  // Neither destruct nor init discards a held element: both refuse, and the poll still gets it.
  EXPECT_EQ(vtl_destruct_LinkedBlockingQueue(&queue), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_LinkedBlockingQueue_init(&queue, 2), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_LinkedBlockingQueue_pollMillis(&queue, 5), env);
  EXPECT_OK(vtl_destruct_LinkedBlockingQueue(&queue));
}

TEST_F(QueuesTest, AnElementWhoseSignalMeetsATimeOutIsStillTaken) {
  // Static, so that the lambda can use it without a capture and so convert to a plain function
  // pointer.
  static vtl_LinkedBlockingQueue queue;
  ASSERT_OK(vtl_construct_LinkedBlockingQueue(&queue, env));
  ASSERT_OK(vtl_LinkedBlockingQueue_init(&queue, 1));
  // The wait adds an element and then reports a timeout, so pollMillis has to look at the queue
  // once more before it gives up.
  queue.notEmpty.awaitMillis = [](vtl_Condition*, uint32_t) {
    vtl_LinkedBlockingQueue_offer(&queue, &queue);
    return VTL_STATUS_TIMEOUT;
  };
  EXPECT_EQ(vtl_LinkedBlockingQueue_pollMillis(&queue, 1), &queue);
  EXPECT_OK(vtl_destruct_LinkedBlockingQueue(&queue));
}

TEST_F(QueuesTest, TheLockFreeQueueKeepsOrder) {
  vtl_ConcurrentLinkedQueue queue;
  const Insert offer = [&](uint64_t value) { return vtl_ConcurrentLinkedQueue_offer(&queue, value); };
  const Remove poll = [&] { return vtl_ConcurrentLinkedQueue_poll(&queue); };
  ASSERT_OK(vtl_construct_ConcurrentLinkedQueue(&queue, env));
  EXPECT_EQ(offer(1) + poll(), 0u);
  // 12 * (262144 + 1) = 3145740; one more in capacity is refused below.
  EXPECT_EQ(vtl_ConcurrentLinkedQueue_getBufferSize(262144), 3145740u);
  for (const uint32_t capacity : {0, 262145}) {
    EXPECT_EQ(vtl_ConcurrentLinkedQueue_getBufferSize(capacity), UINT32_MAX);
    EXPECT_EQ(vtl_ConcurrentLinkedQueue_init(&queue, capacity), VTL_STATUS_BAD_ARGUMENT);
  }

  for (const int capacity : {1, 2, 100}) {
    ASSERT_OK(vtl_ConcurrentLinkedQueue_init(&queue, capacity));
    EXPECT_EQ(vtl_ConcurrentLinkedQueue_getCapacity(&queue), capacity);
    expectBoundedFifo(capacity, offer, poll, [&] { return vtl_ConcurrentLinkedQueue_size(&queue); });
  }
  expectSafeUnderContention(600, offer, poll);  // too few changes for a tag to come round while a thread is held up
  EXPECT_EQ(offer(UINT64_MAX), 1);
  // One element is still inside; unlike the blocking queue, this one accepts being destructed with
  // it.
  EXPECT_OK(vtl_destruct_ConcurrentLinkedQueue(&queue));
}

}  // namespace
}  // namespace vtl::test
