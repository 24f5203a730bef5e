/*
 * Reads both clocks through clock_gettime; the raw monotonic one, unlike CLOCK_MONOTONIC, is not
 * slewed by time synchronisation.
 */
#include "platform/clock.h"

namespace vtl {

uint64_t monotonicNanos() {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
}

bool readWallClock(timespec& now) { return clock_gettime(CLOCK_REALTIME, &now) == 0; }

}  // namespace vtl
