// Small workloads with known results, for callers who test their use of the pools.
#pragma once

#include <stdint.h>

#include "vantil/base/export.h"

/// Its argument.
VTL_API uint64_t vtl_concurrent_test_stub(uint64_t value);

/// 1, 1, 2, 3, 5, ... for n = 0, 1, 2, ..., and 1 below that. The time it takes grows like the result, on purpose.
VTL_API uint64_t vtl_concurrent_test_fib(int32_t n);

/// 1 if `value` is not zero, else 0.
VTL_API int32_t vtl_concurrent_test_getTestCancelled(uint64_t value);
