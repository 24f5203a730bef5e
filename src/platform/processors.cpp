#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace vtl {

int onlineProcessors() { return static_cast<int>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L)); }

bool setThreadAffinity(uint32_t mask) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (mask >> cpu & 1) CPU_SET(cpu, &cpus);
  }
  return sched_setaffinity(0, sizeof cpus, &cpus) == 0;
}

void yieldProcessor() { sched_yield(); }

}  // namespace vtl
