// A worker pool whose tasks run on a kernel queue.
#include <algorithm>
#include <span>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/executor_modes.h"
#include "concurrent/kernel.h"

namespace vtl::on_pel {
namespace {

using Record = vtl_ParallelExecutorPelRecord;

vtl_Status runTask(Record::Slot& slot) { return slot.function(slot.args); }

vtl_Status runLoopItem(vtl_ParallelExecutorLoop& loop, int item, const vtl_PelWorkerInfo&) {
  return loop.function(loop.arg, item, loop.count);
}

constexpr vtl_PelKernel kTaskKernel = taskKernel<Record::Slot, runTask>();
constexpr vtl_PelKernel kLoopKernel = itemKernel<vtl_ParallelExecutorLoop, runLoopItem>();

}  // namespace

vtl_Status open(vtl_ParallelExecutor& executor, int32_t capacity) {
  // A slot stays in use until the next join, even after its task has finished, so a capacity of 8
  // allows 16 forks between joins.
  const int64_t slotCount = 2 * int64_t{capacity};
  Scratch<Record> record(executor.env, 1);
  Scratch<Record::Slot> slots(executor.env, slotCount);
  Scratch<vtl_PelEvent> events(executor.env, slotCount);
  // The blocks pass to the pool only once all three are there. After a failure `pelRecord` is
  // still null, so init's recycle takes the threaded close, which finds no threads to stop.
  if (!record || !slots || !events) return VTL_STATUS_OUT_OF_MEMORY;
  record[0] = {executor.pel, static_cast<int32_t>(slotCount), 0, slots.keep(), events.keep()};
  executor.pelRecord = record.keep();
  return VTL_STATUS_OK;
}

vtl_Status close(vtl_ParallelExecutor& executor) {
  const vtl_Status status = vtl_ParallelExecutor_join(&executor);
  release(executor.env, executor.pelRecord->events);
  release(executor.env, executor.pelRecord->slots);
  release(executor.env, executor.pelRecord);
  return status;
}

vtl_Status fork(vtl_ParallelExecutor& executor, vtl_ParallelExecutorTaskFunc function, const void* args,
                uint32_t argBytes) {
  Record& record = *executor.pelRecord;
  if (record.slotsInUse == record.slotCount) return VTL_STATUS_BAD_STATE;
  Scratch<uint8_t> copy(executor.env, argBytes);
  if (!copy) return VTL_STATUS_OUT_OF_MEMORY;
  std::copy_n(static_cast<const uint8_t*>(args), argBytes, copy.data());

  // The queue is given the addresses of the slot and the event, so neither array may move while a
  // task is pending.
  Record::Slot& slot = record.slots[record.slotsInUse] = {function, copy.data()};
  vtl_PelEvent& event = record.events[record.slotsInUse] = 0;
  // On failure the Scratch still owns the copy and `slotsInUse` has not moved, so the next fork
  // reuses the slot and no join releases these arguments a second time.
  VTL_TRY(vtl_Pel_enqueueTask(record.pel, &kTaskKernel, &slot, 0, nullptr, &event));
  copy.keep();
  ++record.slotsInUse;
  return VTL_STATUS_OK;
}

vtl_Status join(vtl_ParallelExecutor& executor, vtl_Status& results) {
  Record& record = *executor.pelRecord;
  // Tasks read their argument copies while they run, so these are freed only after the wait for
  // the events.
  const vtl_Status status = finishEvents(record.pel, std::span(record.events, record.slotsInUse), &results);
  for (Record::Slot& slot : std::span(record.slots, record.slotsInUse)) release(executor.env, slot.args);
  record.slotsInUse = 0;
  return status;
}

vtl_Status execute(vtl_ParallelExecutor& executor, vtl_Status& results) {
  vtl_Pel* pel = executor.pelRecord->pel;
  vtl_ParallelExecutorLoop& loop = executor.executeState;
  vtl_PelEvent event = 0;
  VTL_TRY(vtl_Pel_enqueueKernel(pel, &kLoopKernel, &loop, loop.count, 0, nullptr, &event));
  // `loop` is the executor's own record, which the next execute overwrites, so the items must
  // finish before this returns.
  return finishEvents(pel, {&event, 1}, &results);
}

}  // namespace vtl::on_pel
