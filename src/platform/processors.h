// The processors, and which of them the calling thread runs on.
#pragma once

#include <cstdint>

namespace vtl {

/// The number of online processors, at least 1.
int onlineProcessors();

/// Confines the calling thread to the CPUs of `mask` (bit i is CPU i); false if the system refuses.
bool setThreadAffinity(uint32_t mask);

/// Offers the calling thread's processor to another thread.
void yieldProcessor();

}  // namespace vtl
