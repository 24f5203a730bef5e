// A lock: a recursive mutex on the heap, or a spin lock.
//
// A null lock gives BAD_ARGUMENT, one that is not initialised BAD_STATE, and a failed system call SYSTEM_FAILURE.
#pragma once

#include "vantil/base/env.h"

typedef int32_t vtl_LockType;
enum {
  VTL_LOCK_REENTRANT = 0,  ///< its holder may take it again
  VTL_LOCK_SPIN = 1,       ///< takes no memory; not reentrant, and not for use with a condition
};

typedef struct vtl_Lock {
  vtl_Env* env;
  union {
    void* mutex;
    uint32_t spinWord;
  } impl;
  vtl_Status (*tryLock)(struct vtl_Lock* lock, int32_t* acquired);
  vtl_Status (*lock)(struct vtl_Lock* lock);
  vtl_Status (*unlock)(struct vtl_Lock* lock);
  vtl_Status (*recycle)(struct vtl_Lock* lock);
} vtl_Lock;

/// The heap bytes that init takes; 0xFFFFFFFF for an unknown type.
VTL_API uint32_t vtl_Lock_getBufferSize(vtl_LockType type);

/// A lock that cannot be taken before init. Allocates nothing.
VTL_API vtl_Status vtl_construct_Lock(vtl_Lock* lock, vtl_Env* env);

/// Recycles the lock and makes it one of `type`. UNSUPPORTED for an unknown type.
VTL_API vtl_Status vtl_Lock_init(vtl_Lock* lock, vtl_LockType type);

/// Releases the mutex; a spin lock has none and stays usable. Destruct also zeroes the object. A failure leaves the
/// lock as it was.
VTL_API vtl_Status vtl_Lock_recycle(vtl_Lock* lock);
VTL_API vtl_Status vtl_destruct_Lock(vtl_Lock* lock);

/// Never waits: `acquired` becomes 1 if the lock was taken and 0 if it is held elsewhere, both with status OK.
VTL_API vtl_Status vtl_Lock_tryLock(vtl_Lock* lock, int32_t* acquired);

/// Takes the lock, waiting as long as that needs, and gives it up.
VTL_API vtl_Status vtl_Lock_lock(vtl_Lock* lock);
VTL_API vtl_Status vtl_Lock_unlock(vtl_Lock* lock);

/// The two kinds behind vtl_Lock_getBufferSize and vtl_Lock_init. Their init expects a constructed or recycled lock.
VTL_API uint32_t vtl_ReentrantLockImpl_getBufferSize(void);
VTL_API vtl_Status vtl_ReentrantLockImpl_init(vtl_Lock* lock);
VTL_API uint32_t vtl_SpinLockImpl_getBufferSize(void);
VTL_API vtl_Status vtl_SpinLockImpl_init(vtl_Lock* lock);
