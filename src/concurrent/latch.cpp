/*
 * Lets threads wait until a count has been stepped down to zero. Steps that leave the count above
 * zero are made without the lock; the last one takes it and wakes the threads sleeping in
 * awaitZero. Init sets the count and builds the lock and the condition bound to it, recycle undoes
 * this, and the count goes up only through init.
 */
#include "vantil/concurrent/latch.h"

#include <algorithm>

#include "base/try.h"
#include "concurrent/scoped_lock.h"
#include "concurrent/shared_word.h"
#include "concurrent/waiting.h"

namespace vtl {
namespace {

vtl_Status awaitZero(vtl_CountDownLatch* latch, int32_t millis) {
  if (!latch) return VTL_STATUS_BAD_ARGUMENT;
  // The zero is stored and signalled under this same lock, so it cannot fall between the test and
  // the sleep.
  const ScopedLock held(latch->lock);
  VTL_TRY(held.status());
  while (atomicLoad(latch->count) > 0) VTL_TRY(awaitSignal(latch->condition, millis));
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_CountDownLatch_getBufferSize() {
  return vtl_Lock_getBufferSize(VTL_LOCK_REENTRANT) + vtl_Condition_getBufferSize();
}

vtl_Status vtl_construct_CountDownLatch(vtl_CountDownLatch* latch, vtl_Env* env) {
  if (!latch) return VTL_STATUS_BAD_ARGUMENT;
  *latch = {env};
  return vtl_construct_Lock(&latch->lock, env) | vtl_construct_Condition(&latch->condition, env);
}

vtl_Status vtl_CountDownLatch_init(vtl_CountDownLatch* latch, int32_t count) {
  if (count < 0) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(vtl_CountDownLatch_recycle(latch));
  latch->count = count;
  vtl_Status status = vtl_Lock_init(&latch->lock, VTL_LOCK_REENTRANT);
  if (status == VTL_STATUS_OK) status = vtl_Condition_init(&latch->condition, &latch->lock);
  return status == VTL_STATUS_OK ? status : status | vtl_CountDownLatch_recycle(latch);
}

vtl_Status vtl_CountDownLatch_recycle(vtl_CountDownLatch* latch) {
  if (!latch) return VTL_STATUS_BAD_ARGUMENT;
  // The condition is bound to the lock, so it goes first, the reverse of init.
  VTL_TRY(vtl_Condition_recycle(&latch->condition));
  VTL_TRY(vtl_Lock_recycle(&latch->lock));
  latch->count = 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_CountDownLatch(vtl_CountDownLatch* latch) {
  VTL_TRY(vtl_CountDownLatch_recycle(latch));
  *latch = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_CountDownLatch_countDown(vtl_CountDownLatch* latch) {
  if (!latch) return VTL_STATUS_BAD_ARGUMENT;
  const std::atomic_ref count(latch->count);
  int32_t before = count;
  while (before > 1) {
    // A failed exchange reloads `before`. From 3, this stores 2; if other threads have brought the
    // count to 1 meanwhile, the loop ends and this thread makes the last step.
    if (count.compare_exchange_weak(before, before - 1)) return VTL_STATUS_OK;
  }
  if (before < 1) return VTL_STATUS_OK;

  // The last step is made under the lock, so that no waiter can see 0 and destruct the latch before the signal.
  const ScopedLock held(latch->lock);
  VTL_TRY(held.status());
  // Two threads that both read 1 both come here, and the store leaves 0 where a decrement would
  // give -1.
  count = 0;
  return vtl_Condition_signalAll(&latch->condition);
}

vtl_Status vtl_CountDownLatch_await(vtl_CountDownLatch* latch) { return awaitZero(latch, kForever); }

vtl_Status vtl_CountDownLatch_awaitMillis(vtl_CountDownLatch* latch, int32_t millis) {
  return awaitZero(latch, std::max(millis, 0));
}

vtl_Status vtl_CountDownLatch_getCount(const vtl_CountDownLatch* latch, int32_t* count) {
  if (!latch || !count) return VTL_STATUS_BAD_ARGUMENT;
  *count = atomicLoad(latch->count);
  return VTL_STATUS_OK;
}
