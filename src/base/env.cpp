#include "vantil/base/env.h"

#include <utility>

#include "base/poison.h"
#include "platform/clock.h"

namespace {

/// Points the free list of a heap that has just moved from `old` back at its anchor.
VTL_UNSANITIZED void reanchor(vtl_Heap2& heap, const vtl_Heap2& old) {
  vtl_Heap2Link& anchor = heap.freeAnchor;
  if (anchor.next == &old.freeAnchor) {
    anchor.next = anchor.prev = &anchor;
  } else {
    anchor.next->prev = anchor.prev->next = &anchor;
  }
}

}  // namespace

vtl_Status vtl_construct_Env(vtl_Env* env, void* region, uint32_t size) {
  *env = {};
  return vtl_construct_Heap2(&env->heap, region, size);
}

vtl_Status vtl_destruct_Env(vtl_Env* env) { return vtl_destruct_Heap2(&env->heap); }

void vtl_swap_Env(vtl_Env* a, vtl_Env* b) {
  std::swap(*a, *b);
  reanchor(a->heap, b->heap);
  reanchor(b->heap, a->heap);
}

uint64_t vtl_Env_getTick(const vtl_Env*) { return vtl::monotonicNanos(); }
