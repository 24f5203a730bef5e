// A condition variable, bound to a reentrant lock.
//
// A null condition gives BAD_ARGUMENT, one that is not initialised BAD_STATE, and a failed system call SYSTEM_FAILURE.
#pragma once

#include "vantil/concurrent/lock.h"

typedef struct vtl_Condition {
  vtl_Env* env;
  void* impl;
  vtl_Lock* lock;
  vtl_Status (*await)(struct vtl_Condition* condition);
  vtl_Status (*awaitMillis)(struct vtl_Condition* condition, uint32_t millis);
  vtl_Status (*signal)(struct vtl_Condition* condition);
  vtl_Status (*signalAll)(struct vtl_Condition* condition);
  vtl_Status (*recycle)(struct vtl_Condition* condition);
} vtl_Condition;

/// The heap bytes that init takes.
VTL_API uint32_t vtl_Condition_getBufferSize(void);

/// A condition without a lock. Allocates nothing.
VTL_API vtl_Status vtl_construct_Condition(vtl_Condition* condition, vtl_Env* env);

/// Recycles the condition and binds it to `lock`, which must outlive it.
VTL_API vtl_Status vtl_Condition_init(vtl_Condition* condition, vtl_Lock* lock);

/// Releases the condition's memory. Destruct also zeroes the object. A failure leaves it as it was.
VTL_API vtl_Status vtl_Condition_recycle(vtl_Condition* condition);
VTL_API vtl_Status vtl_destruct_Condition(vtl_Condition* condition);

/// Gives up the bound lock, which the caller holds once, until a signal comes. A wait may also end without one, so
/// test what you wait for again. TIMEOUT when `millis` (negative counts as 0) have passed.
VTL_API vtl_Status vtl_Condition_await(vtl_Condition* condition);
VTL_API vtl_Status vtl_Condition_awaitMillis(vtl_Condition* condition, int32_t millis);

/// Wakes one waiter.
VTL_API vtl_Status vtl_Condition_signal(vtl_Condition* condition);

/// Wakes every waiter. A condition that is not initialised has none, and gives OK.
VTL_API vtl_Status vtl_Condition_signalAll(vtl_Condition* condition);

/// The POSIX condition behind getBufferSize and init. Its init expects a constructed or recycled object.
VTL_API uint32_t vtl_ConditionImpl_getBufferSize(void);
VTL_API vtl_Status vtl_ConditionImpl_init(vtl_Condition* condition, vtl_Lock* lock);
