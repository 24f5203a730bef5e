// The system's clocks.
#pragma once

#include <cstdint>
#include <ctime>

namespace vtl {

/// Nanoseconds of the raw monotonic clock; 0 if it cannot be read.
uint64_t monotonicNanos();

/// The wall-clock time; false if it cannot be read.
bool readWallClock(timespec& now);

}  // namespace vtl
