// How the tracker shares rows or points among threads. No result depends on it.
#pragma once

#include <cstdint>

#include "concurrent/bands.h"

namespace vtl {

inline Bands sixteenBands(int count) { return evenBands(count, 16); }

/// The pool for a round of `work`, or none when the round is too small to share. Waking the threads and gathering
/// them again costs tens of microseconds on a quiet machine and some hundreds on a busy one, and most of the tracker's
/// rounds, on reduced images and a hundred points, take less than that on one thread. `work` and `leastShared` are in
/// whatever unit the caller counts.
inline vtl_ParallelExecutor* poolFor(vtl_ParallelExecutor* executor, int64_t work, int64_t leastShared) {
  return work >= leastShared ? executor : nullptr;
}

}  // namespace vtl
