#include "concurrent/bands.h"

#include "base/try.h"
#include "concurrent/executor_modes.h"
#include "concurrent/kernel.h"
#include "concurrent/shared_word.h"

namespace vtl {
namespace {

int ceilingOf(int64_t value, int divisor) { return static_cast<int>((value + divisor - 1) / divisor); }

/// The tasks of one call. Each worker claims them one by one, so a call costs a fork for each worker, not each task.
struct Round {
  detail::Job job;
  uint32_t count;
  std::atomic<uint32_t> next = 0;
};

struct Claimer {
  Round* round;
  int worker;
};

vtl_Status claimTasks(void* args) {
  const auto [round, worker] = *static_cast<const Claimer*>(args);
  vtl_Status status = VTL_STATUS_OK;
  for (uint32_t index; (index = round->next.fetch_add(1, std::memory_order_relaxed)) < round->count;) {
    status |= round->job.call(round->job.body, static_cast<int>(index), worker);
  }
  return status;
}

vtl_Status runItem(detail::Job& job, int item, const vtl_PelWorkerInfo& info) {
  return job.call(job.body, item, static_cast<int>(info.worker));
}

constexpr vtl_PelKernel kItemKernel = itemKernel<detail::Job, runItem>();

bool isRunning(const vtl_ParallelExecutor* executor) {
  if (!executor) return false;
  return executor->pelRecord ? runningOrNull(executor->pelRecord->pel) != nullptr : executor->threads != nullptr;
}

}  // namespace

Rows Bands::operator[](int index) const {
  const auto start = [&](int64_t band) {
    const int64_t row = (band * numerator + bias) / denominator;
    return static_cast<int>(std::min<int64_t>((row + multiple - 1) / multiple * multiple, height));
  };
  return {start(index), start(index + 1)};
}

Bands bandsOfHeight(int height, int rowsPerBand) {
  rowsPerBand = std::max(rowsPerBand, 1);
  return {.count = ceilingOf(std::max(height, 0), rowsPerBand), .height = height, .numerator = rowsPerBand};
}

Bands eightBands(int height) { return bandsOfHeight(height, ceilingOf(height, 8 * 4) * 4); }

Bands ceilingBands(int height, int count) {
  Bands bands = evenBands(height, count);
  bands.bias = bands.count - 1;
  return bands;
}

Bands evenBands(int height, int count, int multiple) {
  count = std::max(count, 1);
  return {.count = count, .height = height, .numerator = height, .denominator = count, .multiple = multiple};
}

int bandCount(const vtl_ParallelExecutor* executor) {
  return std::max(vtl_ParallelExecutor_getTaskCapacity(executor), 1);
}

int workerCount(const vtl_ParallelExecutor* executor) {
  return std::max(vtl_ParallelExecutor_getNumberOfWorkers(executor), 1);
}

int workerCount(const vtl_Pel* pel) { return vtl_Pel_getNumberOfWorkers(pel); }

vtl_Status detail::runTasks(vtl_ParallelExecutor* executor, int count, int busy, Job job) {
  if (executor && atomicLoad(executor->shutdownFlag)) return VTL_STATUS_CANCELLED;
  if (busy <= 1 || !isRunning(executor)) executor = nullptr;

  Round round = {job, static_cast<uint32_t>(std::max(count, 0))};
  const int workers = std::min({busy, workerCount(executor), bandCount(executor)});
  // The caller takes the place of one worker, and of any that is slow to wake, unless the pool is bound to its CPUs.
  const bool standsIn = executor && !executor->pelRecord && !executor->pinWorkers;
  vtl_Status status = VTL_STATUS_OK;
  for (int worker = standsIn ? 1 : 0; worker < workers && status == VTL_STATUS_OK; ++worker) {
    const Claimer claimer = {&round, worker};
    status = vtl_ParallelExecutor_fork(executor, claimTasks, &claimer, sizeof claimer);
  }
  if (!standsIn) return status | vtl_ParallelExecutor_join(executor);

  on_threads::wakeWorkers(*executor);
  Claimer own = {&round, 0};
  vtl_Status results = claimTasks(&own);
  status |= on_threads::join(*executor, results, true);
  return status | results;
}

vtl_Status detail::runItems(vtl_Pel* pel, int count, Job job) {
  pel = count > 1 ? runningOrNull(pel) : nullptr;
  vtl_PelEvent event = 0;
  VTL_TRY(vtl_Pel_enqueueKernel(pel, &kItemKernel, &job, count, 0, nullptr, &event));
  return finishEvents(pel, {&event, 1});
}

}  // namespace vtl
