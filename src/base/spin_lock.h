// Busy waiting, for waits that are nearly always short.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/processors.h"

namespace vtl {

/// One step of a busy wait. After a short while it yields, since the awaited thread may need this very processor.
class Backoff {
 public:
  void pause() {
    if (spins_ < kSpinsBeforeYield) {
      ++spins_;
    } else {
      yieldProcessor();
    }
  }

 private:
  static constexpr int kSpinsBeforeYield = 256;
  int spins_ = 0;
};

/// A lock in one word of a public record: 0 when free, 1 when held. Not reentrant.
inline bool trySpinLock(uint32_t& word) {
  const std::atomic_ref lock(word);
  return lock.load(std::memory_order_relaxed) == 0 && lock.exchange(1, std::memory_order_acquire) == 0;
}

inline void spinLock(uint32_t& word) {
  for (Backoff backoff; !trySpinLock(word);) backoff.pause();
}

inline void spinUnlock(uint32_t& word) { std::atomic_ref(word).store(0, std::memory_order_release); }

/// Holds a spin lock to the end of the scope.
class ScopedSpinLock {
 public:
  explicit ScopedSpinLock(uint32_t& word) : word_(word) { spinLock(word_); }
  ~ScopedSpinLock() { spinUnlock(word_); }
  ScopedSpinLock(const ScopedSpinLock&) = delete;
  ScopedSpinLock& operator=(const ScopedSpinLock&) = delete;

 private:
  uint32_t& word_;
};

}  // namespace vtl
