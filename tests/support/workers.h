// A worker pool and a kernel queue for a test or a benchmark. Neither pins its threads.
#pragma once

#include <cstdlib>
#include <memory>

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"

namespace vtl::test {

/// A pool whose caller does not take part. With 0 threads there is none, and `get()` is null.
class TestPool {
 public:
  TestPool(vtl_Env* env, int threads, int capacity = 64) {
    vtl_construct_ParallelExecutor(&executor_, env);
    executor_.requestedThreads = threads;
    executor_.pinWorkers = 0;
    if (threads > 0 && vtl_ParallelExecutor_init(&executor_, threads, capacity) != VTL_STATUS_OK) std::abort();
  }
  ~TestPool() { vtl_destruct_ParallelExecutor(&executor_); }
  TestPool(const TestPool&) = delete;
  TestPool& operator=(const TestPool&) = delete;

  vtl_ParallelExecutor* get() { return executor_.requestedThreads > 0 ? &executor_ : nullptr; }

 private:
  vtl_ParallelExecutor executor_;
};

/// A queue whose caller is one of its workers. With 0 workers there is none, and `get()` is null.
class TestQueue {
 public:
  TestQueue(vtl_Env* env, int workers)
      : TestQueue(env, {.workers = workers, .callerParticipates = 1, .waitMillis = 60'000}) {}

  TestQueue(vtl_Env* env, const vtl_PelParams& params) : pel_(params.workers > 0 ? new vtl_Pel : nullptr) {
    if (!pel_) return;
    vtl_construct_Pel(get(), env);
    pel_->params = params;
    if (vtl_Pel_init(get()) != VTL_STATUS_OK) std::abort();
  }
  ~TestQueue() { vtl_destruct_Pel(get()); }

  vtl_Pel* get() { return pel_.get(); }

 private:
  std::unique_ptr<vtl_Pel> pel_;
};

}  // namespace vtl::test
