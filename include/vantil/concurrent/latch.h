// A latch that releases its waiters once it has been counted down to zero. A null latch gives BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/condition.h"

typedef struct vtl_CountDownLatch {
  vtl_Env* env;
  int32_t count;
  vtl_Lock lock;
  vtl_Condition condition;
} vtl_CountDownLatch;

/// The heap bytes that init takes.
VTL_API uint32_t vtl_CountDownLatch_getBufferSize(void);

/// A latch that cannot be awaited before init. Allocates nothing.
VTL_API vtl_Status vtl_construct_CountDownLatch(vtl_CountDownLatch* latch, vtl_Env* env);

/// Recycles the latch and sets its count, which must not be negative.
VTL_API vtl_Status vtl_CountDownLatch_init(vtl_CountDownLatch* latch, int32_t count);

/// Releases the memory of a latch that nobody awaits. Destruct also zeroes the object.
VTL_API vtl_Status vtl_CountDownLatch_recycle(vtl_CountDownLatch* latch);
VTL_API vtl_Status vtl_destruct_CountDownLatch(vtl_CountDownLatch* latch);

/// Lowers the count by one, unless it is 0.
VTL_API vtl_Status vtl_CountDownLatch_countDown(vtl_CountDownLatch* latch);

/// Waits until the count is 0. TIMEOUT when `millis` (negative counts as 0) have passed first.
VTL_API vtl_Status vtl_CountDownLatch_await(vtl_CountDownLatch* latch);
VTL_API vtl_Status vtl_CountDownLatch_awaitMillis(vtl_CountDownLatch* latch, int32_t millis);

/// Stores the present count; BAD_ARGUMENT for a null `count`.
VTL_API vtl_Status vtl_CountDownLatch_getCount(const vtl_CountDownLatch* latch, int32_t* count);
