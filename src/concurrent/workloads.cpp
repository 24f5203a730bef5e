#include "vantil/concurrent/workloads.h"

uint64_t vtl_concurrent_test_stub(uint64_t value) { return value; }

uint64_t vtl_concurrent_test_fib(int32_t n) {
  return n < 2 ? 1 : vtl_concurrent_test_fib(n - 2) + vtl_concurrent_test_fib(n - 1);
}

int32_t vtl_concurrent_test_getTestCancelled(uint64_t value) { return value != 0; }
