#include "vantil/concurrent/atomic.h"

#include <atomic>

int32_t vtl_AtomicInt32_getAndSet(int32_t* word, int32_t value) { return std::atomic_ref(*word).exchange(value); }
int32_t vtl_AtomicInt32_getAndIncrement(int32_t* word) { return std::atomic_ref(*word)++; }
int32_t vtl_AtomicInt32_getAndDecrement(int32_t* word) { return std::atomic_ref(*word)--; }
int32_t vtl_AtomicInt32_getAndAdd(int32_t* word, int32_t delta) { return std::atomic_ref(*word).fetch_add(delta); }
void* vtl_AtomicPtr_getAndSet(void** word, void* value) { return std::atomic_ref(*word).exchange(value); }

int32_t vtl_AtomicInt32_incrementAndGet(int32_t* word) { return vtl_AtomicInt32_addAndGet(word, 1); }
int32_t vtl_AtomicInt32_decrementAndGet(int32_t* word) { return vtl_AtomicInt32_addAndGet(word, -1); }

int32_t vtl_AtomicInt32_addAndGet(int32_t* word, int32_t delta) {
  const auto before = static_cast<uint32_t>(vtl_AtomicInt32_getAndAdd(word, delta));
  return static_cast<int32_t>(before + static_cast<uint32_t>(delta));
}
