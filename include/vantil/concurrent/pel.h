// The kernel queue: runs kernels of many items, and single tasks, on a set of workers, in the order of their
// dependencies. A thread that waits for work helps to run it, so a body may itself enqueue and wait.
//
// A null queue runs the work at once on the caller. A queue that is not initialised runs nothing and reports OK.
#pragma once

#include "vantil/concurrent/condition.h"
#include "vantil/concurrent/thread.h"

enum {
  VTL_PEL_MAX_THREADS = 16,                       ///< a participating caller is one more worker
  VTL_PEL_MAX_WORKERS = VTL_PEL_MAX_THREADS + 1,  ///< every worker index is below this
  VTL_PEL_EVENT_SLOTS = 16384,
  VTL_PEL_DEPENDENCY_LINKS = 16384,
  VTL_PEL_RANGES = 256,
};

/// What vtl_Pel_getEventInfo can tell, and its answer for an event that has not finished.
enum { VTL_PEL_EVENT_INFO_RESULT = 0 };
enum { VTL_PEL_EVENT_UNFINISHED = 1 };

/// The handle of an enqueued kernel or task. Every value, 0 included, can be one.
typedef uint32_t vtl_PelEvent;

typedef struct vtl_PelParams {
  int32_t workers;              ///< a participating caller included; 0 or less: one for each processor
  uint32_t cpuMask;             ///< the CPUs to run on (bit i is CPU i); 0 pins to the lowest `workers` CPUs
  uint32_t restoreMask;         ///< the CPUs that a confined caller gets back after a wait; 0: all
  uint32_t callerParticipates;  ///< a waiting caller runs work as worker 0
  uint32_t pinWorkers;          ///< each worker runs items on one CPU of the mask, from the highest down
  uint32_t stealing;            ///< workers take halves of the fullest range, instead of an equal share each
  uint32_t waitMillis;          ///< an explicit wait gives up when the queue has made no progress for this long
  void* hookArg;
  void (*threadStartHook)(void* hookArg);  ///< optional; each worker thread calls it first
  void (*threadEndHook)(void* hookArg);    ///< optional; and this last
} vtl_PelParams;

typedef struct vtl_PelWorkerInfo {
  struct vtl_Pel* pel;  ///< null when there is no queue
  uint32_t worker;      ///< no two bodies of one kernel run with the same index at once
  uint32_t itemCount;   ///< 0 for a task
  vtl_PelEvent event;
} vtl_PelWorkerInfo;

typedef union vtl_PelKernelBody {
  vtl_Status (*item)(void* args, uint32_t index, const vtl_PelWorkerInfo* info);
  vtl_Status (*task)(void* args, const vtl_PelWorkerInfo* info);
} vtl_PelKernelBody;

/// Claims indices by atomic increments of `counter` until one reaches `end`, calls the body for each, and returns the
/// OR of the results. While `*maskApplied` is 0, it first tries to confine the thread to `cpuMask` and records success.
typedef vtl_Status (*vtl_PelKernelLauncher)(const vtl_PelWorkerInfo* info, void* args, uint32_t* counter, uint32_t end,
                                            uint32_t cpuMask, uint32_t* maskApplied);

/// A queue calls only the launcher. Without a queue, the body is called directly.
typedef struct vtl_PelKernel {
  vtl_PelKernelLauncher launcher;
  vtl_PelKernelBody body;
} vtl_PelKernel;

/// One worker's share of a kernel's items, padded so that workers do not contend for a cache line.
typedef struct vtl_PelRange {
  uint32_t begin;
  uint32_t end;
  uint8_t padding[56];
} vtl_PelRange;

typedef struct vtl_PelEventSlot {
  struct vtl_PelEventSlot* nextReady;
  vtl_PelKernelLauncher launcher;
  void* args;
  vtl_PelRange* ranges;  ///< one for each worker while it runs; null if they all claim from `nextItem`
  vtl_PelEvent id;       ///< its low bits are the slot's index
  vtl_Status result;
  int32_t refCount;
  uint32_t itemCount;
  uint32_t nextItem;
  uint32_t runners;  ///< bit w: worker w is running it
  uint16_t stage;
  uint16_t pending;  ///< unfinished events that it waits for
  uint16_t firstDependent;
  uint16_t lastDependent;
} vtl_PelEventSlot;

/// An entry in a list of the slots that wait for one event.
typedef struct vtl_PelDependencyLink {
  uint16_t next;
  uint16_t slot;
} vtl_PelDependencyLink;

/// The owner writes `params` between construct and init; the rest is private. It is over a megabyte large.
typedef struct vtl_Pel {
  vtl_PelParams params;
  vtl_Env* env;
  uint32_t initialised;
  vtl_PelParams active;

  vtl_PelEventSlot slots[VTL_PEL_EVENT_SLOTS];
  vtl_PelDependencyLink links[VTL_PEL_DEPENDENCY_LINKS];
  vtl_PelRange ranges[VTL_PEL_RANGES];
  uint8_t freeGroups[VTL_PEL_RANGES];  ///< a stack of the first entries of unused groups of `workers` ranges
  int32_t freeGroupCount;
  int32_t freeSlotCount;
  int32_t freeLinkCount;
  uint16_t firstFreeLink;
  vtl_PelEvent nextHandle;

  vtl_PelEventSlot* readyHead;
  vtl_PelEventSlot* readyTail;
  uint32_t enqueuedCount;
  uint32_t finishedCount;

  vtl_Lock lock;                     ///< guards everything but the item counters; no body runs under it
  vtl_Condition schedulerCondition;  ///< idle worker threads sleep here
  vtl_Condition eventCondition;      ///< and waiting callers here
  uint32_t schedulerSignals;         ///< each counts its condition's signals, for threads that are not yet asleep
  uint32_t eventSignals;
  uint32_t stealLock;

  vtl_Thread threads[VTL_PEL_MAX_THREADS];
  uint64_t threadIds[VTL_PEL_MAX_WORKERS];  ///< by worker index
  int32_t nextWorker;
  uint8_t cpuList[VTL_PEL_MAX_WORKERS];
} vtl_Pel;

/// The heap bytes to set aside for init. Nothing is allocated after it.
VTL_API uint32_t vtl_Pel_getBufferSize(void);

/// Gives the queue the default parameters.
VTL_API vtl_Status vtl_construct_Pel(vtl_Pel* pel, vtl_Env* env);

/// The defaults: a worker for each processor, the caller among them, not pinned, waits of 3 s. The hooks stay.
VTL_API vtl_Status vtl_Pel_resetParams(vtl_PelParams* params);

/// Recycles the queue and starts its threads. BAD_ARGUMENT if `workers` asks for more than 16 of them.
VTL_API vtl_Status vtl_Pel_init(vtl_Pel* pel);

/// Stops the threads; work that has not begun is abandoned. Recycle keeps `params`, destruct zeroes the object.
VTL_API vtl_Status vtl_Pel_recycle(vtl_Pel* pel);
VTL_API vtl_Status vtl_destruct_Pel(vtl_Pel* pel);

/// The parameters in force. A null queue, or one that is not initialised, has the defaults and one worker.
VTL_API vtl_Status vtl_Pel_getParams(const vtl_Pel* pel, vtl_PelParams* params);
VTL_API int32_t vtl_Pel_getNumberOfWorkers(const vtl_Pel* pel);

/// Runs items 0 to `count` - 1, at least one, and waits for them however long they take. Only without a queue are
/// their results returned; to learn them otherwise, enqueue the kernel and read its event.
VTL_API vtl_Status vtl_Pel_execute(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t count);

/// Enqueues work that starts when the listed events have finished; `args` must live until it is done. If an event that
/// it had to wait for fails, it runs nothing and finishes with that result ORed with CANCELLED. `event`, if given,
/// receives a handle to release. TIMEOUT if the queue stays full. Without a queue the work's own results are returned
/// and no handle is stored.
VTL_API vtl_Status vtl_Pel_enqueueKernel(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t count,
                                         int32_t dependencyCount, const vtl_PelEvent* dependencies,
                                         vtl_PelEvent* event);
VTL_API vtl_Status vtl_Pel_enqueueTask(vtl_Pel* pel, const vtl_PelKernel* kernel, void* args, int32_t dependencyCount,
                                       const vtl_PelEvent* dependencies, vtl_PelEvent* event);

/// Waits for the listed events, at least one, or for everything enqueued. After TIMEOUT the work is still under way.
VTL_API vtl_Status vtl_Pel_waitForEvents(vtl_Pel* pel, int32_t count, const vtl_PelEvent* events);
VTL_API vtl_Status vtl_Pel_finish(vtl_Pel* pel);

/// Adds or drops a reference. A finished event without one is stale. BAD_STATE if the event has no reference.
VTL_API vtl_Status vtl_Pel_retainEvent(vtl_Pel* pel, vtl_PelEvent event);
VTL_API vtl_Status vtl_Pel_releaseEvent(vtl_Pel* pel, vtl_PelEvent event);

/// For VTL_PEL_EVENT_INFO_RESULT, the OR of the event's results, or VTL_PEL_EVENT_UNFINISHED. BAD_STATE if it is stale.
VTL_API vtl_Status vtl_Pel_getEventInfo(vtl_Pel* pel, vtl_PelEvent event, uint32_t infoType, uint32_t* info);

/// The queue keeps no timings: each of the types 0 to 3 gives 0.
VTL_API vtl_Status vtl_Pel_getEventProfilingInfo(vtl_Pel* pel, vtl_PelEvent event, uint32_t infoType, uint64_t* info);
