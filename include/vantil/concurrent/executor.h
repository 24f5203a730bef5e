// The worker pool: one owner thread forks tasks and then joins them all.
//
// The pool runs its own threads or, when `pel` is set at init, hands its tasks to that kernel queue. A null pool runs
// each task at once on the caller.
#pragma once

#include "vantil/concurrent/blocking_queue.h"
#include "vantil/concurrent/pel.h"
#include "vantil/concurrent/thread.h"

/// `args` is the pool's copy of the forked argument record.
typedef vtl_Status (*vtl_ParallelExecutorTaskFunc)(void* args);

/// One item of a parallel loop.
typedef vtl_Status (*vtl_ParallelExecutorLoopFunc)(void* arg, int32_t index, int32_t count);

/// The head of a task record. The argument bytes follow it.
typedef struct vtl_ParallelExecutorTask {
  vtl_Status status;  ///< the function's result, or CANCELLED
  vtl_ParallelExecutorTaskFunc function;
} vtl_ParallelExecutorTask;

typedef struct vtl_ParallelExecutorLoop {
  vtl_Status result;
  vtl_ParallelExecutorLoopFunc function;
  void* arg;
  int32_t nextIndex;
  int32_t count;
} vtl_ParallelExecutorLoop;

typedef struct vtl_ParallelExecutorPelRecord vtl_ParallelExecutorPelRecord;

typedef struct vtl_ParallelExecutor {
  vtl_Env* env;

  // The settings. The owner writes them between construct and init, and a recycle keeps them.
  int32_t requestedThreads;     ///< default -1: one for each processor, less one for a participating caller
  uint32_t callerParticipates;  ///< default 0; the joining thread runs waiting tasks too
  uint32_t pinWorkers;          ///< default 1; worker k runs on the k-th CPU of `cpuMask`, cyclically
  uint32_t cpuMask;             ///< bit i is CPU i; default 0: worker k runs on CPU k
  uint32_t callerRestoreMask;   ///< the CPUs that a pinned caller gets back after a join; default 0: all
  vtl_Pel* pel;                 ///< default null; not owned, and must outlive the pool

  uint32_t shutdownFlag;
  int32_t threadSlots;
  int32_t startedThreads;
  int32_t activeWorkers;  ///< the next worker's index
  int32_t pendingTasks;   ///< queued and not yet collected
  vtl_LinkedBlockingQueue taskQueue;
  vtl_LinkedBlockingQueue finishedQueue;
  vtl_Thread* threads;
  uint8_t cpuList[32];
  int32_t cpuCount;
  vtl_ParallelExecutorLoop executeState;
  vtl_ParallelExecutorPelRecord* pelRecord;  ///< set while the pool runs on a kernel queue
} vtl_ParallelExecutor;

/// The heap bytes for init and for `tasks` records of `argBytes` each; 0xFFFFFFFF for arguments out of range.
VTL_API uint32_t vtl_ParallelExecutor_getBufferSize(int32_t threadSlots, int32_t capacity, int32_t argBytes,
                                                    int32_t tasks);

/// Gives the pool the default settings.
VTL_API vtl_Status vtl_construct_ParallelExecutor(vtl_ParallelExecutor* executor, vtl_Env* env);

/// Recycles the pool and starts its threads: at most `threadSlots`, and no more workers than `capacity`, the number of
/// tasks that can wait. Tasks that the recycle cancels leave the result OK. BAD_ARGUMENT if the pool was constructed
/// without an environment or if the settings leave nobody to run tasks.
VTL_API vtl_Status vtl_ParallelExecutor_init(vtl_ParallelExecutor* executor, int32_t threadSlots, int32_t capacity);

/// Refuses later forks with CANCELLED. On the pool's own threads, tasks that have not begun are cancelled too.
VTL_API vtl_Status vtl_ParallelExecutor_shutdown(vtl_ParallelExecutor* executor);

/// Shuts down, joins and stops the threads. The statuses of tasks not yet joined are part of the result.
VTL_API vtl_Status vtl_ParallelExecutor_recycle(vtl_ParallelExecutor* executor);
VTL_API vtl_Status vtl_destruct_ParallelExecutor(vtl_ParallelExecutor* executor);

/// Queues `function` with a copy of `args`. BAD_STATE if no more tasks can wait. A null pool passes `args` itself and
/// returns the function's result.
VTL_API vtl_Status vtl_ParallelExecutor_fork(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTaskFunc function,
                                             const void* args, uint32_t argBytes);

/// Waits for every task forked since the last join. Join ORs their statuses into its own; join2 stores their OR.
VTL_API vtl_Status vtl_ParallelExecutor_join(vtl_ParallelExecutor* executor);
VTL_API vtl_Status vtl_ParallelExecutor_join2(vtl_ParallelExecutor* executor, vtl_Status* results);

/// Runs `function` for each index below `count` (under 1: the number of workers), waits, and stores the OR of the
/// results. On the pool's own threads, BAD_STATE if only some items could be queued, or if forked tasks had to be
/// joined first.
VTL_API vtl_Status vtl_ParallelExecutor_execute(vtl_ParallelExecutor* executor, vtl_ParallelExecutorLoopFunc function,
                                                void* arg, int32_t count, vtl_Status* results);

/// How many tasks may be forked before a join, and how many can run at once. Both are 1 for a null pool.
VTL_API int32_t vtl_ParallelExecutor_getTaskCapacity(const vtl_ParallelExecutor* executor);
VTL_API int32_t vtl_ParallelExecutor_getNumberOfWorkers(const vtl_ParallelExecutor* executor);

// Direct access to task records and to the two queues. A pool on a kernel queue has neither: it gives null, 0, -1 for
// a count, and UNSUPPORTED.

/// A record whose argument bytes are zeroed (_v1) or copied from `args`; null if it cannot be made.
VTL_API vtl_ParallelExecutorTask* vtl_ParallelExecutor_newTask_v1(vtl_ParallelExecutor* executor,
                                                                  vtl_ParallelExecutorTaskFunc function,
                                                                  uint32_t argBytes);
VTL_API vtl_ParallelExecutorTask* vtl_ParallelExecutor_newTask(vtl_ParallelExecutor* executor,
                                                               vtl_ParallelExecutorTaskFunc function, const void* args,
                                                               uint32_t argBytes);

/// Returns a record that is the caller's to the heap.
VTL_API vtl_Status vtl_ParallelExecutor_deleteTask(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTask* task);

/// Hands a record to the pool. BAD_STATE if the queue is full; the record then stays the caller's.
VTL_API vtl_Status vtl_ParallelExecutor_fork_v1(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTask* task);

/// The same, waiting for room as the blocking queue's functions of these names do: 1 if queued, else 0.
VTL_API int32_t vtl_ParallelExecutor_put(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTask* task);
VTL_API int32_t vtl_ParallelExecutor_offer(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTask* task);
VTL_API int32_t vtl_ParallelExecutor_offerMillis(vtl_ParallelExecutor* executor, vtl_ParallelExecutorTask* task,
                                                 int32_t millis);

/// A finished record, which is then the caller's to delete, or null.
VTL_API vtl_ParallelExecutorTask* vtl_ParallelExecutor_take(vtl_ParallelExecutor* executor);
VTL_API vtl_ParallelExecutorTask* vtl_ParallelExecutor_poll(vtl_ParallelExecutor* executor);
VTL_API vtl_ParallelExecutorTask* vtl_ParallelExecutor_pollMillis(vtl_ParallelExecutor* executor, int32_t millis);

/// The tasks not yet collected, those of them that have not begun, and those that have finished. -1 for a null pool.
VTL_API int32_t vtl_ParallelExecutor_getNumberOfTasks(const vtl_ParallelExecutor* executor);
VTL_API int32_t vtl_ParallelExecutor_getNumberOfWaitingTasks(const vtl_ParallelExecutor* executor);
VTL_API int32_t vtl_ParallelExecutor_getNumberOfFinishedTasks(const vtl_ParallelExecutor* executor);
