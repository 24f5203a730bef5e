// A worker pool with threads of its own.
#include <algorithm>
#include <span>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/executor_modes.h"
#include "concurrent/scoped_lock.h"
#include "concurrent/shared_word.h"
#include "concurrent/thread_pin.h"
#include "concurrent/waiting.h"

namespace vtl::on_threads {
namespace {

using Executor = vtl_ParallelExecutor;
using Task = vtl_ParallelExecutorTask;

// How long a worker watches for the next task before it sleeps: long enough to span a round in which it had little to
// do and the short serial step before the next one, which is how a burst runs.
constexpr uint64_t kNextRoundNanos = 500'000;

// Besides task records, the queues carry two markers: addresses that cannot be a record.
void* loopItemMarker(Executor& executor) { return &executor; }
void* stopMarker(Executor& executor) { return &executor.shutdownFlag; }

int callers(const Executor& executor) { return executor.callerParticipates ? 1 : 0; }

/// The one CPU of a worker; 0 if the pool does not pin.
uint32_t cpuMaskOf(const Executor& executor, int worker) {
  if (!executor.pinWorkers) return 0;
  return 1u << (executor.cpuCount > 0 ? executor.cpuList[worker % executor.cpuCount] : worker % 32);
}

/// Like the queue's take, but an element that comes soon costs neither side a sleep or a wake-up.
void* takeNext(vtl_LinkedBlockingQueue& queue, uint64_t watchNanos = kWatchNanos) {
  void* element = nullptr;
  watchBriefly(
      [&] {
        if (vtl_LinkedBlockingQueue_size(&queue) > 0) element = vtl_LinkedBlockingQueue_poll(&queue);
        return element != nullptr;
      },
      watchNanos);
  return element ? element : vtl_LinkedBlockingQueue_take(&queue);
}

void run(Executor& executor, void* element) {
  if (element == loopItemMarker(executor)) {
    vtl_ParallelExecutorLoop& loop = executor.executeState;
    const int32_t index = std::atomic_ref(loop.nextIndex)++;
    std::atomic_ref(loop.result) |= loop.function(loop.arg, index, loop.count);
  } else {
    auto* task = static_cast<Task*>(element);
    task->status = atomicLoad(executor.shutdownFlag) ? VTL_STATUS_CANCELLED : task->function(task + 1);
  }
}

vtl_Status runWorker(void* self) {
  Executor& executor = *static_cast<Executor*>(self);
  const uint32_t cpuMask = cpuMaskOf(executor, std::atomic_ref(executor.activeWorkers)++);
  ThreadPin pin;
  for (;;) {
    pin.apply(cpuMask);
    void* element = takeNext(executor.taskQueue, kNextRoundNanos);
    if (!element) return VTL_STATUS_SYSTEM_FAILURE;
    if (element == stopMarker(executor)) break;
    run(executor, element);
    vtl_LinkedBlockingQueue_put(&executor.finishedQueue, element);
  }
  vtl_LinkedBlockingQueue_put(&executor.taskQueue, stopMarker(executor));  // for the next worker
  return VTL_STATUS_OK;
}

vtl_Status stopThreads(Executor& executor) {
  vtl_LinkedBlockingQueue_put(&executor.taskQueue, stopMarker(executor));
  vtl_Status status = VTL_STATUS_OK;
  for (vtl_Thread& thread : std::span(executor.threads, executor.startedThreads)) status |= vtl_Thread_join(&thread);
  executor.startedThreads = 0;
  vtl_LinkedBlockingQueue_poll(&executor.taskQueue);
  return status;
}

/// Hands `count` elements to `collect` once they have run. A caller that helps runs those that are still waiting and
/// collects them at once, since the finished queue may have no room.
template <class Collect>
vtl_Status finishElements(Executor& executor, int32_t count, bool helps, bool pinCaller, const Collect& collect) {
  wakeWorkers(executor);
  if (helps) {
    if (pinCaller) setThreadAffinity(cpuMaskOf(executor, 0));
    for (void* element; count > 0 && (element = vtl_LinkedBlockingQueue_poll(&executor.taskQueue)); --count) {
      run(executor, element);
      collect(element);
    }
    if (pinCaller) unpinCaller(executor.callerRestoreMask);
  }
  for (; count > 0; --count) {
    void* element = takeNext(executor.finishedQueue);
    if (!element) return VTL_STATUS_BAD_STATE;
    collect(element);
  }
  return VTL_STATUS_OK;
}

}  // namespace

// The queue wakes its consumers one after another, so one that waits for a processor would hold up all the rest.
void wakeWorkers(Executor& executor) {
  const int waiting = vtl_LinkedBlockingQueue_size(&executor.taskQueue);
  wakeSome(executor.taskQueue.notEmpty, waiting, executor.startedThreads);
}

vtl_Status startMissingThreads(Executor& executor) {
  const int most = std::min(executor.threadSlots, executor.taskQueue.capacity - callers(executor));
  const int wanted =
      executor.requestedThreads >= 0 ? executor.requestedThreads : onlineProcessors() - callers(executor);
  for (; executor.startedThreads < std::min(wanted, most); ++executor.startedThreads) {
    VTL_TRY(vtl_Thread_start(&executor.threads[executor.startedThreads], runWorker, &executor));
  }
  return VTL_STATUS_OK;
}

vtl_Status open(Executor& executor, int32_t threadSlots, int32_t capacity) {
  VTL_TRY(vtl_LinkedBlockingQueue_init(&executor.taskQueue, capacity));
  VTL_TRY(vtl_LinkedBlockingQueue_init(&executor.finishedQueue, capacity));
  executor.threads = allocate<vtl_Thread>(executor.env, threadSlots);
  if (!executor.threads) return VTL_STATUS_OUT_OF_MEMORY;
  for (vtl_Thread& thread : std::span(executor.threads, threadSlots)) vtl_construct_Thread(&thread, executor.env);
  executor.threadSlots = threadSlots;
  executor.activeWorkers = callers(executor);
  for (uint8_t cpu = 0; cpu < 32; ++cpu) {
    if (executor.cpuMask >> cpu & 1) executor.cpuList[executor.cpuCount++] = cpu;
  }
  return startMissingThreads(executor);
}

vtl_Status close(Executor& executor) {
  vtl_Status status = VTL_STATUS_OK;
  if (executor.threads) {
    status |= vtl_ParallelExecutor_shutdown(&executor);
    status |= vtl_ParallelExecutor_join(&executor);
    status |= stopThreads(executor);
    release(executor.env, executor.threads);
  }
  status |= vtl_destruct_LinkedBlockingQueue(&executor.taskQueue);
  return status | vtl_destruct_LinkedBlockingQueue(&executor.finishedQueue);
}

vtl_Status fork(Executor& executor, vtl_ParallelExecutorTaskFunc function, const void* args, uint32_t argBytes) {
  Task* task = vtl_ParallelExecutor_newTask(&executor, function, args, argBytes);
  if (!task) return VTL_STATUS_OUT_OF_MEMORY;
  const vtl_Status started = startMissingThreads(executor);
  if (vtl_ParallelExecutor_offer(&executor, task)) return started;
  release(executor.env, task);
  return started | VTL_STATUS_BAD_STATE;
}

vtl_Status join(Executor& executor, vtl_Status& results, bool helps) {
  vtl_Status status = VTL_STATUS_OK;
  for (int32_t pending; status == VTL_STATUS_OK && (pending = atomicLoad(executor.pendingTasks)) > 0;) {
    status = finishElements(executor, pending, helps, executor.pinWorkers, [&](void* task) {
      results |= static_cast<Task*>(task)->status;
      release(executor.env, task);
      --std::atomic_ref(executor.pendingTasks);
    });
  }
  return status;
}

vtl_Status execute(Executor& executor, vtl_Status& results) {
  vtl_Status status = VTL_STATUS_OK;
  // The finished queue must bring back nothing but this loop's markers.
  if (atomicLoad(executor.pendingTasks) > 0) status = VTL_STATUS_BAD_STATE | vtl_ParallelExecutor_join(&executor);

  const vtl_ParallelExecutorLoop& loop = executor.executeState;
  int32_t queued = 0;
  while (queued < loop.count && vtl_LinkedBlockingQueue_offer(&executor.taskQueue, loopItemMarker(executor))) ++queued;
  if (queued < loop.count) status |= VTL_STATUS_BAD_STATE;

  status |= finishElements(executor, queued, executor.callerParticipates, false, [](void*) {});
  results = atomicLoad(loop.result);
  return status;
}

void cancelWaitingTasks(Executor& executor) {
  vtl_LinkedBlockingQueue& finished = executor.finishedQueue;
  const ScopedLock held(finished.putLock);  // so that no worker takes the room between the test and the offer
  while (vtl_LinkedBlockingQueue_size(&finished) < finished.capacity) {
    void* element = vtl_LinkedBlockingQueue_poll(&executor.taskQueue);
    if (!element) return;
    if (element == loopItemMarker(executor)) {
      std::atomic_ref(executor.executeState.result) |= VTL_STATUS_CANCELLED;
    } else {
      static_cast<Task*>(element)->status = VTL_STATUS_CANCELLED;
    }
    vtl_LinkedBlockingQueue_offer(&finished, element);
  }
}

}  // namespace vtl::on_threads
