// Heaps for tests: checked for leaks and damage, and starved on request.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "vantil/base/env.h"

#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), VTL_STATUS_OK)
#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), VTL_STATUS_OK)

namespace vtl::test {

/// An environment over memory that is not zeroed. The test fails if a block is still in use at the end.
class TestHeap {
 public:
  explicit TestHeap(uint32_t bytes = 16 << 20);
  ~TestHeap();

  vtl_Env* env() { return &env_; }
  uint32_t used() const { return vtl_Heap2_getUsedSize(&env_.heap); }
  uint32_t peak() const { return vtl_Heap2_getMaxUsedSize(&env_.heap); }

 private:
  std::unique_ptr<uint8_t[]> region_;
  vtl_Env env_;
};

/// A fixture with such a heap.
class HeapTest : public testing::Test {
 protected:
  TestHeap heap;
  vtl_Env* const env = heap.env();
};

/// While it lives, the heap has only one free block, of about `bytesLeft` bytes.
class Starvation {
 public:
  explicit Starvation(vtl_Env* env, uint32_t bytesLeft = 0);
  ~Starvation();
  Starvation(const Starvation&) = delete;
  Starvation& operator=(const Starvation&) = delete;

 private:
  vtl_Env* env_;
  std::vector<void*> held_;
};

/// Runs `attempt` with no memory, then with more and more, until it succeeds. Every failure must be OUT_OF_MEMORY
/// and leave nothing allocated. Returns the number of failures.
int expectCleanFailuresUntilItFits(vtl_Env* env, const std::function<vtl_Status()>& attempt);

}  // namespace vtl::test
