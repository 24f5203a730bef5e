/*
 * Runs tasks or a counted loop on a pool of workers, either its own threads or a kernel queue; a
 * non-null `pelRecord` selects the latter. On threads, records go through `taskQueue` to the
 * workers and come back through `finishedQueue`, and `pendingTasks` counts them from submission
 * until they are collected. A pool is constructed, given its settings, then initialised; init and
 * destruct recycle first, which closes whatever is open. With a null executor, fork and execute
 * run the work at once in the calling thread.
 */
#include "vantil/concurrent/executor.h"

#include <algorithm>

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/executor_modes.h"
#include "concurrent/shared_word.h"

namespace vtl {
namespace {

using Executor = vtl_ParallelExecutor;
using Task = vtl_ParallelExecutorTask;

static_assert(sizeof(Task) == 16, "the argument bytes behind it must be aligned like a heap block");

bool hasQueues(const Executor* executor) { return executor && !executor->pelRecord; }

/// Queues a record through `insert(queue)`, counting it as pending before a worker can see it.
template <class Insert>
int32_t submit(Executor* executor, const Insert& insert) {
  if (!hasQueues(executor)) return 0;
  // Were the count raised after the insert, a fast worker could finish the record and a join could
  // read zero while it is still uncollected. A refused record is taken off the count again and
  // stays the caller's.
  ++std::atomic_ref(executor->pendingTasks);
  if (insert(&executor->taskQueue)) return 1;
  --std::atomic_ref(executor->pendingTasks);
  return 0;
}

/// Collects a finished record through `remove(queue)`.
template <class Remove>
Task* collect(Executor* executor, const Remove& remove) {
  if (!hasQueues(executor)) return nullptr;
  // After a shutdown, records can be left in the task queue for lack of room in the finished
  // queue. Each collection first moves on as many as now fit.
  if (atomicLoad(executor->shutdownFlag)) on_threads::cancelWaitingTasks(*executor);
  auto* task = static_cast<Task*>(remove(&executor->finishedQueue));
  if (task) --std::atomic_ref(executor->pendingTasks);
  return task;
}

vtl_Status runLoop(Executor* executor, vtl_ParallelExecutorLoop loop, vtl_Status& results) {
  const bool onThreads = hasQueues(executor);
  const vtl_Status started = onThreads ? on_threads::startMissingThreads(*executor) : VTL_STATUS_OK;
  // Threads are started first because a count below 1 means one item for each worker: three
  // started threads and a participating caller give 4.
  if (loop.count < 1) loop.count = vtl_ParallelExecutor_getNumberOfWorkers(executor);
  if (!executor) {
    for (int32_t index = 0; index < loop.count; ++index) results |= loop.function(loop.arg, index, loop.count);
    return VTL_STATUS_OK;
  }
  // The assignment also replaces `nextIndex` and `result` of the previous loop. The record is
  // shared with the workers, so an executor can run only one loop at a time.
  executor->executeState = loop;
  return started | (onThreads ? on_threads::execute(*executor, results) : on_pel::execute(*executor, results));
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ParallelExecutor_getBufferSize(int32_t threadSlots, int32_t capacity, int32_t argBytes, int32_t tasks) {
  if (threadSlots < 1 || capacity < 1 || argBytes < 0 || tasks < 0) return UINT32_MAX;
  const uint64_t queueBytes = vtl_LinkedBlockingQueue_getBufferSize(capacity);
  // A task is counted as its record and its arguments: 100 tasks of 24 bytes add (24 + 16) * 100 =
  // 4000 bytes.
  const uint64_t bytes = threadSlots * sizeof(vtl_Thread) + 2 * queueBytes + (argBytes + sizeof(Task)) * tasks;
  return saturate<uint32_t>(bytes);
}

// Overwrites without freeing anything, so an open pool must be recycled instead. A
// `requestedThreads` of -1 lets the number of online processors decide.
vtl_Status vtl_construct_ParallelExecutor(Executor* executor, vtl_Env* env) {
  if (!executor) return VTL_STATUS_BAD_ARGUMENT;
  *executor = {.env = env, .requestedThreads = -1, .pinWorkers = 1};
  return vtl_construct_LinkedBlockingQueue(&executor->taskQueue, env) |
         vtl_construct_LinkedBlockingQueue(&executor->finishedQueue, env);
}

vtl_Status vtl_ParallelExecutor_init(Executor* executor, int32_t threadSlots, int32_t capacity) {
  if (!executor || !executor->env || threadSlots < 1 || capacity < 1) return VTL_STATUS_BAD_ARGUMENT;
  // With no threads and no helping caller, nobody would run a queued task and a join would not
  // end.
  if (executor->requestedThreads == 0 && !executor->callerParticipates) return VTL_STATUS_BAD_ARGUMENT;
  // Tasks that the recycle cancels are the old pool's outcome; they do not stop the new one.
  if (const vtl_Status recycled = vtl_ParallelExecutor_recycle(executor); VTL_FAILED(recycled)) return recycled;
  const vtl_Status status =
      executor->pel ? on_pel::open(*executor, capacity) : on_threads::open(*executor, threadSlots, capacity);
  return status == VTL_STATUS_OK ? status : status | vtl_ParallelExecutor_recycle(executor);
}

vtl_Status vtl_ParallelExecutor_shutdown(Executor* executor) {
  if (!executor) return VTL_STATUS_BAD_ARGUMENT;
  // The flag goes up before the sweep, so a task that a worker takes meanwhile is marked cancelled
  // rather than run. Tasks already running finish normally. On a kernel queue only later forks are
  // refused.
  std::atomic_ref(executor->shutdownFlag).store(1);
  if (hasQueues(executor)) on_threads::cancelWaitingTasks(*executor);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ParallelExecutor_recycle(Executor* executor) {
  if (!executor) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Status status = executor->pelRecord ? on_pel::close(*executor) : on_threads::close(*executor);
  // Closing a threaded pool can leave `shutdownFlag` set, so the executor is constructed afresh
  // and only its settings are carried over. Init recycles too, so a new setting that is not copied
  // here would be lost before the pool opens.
  const Executor old = *executor;
  vtl_construct_ParallelExecutor(executor, old.env);
  executor->requestedThreads = old.requestedThreads;
  executor->callerParticipates = old.callerParticipates;
  executor->pinWorkers = old.pinWorkers;
  executor->cpuMask = old.cpuMask;
  executor->callerRestoreMask = old.callerRestoreMask;
  executor->pel = old.pel;
  return status;
}

vtl_Status vtl_destruct_ParallelExecutor(Executor* executor) {
  const vtl_Status status = vtl_ParallelExecutor_recycle(executor);
  if (executor) *executor = {};
  return status;
}

vtl_Status vtl_ParallelExecutor_fork(Executor* executor, vtl_ParallelExecutorTaskFunc function, const void* args,
                                     uint32_t argBytes) {
  if (!function || (!args && argBytes != 0)) return VTL_STATUS_BAD_ARGUMENT;
  // Run in place, the task works on the caller's own arguments instead of a copy, and its result
  // comes from fork rather than from a join.
  if (!executor) return function(const_cast<void*>(args));
  if (atomicLoad(executor->shutdownFlag)) return VTL_STATUS_CANCELLED;
  return executor->pelRecord ? on_pel::fork(*executor, function, args, argBytes)
                             : on_threads::fork(*executor, function, args, argBytes);
}

vtl_Status vtl_ParallelExecutor_join2(Executor* executor, vtl_Status* results) {
  vtl_Status status = VTL_STATUS_OK;
  vtl_Status combined = VTL_STATUS_OK;
  if (executor) {
    status = executor->pelRecord ? on_pel::join(*executor, combined)
                                 : on_threads::join(*executor, combined, executor->callerParticipates);
  }
  if (results) *results = combined;
  return status;
}

vtl_Status vtl_ParallelExecutor_join(Executor* executor) {
  vtl_Status results;
  const vtl_Status status = vtl_ParallelExecutor_join2(executor, &results);
  return status | results;
}

vtl_Status vtl_ParallelExecutor_execute(Executor* executor, vtl_ParallelExecutorLoopFunc function, void* arg,
                                        int32_t count, vtl_Status* results) {
  if (!function) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Status combined = VTL_STATUS_OK;
  const vtl_Status status = runLoop(executor, {.function = function, .arg = arg, .count = count}, combined);
  if (results) *results = combined;
  return status;
}

int32_t vtl_ParallelExecutor_getTaskCapacity(const Executor* executor) {
  if (!executor) return 1;
  return executor->pelRecord ? executor->pelRecord->slotCount : executor->taskQueue.capacity;
}

int32_t vtl_ParallelExecutor_getNumberOfWorkers(const Executor* executor) {
  if (!executor) return 1;
  if (executor->pelRecord) return vtl_Pel_getNumberOfWorkers(executor->pelRecord->pel);
  return executor->startedThreads + (executor->callerParticipates ? 1 : 0);
}

Task* vtl_ParallelExecutor_newTask_v1(Executor* executor, vtl_ParallelExecutorTaskFunc function, uint32_t argBytes) {
  if (!hasQueues(executor) || !function) return nullptr;
  // One block holds the record and, right behind it, the argument bytes, so one release frees
  // both.
  auto* task = reinterpret_cast<Task*>(allocateZeroed<uint8_t>(executor->env, int64_t{argBytes} + sizeof(Task)));
  if (task) task->function = function;
  return task;
}

Task* vtl_ParallelExecutor_newTask(Executor* executor, vtl_ParallelExecutorTaskFunc function, const void* args,
                                   uint32_t argBytes) {
  if (!args && argBytes != 0) return nullptr;
  Task* task = vtl_ParallelExecutor_newTask_v1(executor, function, argBytes);
  if (task) std::copy_n(static_cast<const uint8_t*>(args), argBytes, reinterpret_cast<uint8_t*>(task + 1));
  return task;
}

vtl_Status vtl_ParallelExecutor_deleteTask(Executor* executor, Task* task) {
  if (executor && executor->pelRecord) return VTL_STATUS_UNSUPPORTED;
  if (!executor || !task) return VTL_STATUS_BAD_ARGUMENT;
  // `pendingTasks` is not touched, so this is for records that were never queued or have been
  // collected.
  release(executor->env, task);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ParallelExecutor_fork_v1(Executor* executor, Task* task) {
  if (executor && executor->pelRecord) return VTL_STATUS_UNSUPPORTED;
  if (!executor || !task) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Status started = on_threads::startMissingThreads(*executor);
  // The offer is made even if a thread failed to start, so a failure status does not by itself
  // mean that the task was refused. A refused record stays the caller's, whereas on_threads::fork
  // frees the one it made.
  return vtl_ParallelExecutor_offer(executor, task) ? started : started | VTL_STATUS_BAD_STATE;
}

int32_t vtl_ParallelExecutor_put(Executor* executor, Task* task) {
  return submit(executor, [&](auto* queue) { return vtl_LinkedBlockingQueue_put(queue, task); });
}

int32_t vtl_ParallelExecutor_offer(Executor* executor, Task* task) {
  return vtl_ParallelExecutor_offerMillis(executor, task, 0);
}

int32_t vtl_ParallelExecutor_offerMillis(Executor* executor, Task* task, int32_t millis) {
  return submit(executor, [&](auto* queue) { return vtl_LinkedBlockingQueue_offerMillis(queue, task, millis); });
}

Task* vtl_ParallelExecutor_take(Executor* executor) { return collect(executor, vtl_LinkedBlockingQueue_take); }
Task* vtl_ParallelExecutor_poll(Executor* executor) { return vtl_ParallelExecutor_pollMillis(executor, 0); }

Task* vtl_ParallelExecutor_pollMillis(Executor* executor, int32_t millis) {
  return collect(executor, [&](auto* queue) { return vtl_LinkedBlockingQueue_pollMillis(queue, millis); });
}

int32_t vtl_ParallelExecutor_getNumberOfTasks(const Executor* executor) {
  // Covers waiting, running and finished but uncollected tasks: 5 pending with 2 waiting and 1
  // finished leaves 2 running. The -1 tells a pool without queues from an empty one.
  return hasQueues(executor) ? atomicLoad(executor->pendingTasks) : -1;
}

int32_t vtl_ParallelExecutor_getNumberOfWaitingTasks(const Executor* executor) {
  return hasQueues(executor) ? vtl_LinkedBlockingQueue_size(&executor->taskQueue) : -1;
}

int32_t vtl_ParallelExecutor_getNumberOfFinishedTasks(const Executor* executor) {
  return hasQueues(executor) ? vtl_LinkedBlockingQueue_size(&executor->finishedQueue) : -1;
}
