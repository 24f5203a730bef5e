// Runs a lambda over row bands on the worker pool, or over items on the kernel queue.
//
//   return forEachBand(executor, eightBands(height), [&](Rows rows) {
//     for (int y : rows) filterRow(dst.row(y), src.row(y));
//   });
//
// A body returns void or a vtl_Status. Each call waits for all of its work and returns the OR of every status met; one
// body's failure does not stop the others. The caller works too, unless the pool pins its threads. Without running
// threads, it does all of the work, in order. A worker's task that the pool cannot take, as when its heap is full,
// makes the call fail with that status, OUT_OF_MEMORY there. The tasks that were taken, and the caller where it works
// too, still claim every band, so such a failure may come with the work done in part or in full. On a pool that pins
// its threads, as one does by default, the caller runs no band: when the first task is not taken, no band runs and
// nothing is done.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/rows.h"
#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"

namespace vtl {

/// `count` adjoining bands, some of which may be empty. Any type with `count` and `operator[]` can stand in for it.
struct Bands {
  int count;
  int height;
  // Band i starts at (i * numerator + bias) / denominator, rounded up to the multiple and cut at the height.
  int numerator;
  int denominator = 1;
  int bias = 0;
  int multiple = 1;

  Rows operator[](int index) const;
};

/// Bands of `rowsPerBand` rows; the last may be lower.
Bands bandsOfHeight(int height, int rowsPerBand);

/// At most eight bands, of the lowest multiple of 4 rows that will do.
Bands eightBands(int height);

/// `count` bands; band i starts at ceil(i * height / count).
Bands ceilingBands(int height, int count);

/// `count` bands; band i starts at floor(i * height / count), rounded up to `multiple`.
Bands evenBands(int height, int count, int multiple = 1);

/// The pool's task capacity, the usual number of bands. At least 1.
int bandCount(const vtl_ParallelExecutor* executor);

/// How many bodies can run at once. At least 1.
int workerCount(const vtl_ParallelExecutor* executor);
int workerCount(const vtl_Pel* pel);

/// The pool for a round of `work`, or none when the round is too small to share, so that its bands run in order on
/// the caller. Waking the threads and gathering them again costs tens of microseconds on a quiet machine and some
/// hundreds on a busy one: a round worth sharing takes longer than that on one thread. `work` and `leastShared` are in
/// whatever unit the caller counts (pixels, samples, candidates), and `leastShared` comes from a measurement.
inline vtl_ParallelExecutor* poolFor(vtl_ParallelExecutor* executor, int64_t work, int64_t leastShared) {
  return work >= leastShared ? executor : nullptr;
}

namespace detail {

/// A body without its type, so that the machinery behind it is compiled once.
struct Job {
  const void* body;
  vtl_Status (*call)(const void* body, int index, int worker);
};

/// Calls a body with one argument or with both, whichever it takes.
template <class Body, class First>
vtl_Status call(const Body& body, First first, int second) {
  const auto run = [&] {
    if constexpr (std::is_invocable_v<const Body&, First, int>) {
      return body(first, second);
    } else {
      return body(first);
    }
  };
  if constexpr (std::is_void_v<decltype(run())>) {
    run();
    return VTL_STATUS_OK;
  } else {
    return run();
  }
}

template <class Body>
Job jobOf(const Body& body) {
  return {&body,
          [](const void* self, int index, int worker) { return call(*static_cast<const Body*>(self), index, worker); }};
}

template <class Rule>
int countNonEmpty(const Rule& bands) {
  int count = 0;
  for (int index = 0; index < bands.count; ++index) count += !bands[index].empty();
  return count;
}

/// Only `busy` of the `count` tasks have work, and no more threads than that are woken.
vtl_Status runTasks(vtl_ParallelExecutor* executor, int count, int busy, Job job);
vtl_Status runItems(vtl_Pel* pel, int count, Job job);

}  // namespace detail

/// Runs `body(index)` for each index below `count`, or `body(index, worker)`: `worker` is below workerCount(executor),
/// and never the same for two bodies that run at once. A body must not use the same pool. CANCELLED after a shutdown.
template <class Body>
vtl_Status forEachTask(vtl_ParallelExecutor* executor, int count, const Body& body) {
  return detail::runTasks(executor, count, count, detail::jobOf(body));
}

/// The same for `body(rows)` or `body(rows, index)` and each band that is not empty.
template <class Rule, class Body>
vtl_Status forEachBand(vtl_ParallelExecutor* executor, const Rule& bands, const Body& body) {
  const auto task = [&](int index) {
    const Rows rows = bands[index];
    return rows.empty() ? VTL_STATUS_OK : detail::call(body, rows, index);
  };
  return detail::runTasks(executor, bands.count, detail::countNonEmpty(bands), detail::jobOf(task));
}

/// Runs `body(rows)` in the pool's usual number of bands, which start on whole chroma rows.
template <class Body>
vtl_Status forEachWholeBand(vtl_ParallelExecutor* executor, int height, const Body& body) {
  return forEachBand(executor, evenBands(height, bandCount(executor), 4), body);
}

/// Runs `body(y)` for each row below `height`, in those bands.
template <class Body>
vtl_Status forEachRow(vtl_ParallelExecutor* executor, int height, const Body& body) {
  return forEachWholeBand(executor, height, [&](Rows rows) {
    for (int y : rows) body(y);
  });
}

/// Runs `body(item)` or `body(item, worker)` on the kernel queue; `worker` is below workerCount(pel). As for any
/// kernel, a `count` under 1 is BAD_ARGUMENT.
template <class Body>
vtl_Status forEachItem(vtl_Pel* pel, int count, const Body& body) {
  return detail::runItems(pel, count, detail::jobOf(body));
}

/// Runs `body(rows)` on the kernel queue for strips of 16 rows: enough that neighbouring workers seldom meet in one
/// cache line or source row. A `height` under 1 is BAD_ARGUMENT.
template <class Body>
vtl_Status forEachStrip(vtl_Pel* pel, int height, const Body& body) {
  const Bands strips = bandsOfHeight(height, 16);
  return forEachItem(pel, strips.count, [&](int item) { return body(strips[item]); });
}

}  // namespace vtl
