/*
 * Public calls of a pool of worker threads that runs kernels and tasks, which can wait for one
 * another through events. The calls check their arguments and enter PelScheduler through visit, or
 * through visitAndWait where the caller may help with the work while it waits. Init copies the
 * parameters, sets up the lock and conditions and starts the threads, which stay in the
 * scheduler's work loop until recycle stops and joins them. With a null pool, an enqueue runs the
 * kernel at once on the calling thread.
 */
#include "vantil/concurrent/pel.h"

#include <algorithm>
#include <cstring>

#include "base/try.h"
#include "concurrent/kernel.h"
#include "concurrent/pel_scheduler.h"
#include "concurrent/shared_word.h"
#include "concurrent/waiting.h"

namespace vtl {
namespace {

constexpr uint32_t kDefaultWaitMillis = 3000;
constexpr uint32_t kProfilingInfoTypes = 4;

// Read atomically because callers ask before they hold the lock, while stop may be clearing the
// flag.
bool isRunning(const vtl_Pel* pel) { return pel && atomicLoad(pel->initialised); }

int32_t waitSlice(const vtl_Pel& pel) {
  // Values above INT32_MAX are capped, since the cast would turn them negative.
  return static_cast<int32_t>(std::min<uint32_t>(pel.active.waitMillis, INT32_MAX));
}

/// Runs `step(scheduler)` under the queue's lock. A queue that is not running gives OK.
template <class Step>
vtl_Status visit(vtl_Pel* pel, const Step& step) {
  // Tested before the lock is touched, because the lock is only set up once the pool has been
  // started. The pool can still stop in between, so the scheduler's loops test the flag again
  // under the lock.
  if (!isRunning(pel)) return VTL_STATUS_OK;
  PelScheduler scheduler(*pel);
  VTL_TRY(scheduler.status());
  return step(scheduler);
}

/// The same for a step that waits, after which a caller that helped gets its CPUs back.
template <class Step>
vtl_Status visitAndWait(vtl_Pel* pel, const Step& step) {
  // Stays false if the step never ran, so a null pel is not dereferenced below.
  bool confined = false;
  const vtl_Status status = visit(pel, [&](PelScheduler& scheduler) {
    confined = scheduler.isConfinedCaller();
    return step(scheduler);
  });
  if (confined) unpinCaller(pel->active.restoreMask);
  return status;
}

vtl_Status runWorker(void* self) {
  auto* pel = static_cast<vtl_Pel*>(self);
  const vtl_PelParams& params = pel->active;
  if (params.threadStartHook) params.threadStartHook(params.hookArg);
  const vtl_Status status = visit(pel, [](PelScheduler& scheduler) { return scheduler.work(); });
  if (params.threadEndHook) params.threadEndHook(params.hookArg);
  return status;
}

/// Gives the workers the CPUs of the mask from the highest down, starting over when they run out.
void assignCpus(vtl_Pel& pel) {
  // Without a mask the lowest CPUs are used, one for each worker: 4 workers give binary 1111.
  const uint32_t mask = pel.active.cpuMask != 0 ? pel.active.cpuMask : (1u << pel.active.workers) - 1;
  // (cpu + 31) % 32 steps down by one and goes from 0 to 31. Mask binary 101 with 3 workers gives
  // CPUs 2, 0 and 2.
  for (int worker = 0, cpu = 31; worker < pel.active.workers; cpu = (cpu + 31) % 32) {
    if (mask >> cpu & 1) pel.cpuList[worker++] = static_cast<uint8_t>(cpu);
  }
}

vtl_Status start(vtl_Pel& pel, int threadCount) {
  assignCpus(pel);
  PelScheduler::reset(pel);
  VTL_TRY(vtl_Lock_init(&pel.lock, VTL_LOCK_REENTRANT));
  VTL_TRY(vtl_Condition_init(&pel.schedulerCondition, &pel.lock));
  VTL_TRY(vtl_Condition_init(&pel.eventCondition, &pel.lock));
  // Must be set before the first thread starts, or runWorker would find the pool not running and
  // leave at once. If a later thread fails to start, the flag also lets recycle stop those already
  // running.
  pel.initialised = 1;
  for (vtl_Thread& thread : std::span(pel.threads, threadCount)) VTL_TRY(vtl_Thread_start(&thread, runWorker, &pel));
  return VTL_STATUS_OK;
}

vtl_Status runSerially(const vtl_PelKernel& kernel, void* args, uint32_t itemCount) {
  const vtl_PelWorkerInfo info = {nullptr, 0, itemCount, 0};
  if (itemCount == 0) return kernel.body.task(args, &info);
  vtl_Status result = VTL_STATUS_OK;
  // A failing item does not stop the rest; the statuses are ORed.
  for (uint32_t index = 0; index < itemCount; ++index) result |= kernel.body.item(args, index, &info);
  return result;
}

vtl_Status enqueue(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, uint32_t itemCount, int32_t dependencyCount,
                   const vtl_PelEvent* dependencies, vtl_PelEvent* event) {
  if (!kernel || !kernel->launcher) return VTL_STATUS_BAD_ARGUMENT;
  if (dependencyCount < 0 || (dependencyCount > 0 && !dependencies)) return VTL_STATUS_BAD_ARGUMENT;
  // On this path earlier kernels had ended when their enqueue returned, so the dependencies are
  // not looked at, and event is left unwritten.
  if (!pel) return runSerially(*kernel, args, itemCount);
  return visit(pel, [&](PelScheduler& scheduler) {
    return scheduler.enqueue(kernel->launcher, args, itemCount, std::span(dependencies, dependencyCount),
                             waitSlice(*pel), event);
  });
}

}  // namespace

// Maps a pool that is not running to null, the value for which enqueue uses the calling thread.
vtl_Pel* runningOrNull(vtl_Pel* pel) { return isRunning(pel) ? pel : nullptr; }

vtl_Status finishEvents(vtl_Pel* pel, std::span<const vtl_PelEvent> events, vtl_Status* results) {
  vtl_Status combined = VTL_STATUS_OK;
  const vtl_Status status = visitAndWait(events.empty() ? nullptr : pel, [&](PelScheduler& scheduler) {
    VTL_TRY(scheduler.waitFor(events, kForever));
    vtl_Status collected = VTL_STATUS_OK;
    for (const vtl_PelEvent event : events) {
      vtl_Status result = VTL_STATUS_OK;
      // The result must be read first, as the release may free the event's slot.
      collected |= scheduler.readResult(event, result);
      collected |= scheduler.release(event);
      combined |= result;
    }
    return collected;
  });
  // Without a place for them, the kernels' results are merged into the returned status.
  if (!results) return status | combined;
  *results = combined;
  return status;
}

}  // namespace vtl

using namespace vtl;

uint32_t vtl_Pel_getBufferSize() {
  // Callers' work buffers are sized for four locks, though init takes one.
  return 4 * vtl_Lock_getBufferSize(VTL_LOCK_REENTRANT) + 2 * vtl_Condition_getBufferSize() +
         VTL_PEL_MAX_THREADS * vtl_Thread_getBufferSize();
}

vtl_Status vtl_construct_Pel(vtl_Pel* pel, vtl_Env* env) {
  if (!pel) return VTL_STATUS_BAD_ARGUMENT;
  std::memset(pel, 0, sizeof *pel);
  pel->env = env;
  VTL_TRY(vtl_construct_Lock(&pel->lock, env));
  VTL_TRY(vtl_construct_Condition(&pel->schedulerCondition, env));
  VTL_TRY(vtl_construct_Condition(&pel->eventCondition, env));
  for (vtl_Thread& thread : pel->threads) VTL_TRY(vtl_construct_Thread(&thread, env));
  return vtl_Pel_resetParams(&pel->params);
}

// Leaves workers at 0, which lets init choose the number, and keeps the hooks and their argument.
vtl_Status vtl_Pel_resetParams(vtl_PelParams* params) {
  if (!params) return VTL_STATUS_BAD_ARGUMENT;
  *params = {.callerParticipates = 1,
             .waitMillis = kDefaultWaitMillis,
             .hookArg = params->hookArg,
             .threadStartHook = params->threadStartHook,
             .threadEndHook = params->threadEndHook};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Pel_init(vtl_Pel* pel) {
  VTL_TRY(vtl_Pel_recycle(pel));
  // The running pool uses this copy, so later changes to params take effect only at the next init.
  vtl_PelParams& params = pel->active = pel->params;
  const int callers = params.callerParticipates ? 1 : 0;
  // workers includes a participating caller: 8 workers then mean 7 threads, and 1 worker means
  // none, so that work gets done only while a caller waits.
  if (params.workers < 1) params.workers = std::min(onlineProcessors(), VTL_PEL_MAX_THREADS + callers);
  if (params.workers - callers > VTL_PEL_MAX_THREADS) return VTL_STATUS_BAD_ARGUMENT;

  const vtl_Status status = start(*pel, params.workers - callers);
  return status == VTL_STATUS_OK ? status : status | vtl_Pel_recycle(pel);
}

vtl_Status vtl_Pel_recycle(vtl_Pel* pel) {
  if (!pel) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(visit(pel, [](PelScheduler& scheduler) {
    scheduler.stop();
    return VTL_STATUS_OK;
  }));
  // Joined without the lock, which the workers need in order to leave. Only then can the
  // conditions go, and last the lock that they were set up with.
  for (vtl_Thread& thread : pel->threads) VTL_TRY(vtl_Thread_join(&thread));
  VTL_TRY(vtl_Condition_recycle(&pel->eventCondition));
  VTL_TRY(vtl_Condition_recycle(&pel->schedulerCondition));
  return vtl_Lock_recycle(&pel->lock);
}

vtl_Status vtl_destruct_Pel(vtl_Pel* pel) {
  // If a thread cannot be joined, the early return keeps the struct that it may still use.
  VTL_TRY(vtl_Pel_recycle(pel));
  std::memset(pel, 0, sizeof *pel);
  return VTL_STATUS_OK;
}

vtl_Status vtl_Pel_getParams(const vtl_Pel* pel, vtl_PelParams* params) {
  if (!params) return VTL_STATUS_BAD_ARGUMENT;
  if (isRunning(pel)) {
    *params = pel->active;
  } else {
    *params = {};
    // The struct was cleared first because resetParams would keep whatever hook values it held.
    vtl_Pel_resetParams(params);
    params->workers = 1;
  }
  return VTL_STATUS_OK;
}

int32_t vtl_Pel_getNumberOfWorkers(const vtl_Pel* pel) { return isRunning(pel) ? pel->active.workers : 1; }

vtl_Status vtl_Pel_execute(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t count) {
  vtl_PelEvent event = 0;
  VTL_TRY(vtl_Pel_enqueueKernel(pel, kernel, args, count, 0, nullptr, &event));
  vtl_Status unreported;
  return finishEvents(pel, {&event, 1}, &unreported);
}

vtl_Status vtl_Pel_enqueueKernel(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t count,
                                 int32_t dependencyCount, const vtl_PelEvent* dependencies, vtl_PelEvent* event) {
  // 0 must not get through, since enqueue would take it for a task.
  if (count < 1) return VTL_STATUS_BAD_ARGUMENT;
  return enqueue(pel, kernel, args, count, dependencyCount, dependencies, event);
}

vtl_Status vtl_Pel_enqueueTask(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t dependencyCount,
                               const vtl_PelEvent* dependencies, vtl_PelEvent* event) {
  return enqueue(pel, kernel, args, 0, dependencyCount, dependencies, event);
}

vtl_Status vtl_Pel_waitForEvents(vtl_Pel* pel, int32_t count, const vtl_PelEvent* events) {
  if (count < 1 || !events) return VTL_STATUS_BAD_ARGUMENT;
  // waitSlice reads *pel inside the step, which does not run for a null pel.
  return visitAndWait(
      pel, [&](PelScheduler& scheduler) { return scheduler.waitFor(std::span(events, count), waitSlice(*pel)); });
}

vtl_Status vtl_Pel_finish(vtl_Pel* pel) {
  return visitAndWait(pel, [&](PelScheduler& scheduler) { return scheduler.waitForAll(waitSlice(*pel)); });
}

vtl_Status vtl_Pel_retainEvent(vtl_Pel* pel, vtl_PelEvent event) {
  return visit(pel, [&](PelScheduler& scheduler) { return scheduler.retain(event); });
}

vtl_Status vtl_Pel_releaseEvent(vtl_Pel* pel, vtl_PelEvent event) {
  return visit(pel, [&](PelScheduler& scheduler) { return scheduler.release(event); });
}

vtl_Status vtl_Pel_getEventInfo(vtl_Pel* pel, vtl_PelEvent event, uint32_t infoType, uint32_t* info) {
  if (infoType != VTL_PEL_EVENT_INFO_RESULT || !info) return VTL_STATUS_BAD_ARGUMENT;
  // visit skips the step for a pool that is not running, so the result is set here.
  if (!isRunning(pel)) *info = 0;
  return visit(pel, [&](PelScheduler& scheduler) { return scheduler.readResult(event, *info); });
}

vtl_Status vtl_Pel_getEventProfilingInfo(vtl_Pel*, vtl_PelEvent, uint32_t infoType, uint64_t* info) {
  if (infoType >= kProfilingInfoTypes || !info) return VTL_STATUS_BAD_ARGUMENT;
  *info = 0;
  return VTL_STATUS_OK;
}
