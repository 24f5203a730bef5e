/*
 * Checks the building blocks below the pools: atomics, locks, conditions, threads, CPU affinity
 * and the countdown latch, along with the small workloads used for testing. Most objects are
 * constructed with an environment and then initialized or started, and the tests probe the states
 * in between as well as the normal path. Contention comes from onThreads, while results that need
 * another thread's view, such as a failed tryLock, use a single extra thread.
 */
#include <pthread.h>

#include "concurrent/scoped_lock.h"
#include "concurrent/threads.h"
#include "support/test_heap.h"
#include "vantil/concurrent/atomic.h"
#include "vantil/concurrent/latch.h"
#include "vantil/concurrent/thread.h"
#include "vantil/concurrent/workloads.h"

namespace vtl::test {
namespace {

using PrimitivesTest = HeapTest;

TEST(Atomics, GiveTheOldOrTheNewValueAndWrap) {
  int32_t word = 5;
  // Leaves the word at INT32_MAX, so the calls that follow step back and forth over the point
  // where it wraps.
  EXPECT_EQ(vtl_AtomicInt32_getAndSet(&word, INT32_MAX), 5);
  EXPECT_EQ(vtl_AtomicInt32_incrementAndGet(&word), INT32_MIN);
  EXPECT_EQ(vtl_AtomicInt32_getAndDecrement(&word), INT32_MIN);
  EXPECT_EQ(vtl_AtomicInt32_getAndIncrement(&word), INT32_MAX);
  EXPECT_EQ(vtl_AtomicInt32_decrementAndGet(&word), INT32_MAX);
  EXPECT_EQ(vtl_AtomicInt32_getAndAdd(&word, -7), INT32_MAX);
  // The word holds INT32_MAX - 7, so adding 10 goes three past the maximum: one step reaches
  // INT32_MIN, two more give INT32_MIN + 2.
  EXPECT_EQ(vtl_AtomicInt32_addAndGet(&word, 10), INT32_MIN + 2);

  void* pointer = &word;
  EXPECT_EQ(vtl_AtomicPtr_getAndSet(&pointer, nullptr), &word);
  EXPECT_EQ(pointer, nullptr);
}

TEST_F(PrimitivesTest, BothKindsOfLockExclude) {
  vtl_Lock lock;
  ASSERT_OK(vtl_construct_Lock(&lock, env));
  // Returning to the first type shows that a lock can be initialized again as another kind.
  for (const vtl_LockType type : {VTL_LOCK_REENTRANT, VTL_LOCK_SPIN, VTL_LOCK_REENTRANT}) {
    ASSERT_OK(vtl_Lock_init(&lock, type));
    int total = 0;
    onThreads(4, [&](int) {
      for (int i = 0; i < 2000; ++i) {
        const ScopedLock held(lock);
        // A plain int, so increments would be lost if the lock let two threads in. Four threads
        // times 2000 make 8000.
        ++total;
      }
    });
    EXPECT_EQ(total, 8000);

    // Neither 0 nor 1, so a tryLock that does not write its answer is noticed.
    int32_t acquired = -1;
    ASSERT_OK(vtl_Lock_lock(&lock));
    // Failing to get the lock is no error: the status is OK and the answer is in acquired.
    onThreads(1, [&](int) { EXPECT_OK(vtl_Lock_tryLock(&lock, &acquired)); });
    EXPECT_EQ(acquired, 0);
    EXPECT_OK(vtl_Lock_tryLock(&lock, &acquired));
    EXPECT_EQ(acquired, type == VTL_LOCK_REENTRANT);
    // The reentrant lock is now held twice and needs two unlocks; the spin lock refused the second
    // hold and needs one.
    for (int holds = 1 + acquired; holds > 0; --holds) EXPECT_OK(vtl_Lock_unlock(&lock));
  }
  EXPECT_OK(vtl_destruct_Lock(&lock));
}

TEST_F(PrimitivesTest, LocksAndConditionsRefuseMisuse) {
  EXPECT_EQ(vtl_Lock_getBufferSize(VTL_LOCK_REENTRANT), sizeof(pthread_mutex_t));
  EXPECT_EQ(vtl_Lock_getBufferSize(VTL_LOCK_SPIN), 0u);
  EXPECT_EQ(vtl_Lock_getBufferSize(2), UINT32_MAX);
  EXPECT_EQ(vtl_CountDownLatch_getBufferSize(), sizeof(pthread_mutex_t) + sizeof(pthread_cond_t));

  vtl_Lock lock;
  vtl_Condition condition;
  ASSERT_OK(vtl_construct_Lock(&lock, env) | vtl_construct_Condition(&condition, env));
  EXPECT_EQ(vtl_Lock_init(&lock, 2), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_Lock_lock(nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Lock_tryLock(&lock, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // The lock has been constructed, but its init was refused, so there is nothing to lock yet.
  EXPECT_EQ(vtl_Lock_lock(&lock), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_Condition_init(&condition, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Condition_signalAll(nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Condition_signal(&condition), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_Condition_signalAll(&condition));

  ASSERT_OK(vtl_Lock_init(&lock, VTL_LOCK_SPIN) | vtl_Condition_init(&condition, &lock));
  // Waiting needs the reentrant kind of lock; a condition accepts a spin lock at init and refuses
  // when asked to wait.
  EXPECT_EQ(vtl_Condition_await(&condition), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_destruct_Condition(&condition));
}

TEST_F(PrimitivesTest, AThreadsResultIsReportedOnce) {
  const vtl_ThreadFunc entry = [](void* id) -> vtl_Status {
    *static_cast<uint64_t*>(id) = vtl_Thread_getId();
    return 5;
  };
  uint64_t id = 0;
  vtl_Status result = 99;
  vtl_Thread thread;
  ASSERT_OK(vtl_construct_Thread(&thread, env));
  // Joining a thread that was not started succeeds and leaves the result untouched.
  EXPECT_OK(vtl_Thread_join2(&thread, &result));
  EXPECT_EQ(result, 99u);
  EXPECT_EQ(vtl_Thread_start(&thread, nullptr, &id), VTL_STATUS_BAD_ARGUMENT);

  ASSERT_OK(vtl_Thread_start(&thread, entry, &id));
  // A thread must be joined before it can be started again, even if its function has already
  // returned.
  EXPECT_EQ(vtl_Thread_start(&thread, entry, &id), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_Thread_join2(&thread, &result));
  EXPECT_EQ(result, 5u);
  EXPECT_TRUE(id != 0 && id != vtl_Thread_getId());
  // The result 5 was handed out by the join before, so this one reports OK.
  EXPECT_OK(vtl_Thread_join(&thread));

  ASSERT_OK(vtl_Thread_start(&thread, entry, &id));
  // Destruct joins the running thread and so becomes the one to report its result. Until then id
  // must stay alive, as the thread writes to it.
  EXPECT_EQ(vtl_destruct_Thread(&thread), 5u);
  EXPECT_EQ(thread.env, env);
  EXPECT_OK(vtl_destruct_Thread(&thread));
}

TEST(Syscall, PinsTheCallingThread) {
  // The process may be confined to fewer CPUs than the machine has, hence >= and not equality.
  EXPECT_GE(vtl_Syscall_getNumberOfProcessors(nullptr), static_cast<int>(usableCpus().size()));
  // The pin ends with this extra thread and does not affect later tests.
  onThreads(1, [](int) {
    for (const uint32_t cpu : usableCpus()) {
      EXPECT_OK(vtl_Syscall_setThreadAffinityMask(nullptr, cpu));
      EXPECT_EQ(threadAffinity(), cpu);
    }
    EXPECT_EQ(vtl_Syscall_setThreadAffinityMask(nullptr, 0), VTL_STATUS_SYSTEM_FAILURE);
  });
}

TEST_F(PrimitivesTest, ALatchOpensAtZeroAndStaysThere) {
  vtl_CountDownLatch latch;
  ASSERT_OK(vtl_construct_CountDownLatch(&latch, env));
  EXPECT_EQ(vtl_CountDownLatch_init(&latch, -1), VTL_STATUS_BAD_ARGUMENT);
  expectCleanFailuresUntilItFits(env, [&] {
    const vtl_Status status = vtl_CountDownLatch_init(&latch, 0);
    return status != VTL_STATUS_OK ? status : vtl_CountDownLatch_recycle(&latch);
  });
  ASSERT_OK(vtl_CountDownLatch_init(&latch, 3));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vtl_CountDownLatch_awaitMillis(&latch, 10), VTL_STATUS_TIMEOUT);
  // Allows one millisecond less than the wait, for rounding between clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9));
  EXPECT_EQ(vtl_CountDownLatch_awaitMillis(&latch, -1), VTL_STATUS_TIMEOUT);

  std::atomic<int> countDowns = 0;
  onThreads(8, [&](int index) {
    // Threads 0 to 2 wait and 3 to 7 count down, so the latch of 3 gets five counts. The two extra
    // ones must leave it at 0.
    if (index < 3) {
      EXPECT_OK(index == 0 ? vtl_CountDownLatch_await(&latch) : vtl_CountDownLatch_awaitMillis(&latch, 59'999));
      EXPECT_GE(countDowns, 3);
    } else {
      sleepMillis(index);
      // Counted before the latch is, so that a released waiter is sure to see at least 3.
      ++countDowns;
      EXPECT_OK(vtl_CountDownLatch_countDown(&latch));
    }
  });
  int32_t count = -1;
  EXPECT_OK(vtl_CountDownLatch_getCount(&latch, &count));
  EXPECT_EQ(count, 0);
  EXPECT_OK(vtl_destruct_CountDownLatch(&latch));
}

TEST(Workloads, HaveTheirKnownResults) {
  EXPECT_EQ(vtl_concurrent_test_stub(UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(vtl_concurrent_test_fib(-4), 1u);
  // The sequence starts with 1, 1, so index 10 is 89 rather than 55; negative arguments give 1 as
  // well.
  EXPECT_EQ(vtl_concurrent_test_fib(10), 89u);
  EXPECT_EQ(vtl_concurrent_test_getTestCancelled(0), 0);
  EXPECT_EQ(vtl_concurrent_test_getTestCancelled(7), 1);
}

}  // namespace
}  // namespace vtl::test
