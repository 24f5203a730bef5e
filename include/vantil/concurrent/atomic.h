// Sequentially consistent read-modify-write operations on a shared word. Arithmetic wraps.
#pragma once

#include <stdint.h>

#include "vantil/base/export.h"

/// These return the value before the change.
VTL_API int32_t vtl_AtomicInt32_getAndSet(int32_t* word, int32_t value);
VTL_API int32_t vtl_AtomicInt32_getAndIncrement(int32_t* word);
VTL_API int32_t vtl_AtomicInt32_getAndDecrement(int32_t* word);
VTL_API int32_t vtl_AtomicInt32_getAndAdd(int32_t* word, int32_t delta);
VTL_API void* vtl_AtomicPtr_getAndSet(void** word, void* value);

/// These return the value after the change.
VTL_API int32_t vtl_AtomicInt32_incrementAndGet(int32_t* word);
VTL_API int32_t vtl_AtomicInt32_decrementAndGet(int32_t* word);
VTL_API int32_t vtl_AtomicInt32_addAndGet(int32_t* word, int32_t delta);
