// The processors, and which of them the calling thread runs on.
#pragma once

#include <cstdint>

namespace vtl {

/// The number of online processors, at least 1.
int onlineProcessors();

/// The mask that stands for every CPU, also on a machine with more than 32.
inline constexpr uint32_t kAllCpus = UINT32_MAX;

/// Confines the calling thread to the CPUs of `mask` (bit i is CPU i); false if the system refuses.
bool setThreadAffinity(uint32_t mask);

/// Which of the first 32 CPUs the calling thread may run on; 0 if that cannot be read. Much cheaper than setting them.
uint32_t threadAffinity();

/// Offers the calling thread's processor to another thread.
void yieldProcessor();

}  // namespace vtl
