// Keeping a thread on its CPUs at little cost.
#pragma once

#include <cstdint>

#include "platform/processors.h"

namespace vtl {

/// Sets one thread's affinity, but only when the wanted mask has changed or a task has moved the thread.
class ThreadPin {
 public:
  /// False if the system refuses the mask. A mask of 0 asks for nothing.
  bool apply(uint32_t mask) {
    if (mask == 0) return true;
    if (mask != wanted_ || threadAffinity() != granted_) {
      wanted_ = mask;
      accepted_ = setThreadAffinity(mask);
      granted_ = threadAffinity();
    }
    return accepted_;
  }

 private:
  uint32_t wanted_ = 0;
  uint32_t granted_ = 0;
  bool accepted_ = false;
};

/// Gives a caller that was pinned while it helped the CPUs of `restoreMask`, or all of them for 0.
inline void unpinCaller(uint32_t restoreMask) { setThreadAffinity(restoreMask != 0 ? restoreMask : kAllCpus); }

}  // namespace vtl
