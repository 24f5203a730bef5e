// The two ways in which a worker pool runs its tasks. The exported functions check their arguments and choose one.
#pragma once

#include "vantil/concurrent/executor.h"

struct vtl_ParallelExecutorPelRecord {
  struct Slot {
    vtl_ParallelExecutorTaskFunc function;
    void* args;  ///< a copy on the heap
  };

  vtl_Pel* pel;
  int32_t slotCount;
  int32_t slotsInUse;
  Slot* slots;
  vtl_PelEvent* events;  ///< one for each slot
};

/// On the pool's own threads.
namespace vtl::on_threads {

/// After a failure, `close` frees what there is.
vtl_Status open(vtl_ParallelExecutor& executor, int32_t threadSlots, int32_t capacity);
vtl_Status close(vtl_ParallelExecutor& executor);

vtl_Status fork(vtl_ParallelExecutor& executor, vtl_ParallelExecutorTaskFunc function, const void* args,
                uint32_t argBytes);

/// A caller that `helps` runs the tasks that no worker has begun.
vtl_Status join(vtl_ParallelExecutor& executor, vtl_Status& results, bool helps);

/// Wakes as many workers as there are waiting tasks. A join does this by itself.
void wakeWorkers(vtl_ParallelExecutor& executor);

/// Runs the loop in `executeState`.
vtl_Status execute(vtl_ParallelExecutor& executor, vtl_Status& results);

/// Moves tasks that have not begun to the finished queue, as far as it has room. Whoever takes the rest cancels them.
void cancelWaitingTasks(vtl_ParallelExecutor& executor);

vtl_Status startMissingThreads(vtl_ParallelExecutor& executor);

}  // namespace vtl::on_threads

/// On a kernel queue.
namespace vtl::on_pel {

vtl_Status open(vtl_ParallelExecutor& executor, int32_t capacity);
vtl_Status close(vtl_ParallelExecutor& executor);

vtl_Status fork(vtl_ParallelExecutor& executor, vtl_ParallelExecutorTaskFunc function, const void* args,
                uint32_t argBytes);
vtl_Status join(vtl_ParallelExecutor& executor, vtl_Status& results);
vtl_Status execute(vtl_ParallelExecutor& executor, vtl_Status& results);

}  // namespace vtl::on_pel
