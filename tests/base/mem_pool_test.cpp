/*
 * Exercises a pool of equally sized blocks: the order in which blocks come out, the states without
 * blocks, the size limits and use by several threads. The fixture constructs and destructs one
 * pool around each test, and init gives it its blocks. A pop that finds nothing returns null.
 */
#include "vantil/base/mem_pool.h"

#include <algorithm>
#include <thread>

#include "support/test_heap.h"

namespace vtl::test {
namespace {

class MemPool : public HeapTest {
 protected:
  MemPool() { EXPECT_OK(vtl_construct_MemPool(&pool, env)); }
  ~MemPool() override { EXPECT_OK(vtl_destruct_MemPool(&pool)); }
  uint8_t* pop() { return static_cast<uint8_t*>(vtl_MemPool_pop(&pool)); }

  vtl_MemPool pool;
};

TEST_F(MemPool, HandsOutBlocksInOrderAndThenTheLastReturned) {
  for (const auto& [size, count] : {std::pair{1, 3}, {7, 262144}, {4096, 100}}) {
    ASSERT_OK(vtl_MemPool_init(&pool, size, count));
    // A block takes at least 4 bytes, so three blocks of size 1 need 12.
    const int stride = std::max(size, 4);
    EXPECT_EQ(vtl_MemPool_getBufferSize(size, count), static_cast<uint32_t>(stride * count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(pop(), pool.blocks + i * stride);
    EXPECT_EQ(pop(), nullptr);
    EXPECT_OK(vtl_MemPool_push(&pool, pool.blocks + stride));
    EXPECT_EQ(pop(), pool.blocks + stride);
  }
}

TEST_F(MemPool, IsEmptyBeforeInitAndAfterRecycle) {
  EXPECT_EQ(pop(), nullptr);
  ASSERT_OK(vtl_MemPool_init(&pool, 8, 2));
  void* block = pop();
  EXPECT_OK(vtl_MemPool_recycle(&pool));
  EXPECT_EQ(pop(), nullptr);
  EXPECT_EQ(vtl_MemPool_push(&pool, block), VTL_STATUS_BAD_STATE);
}

TEST_F(MemPool, RefusesImpossibleSizes) {
  // The count 262145 is one above the largest accepted, which the first test uses.
  for (const auto& [size, count] : {std::pair{0, 1}, {8, 0}, {8, 262145}}) {
    EXPECT_EQ(vtl_MemPool_init(&pool, size, count), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_MemPool_getBufferSize(size, count), UINT32_MAX);
  }
  // In 32 bits the product would wrap to 65536 and look like a small request.
  EXPECT_EQ(vtl_MemPool_init(&pool, 65537, 65536), VTL_STATUS_OUT_OF_MEMORY);  // 2^32 + 2^16 bytes
  EXPECT_EQ(vtl_MemPool_getBufferSize(65537, 65536), UINT32_MAX);
}

TEST_F(MemPool, NoTwoThreadsHoldTheSameBlock) {
  constexpr int kThreads = 4, kSize = 13;
  constexpr int kRounds = 500;  // too few for the tag to come round while a thread is preempted
  // With one block per thread and at most one held by each, pop must never run dry.
  ASSERT_OK(vtl_MemPool_init(&pool, kSize, kThreads));
  const auto work = [&](int mark) {
    for (int round = 0; round < kRounds; ++round) {
      uint8_t* block = pop();
      ASSERT_NE(block, nullptr);
      std::fill_n(block, kSize, mark);
      // Gives another thread the chance to overwrite the block between the fill and the count if
      // both held it.
      std::this_thread::yield();
      ASSERT_EQ(std::count(block, block + kSize, mark), kSize);
      ASSERT_OK(vtl_MemPool_push(&pool, block));
    }
  };
  // The threads join when this vector is destroyed, before the lambda and the pool they use.
  std::vector<std::jthread> threads;
  for (int mark = 1; mark <= kThreads; ++mark) threads.emplace_back(work, mark);
}

}  // namespace
}  // namespace vtl::test
