// How the module's threads wait for one another.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/processors.h"
#include "vantil/concurrent/condition.h"

namespace vtl {

/// A time limit in milliseconds that never runs out.
inline constexpr int32_t kForever = -1;

inline vtl_Status awaitSignal(vtl_Condition& condition, int32_t millis) {
  return millis == kForever ? vtl_Condition_await(&condition) : vtl_Condition_awaitMillis(&condition, millis);
}

/// Wakes `wanted` of the `threads` that may be waiting; all of them take a single system call.
inline void wakeSome(vtl_Condition& condition, int wanted, int threads) {
  if (wanted >= threads) {
    vtl_Condition_signalAll(&condition);
  } else {
    for (int i = 0; i < wanted; ++i) vtl_Condition_signal(&condition);
  }
}

/// About as long as it takes to sleep and be woken.
inline constexpr uint64_t kWatchNanos = 50'000;

/// Watches for `happened` for `nanos`; false if it is time to sleep. It gives way to any thread that has work for this
/// processor.
template <class Predicate>
bool watchBriefly(const Predicate& happened, uint64_t nanos = kWatchNanos) {
  if (happened()) return true;
  const uint64_t start = monotonicNanos();
  do {
    yieldProcessor();
    if (happened()) return true;
  } while (start != 0 && monotonicNanos() - start < nanos);
  return false;
}

}  // namespace vtl
