// What one round of parallel work costs when there is nothing to do, with the settings of a burst.

#include "concurrent/bands.h"
#include "side_by_side.h"
#include "support/workers.h"

namespace vtl::bench {
namespace {

constexpr int kThreads = 8;
constexpr int kTasks = 64;
constexpr int kItems = 1500;

/// Both sets of threads, alive at once as they are in a burst.
struct Workers {
  BenchHeap heap{1 << 20};
  test::TestPool pool{heap.env(), kThreads};
  test::TestQueue queue{heap.env(),
                        {.workers = kThreads, .callerParticipates = 1, .pinWorkers = 1, .waitMillis = 3000}};
};

void forkAndJoin64Tasks(benchmark::State& state) {
  Workers workers;
  sideBySide(state, [&] {
    vtl_Status status = VTL_STATUS_OK;
    for (int i = 0; i < kTasks; ++i) {
      status |= vtl_ParallelExecutor_fork(
          workers.pool.get(), [](void*) { return VTL_STATUS_OK; }, &i, sizeof i);
    }
    return status | vtl_ParallelExecutor_join(workers.pool.get());
  });
}

void roundOf64Bands(benchmark::State& state) {
  Workers workers;
  sideBySide(state, [&] { return forEachBand(workers.pool.get(), evenBands(3000, kTasks, 4), [](Rows) {}); });
}

void kernelOf1500Items(benchmark::State& state) {
  Workers workers;
  sideBySide(state, [&] { return forEachItem(workers.queue.get(), kItems, [](int) {}); });
}

void bandsThenKernel(benchmark::State& state) {
  Workers workers;
  sideBySide(state, [&] {
    const vtl_Status status = forEachBand(workers.pool.get(), evenBands(3000, kTasks, 4), [](Rows) {});
    return status | forEachItem(workers.queue.get(), kItems, [](int) {});
  });
}

BENCH_ROW(forkAndJoin64Tasks);
BENCH_ROW(roundOf64Bands);
BENCH_ROW(kernelOf1500Items);
BENCH_ROW(bandsThenKernel);

}  // namespace
}  // namespace vtl::bench
