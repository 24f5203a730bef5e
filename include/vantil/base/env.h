// The environment that every constructor takes. It must outlive the objects constructed on it.
#pragma once

#include "vantil/base/heap.h"

typedef struct vtl_Env {
  vtl_Heap2 heap;
  uint64_t reserved;
} vtl_Env;

/// Zeroes the environment and lays its heap over `region`, with the result of vtl_construct_Heap2.
VTL_API vtl_Status vtl_construct_Env(vtl_Env* env, void* region, uint32_t size);

/// Empties the heap, with the result of vtl_destruct_Heap2.
VTL_API vtl_Status vtl_destruct_Env(vtl_Env* env);

/// Exchanges two environments that no other thread is using; each heap works on at its new address.
VTL_API void vtl_swap_Env(vtl_Env* a, vtl_Env* b);

/// Nanoseconds of the raw monotonic clock, or 0 if it cannot be read. `env` is not used.
VTL_API uint64_t vtl_Env_getTick(const vtl_Env* env);
