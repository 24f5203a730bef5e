/*
 * Wraps the scheduler's calls, translating between 32-bit masks and cpu_set_t; the 0 passed as
 * process id means the calling thread.
 */
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vtl {

int onlineProcessors() { return static_cast<int>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L)); }

bool setThreadAffinity(uint32_t mask) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (mask >> cpu & 1) CPU_SET(cpu, &cpus);
  }
  // The loop reaches only CPU 31; this also sets the bits beyond it.
  if (mask == kAllCpus) std::memset(&cpus, 0xFF, sizeof cpus);
  return sched_setaffinity(0, sizeof cpus, &cpus) == 0;
}

uint32_t threadAffinity() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  uint32_t mask = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    // CPUs from 32 up are left out of the mask.
    if (CPU_ISSET(cpu, &cpus)) mask |= 1u << cpu;
  }
  return mask;
}

void yieldProcessor() { sched_yield(); }

}  // namespace vtl
