/*
 * Gives tests an environment on a heap filled with a known byte and makes memory run short on
 * demand. The retry loop builds a new starvation for each size, runs the attempt inside it and
 * compares the bytes in use before and after. A starvation must end before its heap does, whose
 * destructor expects nothing in use.
 */
#include "support/test_heap.h"

#include <algorithm>
#include <cstring>

namespace vtl::test {

TestHeap::TestHeap(uint32_t bytes) : region_(new uint8_t[bytes]) {
  std::memset(region_.get(), 0xA5, bytes);
  EXPECT_OK(vtl_construct_Env(&env_, region_.get(), bytes));
}

TestHeap::~TestHeap() {
  EXPECT_EQ(used(), 0u) << "bytes leaked";
  EXPECT_OK(vtl_destruct_Env(&env_));
}

Starvation::Starvation(vtl_Env* env, uint32_t bytesLeft) : env_(env) {
  vtl_Heap2* heap = &env->heap;
  // Allocated first and freed last, this block becomes the one hole in a heap that is otherwise
  // full.
  void* spared = vtl_Heap2_malloc(heap, std::min(bytesLeft, vtl_Heap2_getFreeSize(heap)));
  while (const uint32_t largest = vtl_Heap2_getFreeSize(heap)) held_.push_back(vtl_Heap2_malloc(heap, largest));
  vtl_Heap2_free(heap, spared);
}

Starvation::~Starvation() {
  for (void* block : held_) vtl_Heap2_free(&env_->heap, block);
}

int expectCleanFailuresUntilItFits(vtl_Env* env, const std::function<vtl_Status()>& attempt) {
  const uint32_t available = vtl_Heap2_getFreeSize(&env->heap);
  int failures = 0;
  // The sizes grow by 32 up to 128, then by a quarter: 160, 200, 250.
  for (uint32_t bytes = 0; bytes < available; bytes += std::max(32u, bytes / 4), ++failures) {
    const Starvation starvation(env, bytes);
    const uint32_t before = vtl_Heap2_getUsedSize(&env->heap);
    const vtl_Status status = attempt();
    if (status == VTL_STATUS_OK) return failures;
    EXPECT_EQ(status, VTL_STATUS_OUT_OF_MEMORY) << "with " << bytes << " bytes free";
    EXPECT_EQ(vtl_Heap2_getUsedSize(&env->heap), before) << "leak with " << bytes << " bytes free";
  }
  EXPECT_OK(attempt()) << "with the whole heap";
  return failures;
}

}  // namespace vtl::test
