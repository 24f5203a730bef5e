/*
 * Wraps a pthread condition variable in a table of function slots that the exported calls go
 * through. Construction stores only the environment, init allocates the variable and fills the
 * slots, and recycling goes back to the constructed state, so that init may follow again. The lock
 * is borrowed: each wait reads its mutex anew, and nothing here frees it.
 */
#include "vantil/concurrent/condition.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/posix.h"
#include "platform/clock.h"

namespace vtl {
namespace {

pthread_cond_t* variableOf(const vtl_Condition* condition) { return static_cast<pthread_cond_t*>(condition->impl); }

/// The bound lock's mutex; null unless it is an initialised lock of the reentrant kind.
pthread_mutex_t* boundMutex(const vtl_Condition* condition) {
  const vtl_Lock& lock = *condition->lock;
  return lock.recycle ? static_cast<pthread_mutex_t*>(lock.impl.mutex) : nullptr;
}

timespec millisAfter(timespec time, uint32_t millis) {
  constexpr long kNanosPerSecond = 1'000'000'000;
  // Both terms are below a second, so one second at most is carried. 1700 ms after 10 s and
  // 600,000,000 ns gives nanos = 1,300,000,000, hence 12 s and 300,000,000 ns.
  const long nanos = time.tv_nsec + static_cast<long>(millis % 1000) * 1'000'000;
  time.tv_sec += millis / 1000 + nanos / kNanosPerSecond;
  time.tv_nsec = nanos % kNanosPerSecond;
  return time;
}

vtl_Status await(vtl_Condition* condition) {
  pthread_mutex_t* mutex = boundMutex(condition);
  // The caller must hold the mutex, which is released during the sleep and held again on return.
  // Wake-ups can be spurious, so callers must test their own predicate in a loop.
  return mutex ? systemStatus(pthread_cond_wait(variableOf(condition), mutex)) : VTL_STATUS_BAD_STATE;
}

vtl_Status awaitMillis(vtl_Condition* condition, uint32_t millis) {
  pthread_mutex_t* mutex = boundMutex(condition);
  if (!mutex) return VTL_STATUS_BAD_STATE;
  timespec now;
  if (!readWallClock(now)) return VTL_STATUS_SYSTEM_FAILURE;
  const timespec deadline = millisAfter(now, millis);
  const int error = pthread_cond_timedwait(variableOf(condition), mutex, &deadline);
  return error == ETIMEDOUT ? VTL_STATUS_TIMEOUT : systemStatus(error);
}

vtl_Status signalOne(vtl_Condition* condition) { return systemStatus(pthread_cond_signal(variableOf(condition))); }
vtl_Status signalAll(vtl_Condition* condition) { return systemStatus(pthread_cond_broadcast(variableOf(condition))); }

vtl_Status recycle(vtl_Condition* condition) {
  // If the destroy fails, the slots and the memory stay as they are, and a recycle can be tried
  // again.
  if (condition->impl) VTL_TRY(systemStatus(pthread_cond_destroy(variableOf(condition))));
  release(condition->env, condition->impl);
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ConditionImpl_getBufferSize() { return sizeof(pthread_cond_t); }

vtl_Status vtl_ConditionImpl_init(vtl_Condition* condition, vtl_Lock* lock) {
  Scratch<pthread_cond_t> variable(condition->env, 1);
  if (!variable) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(systemStatus(pthread_cond_init(variable.data(), nullptr)));
  *condition = {condition->env, variable.keep(), lock, await, awaitMillis, signalOne, signalAll, recycle};
  return VTL_STATUS_OK;
}

uint32_t vtl_Condition_getBufferSize() { return vtl_ConditionImpl_getBufferSize(); }

vtl_Status vtl_construct_Condition(vtl_Condition* condition, vtl_Env* env) {
  if (!condition) return VTL_STATUS_BAD_ARGUMENT;
  *condition = {env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Condition_init(vtl_Condition* condition, vtl_Lock* lock) {
  if (!lock) return VTL_STATUS_BAD_ARGUMENT;
  // The init below overwrites `impl`, so the variable of an earlier init must go first.
  VTL_TRY(vtl_Condition_recycle(condition));
  return vtl_ConditionImpl_init(condition, lock);
}

vtl_Status vtl_Condition_recycle(vtl_Condition* condition) {
  if (!condition) return VTL_STATUS_BAD_ARGUMENT;
  if (condition->recycle) VTL_TRY(condition->recycle(condition));
  return vtl_construct_Condition(condition, condition->env);
}

vtl_Status vtl_destruct_Condition(vtl_Condition* condition) {
  VTL_TRY(vtl_Condition_recycle(condition));
  *condition = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Condition_await(vtl_Condition* condition) { return callSlot(condition, &vtl_Condition::await); }

vtl_Status vtl_Condition_awaitMillis(vtl_Condition* condition, int32_t millis) {
  // Without the clamp, -1 would become 4,294,967,295 ms, a wait of about 49 days.
  return callSlot(condition, &vtl_Condition::awaitMillis, static_cast<uint32_t>(std::max(millis, 0)));
}

vtl_Status vtl_Condition_signal(vtl_Condition* condition) { return callSlot(condition, &vtl_Condition::signal); }

vtl_Status vtl_Condition_signalAll(vtl_Condition* condition) {
  // Before init there is nobody to wake, so a broadcast succeeds; a single signal has no such
  // case.
  if (condition && !condition->signalAll) return VTL_STATUS_OK;
  return callSlot(condition, &vtl_Condition::signalAll);
}
