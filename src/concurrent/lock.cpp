/*
 * Offers one lock interface over two backends: a recursive pthread mutex in its own allocation, or
 * a spin word inside the lock itself. An init function fills the lock's function slots, and the
 * public lock, try and unlock calls go through them. A lock is constructed first and then
 * initialised with a type; recycling frees a mutex and returns that lock to its constructed state.
 */
#include "vantil/concurrent/lock.h"

#include <pthread.h>

#include <cerrno>

#include "base/scratch.h"
#include "base/spin_lock.h"
#include "base/try.h"
#include "concurrent/posix.h"
#include "concurrent/scoped_lock.h"
#include "concurrent/waiting.h"

namespace vtl {
namespace {

pthread_mutex_t* mutexOf(const vtl_Lock* lock) { return static_cast<pthread_mutex_t*>(lock->impl.mutex); }

vtl_Status initRecursive(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  VTL_TRY(systemStatus(pthread_mutexattr_init(&attributes)));
  int error = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (error == 0) error = pthread_mutex_init(mutex, &attributes);
  // The attributes are destroyed even when setting the type or creating the mutex failed, and the
  // statuses are ORed so that neither failure is lost.
  return systemStatus(error) | systemStatus(pthread_mutexattr_destroy(&attributes));
}

vtl_Status tryMutex(vtl_Lock* lock, int32_t* acquired) {
  const int error = pthread_mutex_trylock(mutexOf(lock));
  // EBUSY only means that the mutex is held elsewhere, so the status is OK and acquired becomes 0.
  if (error != 0 && error != EBUSY) return VTL_STATUS_SYSTEM_FAILURE;
  *acquired = error == 0;
  return VTL_STATUS_OK;
}

vtl_Status lockMutex(vtl_Lock* lock) { return systemStatus(pthread_mutex_lock(mutexOf(lock))); }
vtl_Status unlockMutex(vtl_Lock* lock) { return systemStatus(pthread_mutex_unlock(mutexOf(lock))); }

vtl_Status recycleMutex(vtl_Lock* lock) {
  // If the mutex cannot be destroyed, the early return keeps its memory, since it may still be in
  // use.
  if (lock->impl.mutex) VTL_TRY(systemStatus(pthread_mutex_destroy(mutexOf(lock))));
  release(lock->env, lock->impl.mutex);
  return VTL_STATUS_OK;
}

vtl_Status trySpinWord(vtl_Lock* lock, int32_t* acquired) {
  *acquired = trySpinLock(lock->impl.spinWord);
  return VTL_STATUS_OK;
}

vtl_Status lockSpinWord(vtl_Lock* lock) {
  spinLock(lock->impl.spinWord);
  return VTL_STATUS_OK;
}

vtl_Status unlockSpinWord(vtl_Lock* lock) {
  spinUnlock(lock->impl.spinWord);
  return VTL_STATUS_OK;
}

}  // namespace

vtl_Status acquire(vtl_Lock& lock) {
  int32_t acquired = 0;
  // Polling ends on success but also on an error. acquired is then still 0, so the blocking call
  // below runs and reports the failure.
  watchBriefly([&] { return vtl_Lock_tryLock(&lock, &acquired) != VTL_STATUS_OK || acquired; });
  return acquired ? VTL_STATUS_OK : vtl_Lock_lock(&lock);
}

}  // namespace vtl

using namespace vtl;

uint32_t vtl_ReentrantLockImpl_getBufferSize() { return sizeof(pthread_mutex_t); }

vtl_Status vtl_ReentrantLockImpl_init(vtl_Lock* lock) {
  Scratch<pthread_mutex_t> mutex(lock->env, 1);
  if (!mutex) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(initRecursive(mutex.data()));
  *lock = {lock->env, {mutex.keep()}, tryMutex, lockMutex, unlockMutex, recycleMutex};
  return VTL_STATUS_OK;
}

uint32_t vtl_SpinLockImpl_getBufferSize() { return 0; }

vtl_Status vtl_SpinLockImpl_init(vtl_Lock* lock) {
  *lock = {lock->env, {.spinWord = 0}, trySpinWord, lockSpinWord, unlockSpinWord, nullptr};
  return VTL_STATUS_OK;
}

uint32_t vtl_Lock_getBufferSize(vtl_LockType type) {
  switch (type) {
    case VTL_LOCK_REENTRANT: return vtl_ReentrantLockImpl_getBufferSize();
    case VTL_LOCK_SPIN: return vtl_SpinLockImpl_getBufferSize();
    default: return UINT32_MAX;
  }
}

// Overwrites the lock without looking at it, so a mutex that it already owns would be lost.
vtl_Status vtl_construct_Lock(vtl_Lock* lock, vtl_Env* env) {
  if (!lock) return VTL_STATUS_BAD_ARGUMENT;
  *lock = {env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Lock_init(vtl_Lock* lock, vtl_LockType type) {
  VTL_TRY(vtl_Lock_recycle(lock));
  switch (type) {
    case VTL_LOCK_REENTRANT: return vtl_ReentrantLockImpl_init(lock);
    case VTL_LOCK_SPIN: return vtl_SpinLockImpl_init(lock);
    default: return VTL_STATUS_UNSUPPORTED;
  }
}

vtl_Status vtl_Lock_recycle(vtl_Lock* lock) {
  if (!lock) return VTL_STATUS_BAD_ARGUMENT;
  // A spin lock and a lock that was only constructed have no recycle slot and own no memory, so
  // they stay as they are.
  if (!lock->recycle) return VTL_STATUS_OK;
  VTL_TRY(lock->recycle(lock));
  return vtl_construct_Lock(lock, lock->env);
}

vtl_Status vtl_destruct_Lock(vtl_Lock* lock) {
  VTL_TRY(vtl_Lock_recycle(lock));
  *lock = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Lock_tryLock(vtl_Lock* lock, int32_t* acquired) {
  // The backends write through acquired unchecked, so null is caught here.
  return acquired ? callSlot(lock, &vtl_Lock::tryLock, acquired) : VTL_STATUS_BAD_ARGUMENT;
}

vtl_Status vtl_Lock_lock(vtl_Lock* lock) { return callSlot(lock, &vtl_Lock::lock); }
vtl_Status vtl_Lock_unlock(vtl_Lock* lock) { return callSlot(lock, &vtl_Lock::unlock); }
