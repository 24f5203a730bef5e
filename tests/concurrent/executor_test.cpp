/*
 * Drives a thread pool through its C interface, with its own threads and, when pool.pel is set, on
 * a kernel queue. Work enters as forked tasks or as counted loops, and the status bits that the
 * bodies return are combined and handed back by join or execute. The fixture shares one pool, a
 * run counter and a gate among its helpers. start() may be called repeatedly in a test, since it
 * recycles the pool before it sets the fields that init reads.
 */
#include "vantil/concurrent/executor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "concurrent/threads.h"
#include "support/test_heap.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

// Argument of runJob. Its pointers are borrowed, so the counter and the gate must outlive the
// task.
struct Job {
  vtl_Status result = VTL_STATUS_OK;
  std::atomic<int>* runs = nullptr;
  Gate* gate = nullptr;
};

vtl_Status runJob(void* args) {
  const Job& job = *static_cast<Job*>(args);
  // The gate comes before the count, so a task held there does not show in runs yet.
  if (job.gate) job.gate->pass();
  if (job.runs) ++*job.runs;
  return job.result;
}

/// A loop whose argument counts the runs of each item, and whose item i returns bit i.
vtl_Status countItem(void* arg, int32_t index, int32_t count) {
  EXPECT_LT(index, count);
  // Plain ints are enough because items have separate elements. A second run of an item would show
  // as a 2, and at() throws on an index beyond the loop.
  ++static_cast<std::vector<int>*>(arg)->at(index);
  // Distinct bits make the combined result tell which items ran: three items give 1 | 2 | 4 = 7.
  return 1u << index;
}

class ExecutorTest : public HeapTest {
 protected:
  ExecutorTest() {
    vtl_construct_ParallelExecutor(&pool, env);
    pool.pinWorkers = 0;
  }
  // Expects a clean end, so a test whose tasks fail or are cancelled has to collect that status
  // itself, by a join or an earlier destruct. This body runs before the members are destroyed, so
  // runs and gate are still there for late tasks.
  ~ExecutorTest() override { EXPECT_OK(vtl_destruct_ParallelExecutor(&pool)); }

  vtl_Status start(int threads, bool callerParticipates, int capacity) {
    EXPECT_OK(vtl_ParallelExecutor_recycle(&pool));
    pool.requestedThreads = threads;
    pool.callerParticipates = callerParticipates;
    // The 64 caps the number of workers, whatever number of threads is requested.
    return vtl_ParallelExecutor_init(&pool, 64, capacity);
  }

  // The job is a by-value parameter that is gone when fork returns, so this relies on the pool
  // taking its own copy of the bytes.
  vtl_Status fork(Job job) { return vtl_ParallelExecutor_fork(&pool, runJob, &job, sizeof job); }
  vtl_Status join() { return vtl_ParallelExecutor_join(&pool); }

  /// Leaves a pool of capacity 2 with two tasks finished, one held at the gate on its only thread, and two waiting.
  void fillBothQueues(bool callerParticipates) {
    ASSERT_OK(start(1, callerParticipates, 2));
    // Statuses are bit sets, so | makes both calls and lets a failure of either one show.
    ASSERT_OK(fork({.runs = &runs}) | fork({.runs = &runs}));
    // Both tasks must have finished before the next fork, so that the finished queue is full while
    // the held task still runs.
    waitUntil([&] { return vtl_ParallelExecutor_getNumberOfFinishedTasks(&pool) == 2; });
    ASSERT_OK(fork({.runs = &runs, .gate = &gate}));
    // Once the held task has reached the gate it no longer takes up a waiting place, so the next
    // two forks fit exactly.
    gate.awaitArrivals(1);
    ASSERT_OK(fork({.runs = &runs}) | fork({.runs = &runs}));
  }

  void expectTasksAndLoopsToRunOnce() {
    for (int round = 0; round < 5; ++round) {
      std::vector<std::atomic<int>> taskRuns(24);
      for (int i = 0; i < 24; ++i) EXPECT_OK(fork({1u << i, &taskRuns[i]}));
      // Task i returns bit i, so 24 tasks combine to 24 set bits.
      EXPECT_EQ(join(), 0xFFFFFFu);
      EXPECT_EQ(std::count(taskRuns.begin(), taskRuns.end(), 1), 24);
      // The first join has used up the results, so a second one has nothing to report.
      EXPECT_OK(join());

      // A count of 0 asks for one item per worker, which round 0 tests; the later rounds pass 10
      // items, whose bits add up to 1023.
      const int count = round == 0 ? vtl_ParallelExecutor_getNumberOfWorkers(&pool) : 10;
      std::vector<int> itemRuns(count);
      vtl_Status results = 0;
      EXPECT_OK(vtl_ParallelExecutor_execute(&pool, countItem, &itemRuns, round == 0 ? 0 : count, &results));
      EXPECT_EQ(results, (1u << count) - 1);
      EXPECT_EQ(itemRuns, std::vector<int>(count, 1));
    }
  }

  vtl_ParallelExecutor pool;
  std::atomic<int> runs = 0;
  Gate gate;
};

TEST_F(ExecutorTest, RunsEveryTaskAndLoopItemOnce) {
  // With 0 threads the participating caller is the sole worker, so nothing leaves the queue before
  // join. The capacity of 32 therefore has to hold all 24 tasks at once.
  for (const auto& [threads, participates] : {std::pair{0, true}, {1, false}, {3, true}, {8, false}, {24, false}}) {
    ASSERT_OK(start(threads, participates, 32));
    expectTasksAndLoopsToRunOnce();
  }
}

TEST_F(ExecutorTest, StartsAsManyThreadsAsItsLimitsAllow) {
  const int processors = std::min(vtl_Syscall_getNumberOfProcessors(env), 64);
  // The caller counts as a worker when it participates, so 8 threads give 9. A capacity of 4 cuts
  // that to 4, the cap cuts 1000 to 64, and -1 asks for as many workers as there are processors,
  // caller included.
  const struct {
    int threads, participates, capacity, workers;
  } cases[] = {{8, 0, 64, 8}, {8, 1, 64, 9}, {8, 1, 4, 4}, {1000, 0, 100, 64}, {-1, 1, 64, processors}};
  for (const auto& c : cases) {
    ASSERT_OK(start(c.threads, c.participates, c.capacity));
    EXPECT_EQ(vtl_ParallelExecutor_getNumberOfWorkers(&pool), c.workers);
    EXPECT_EQ(vtl_ParallelExecutor_getTaskCapacity(&pool), c.capacity);
  }
  // Without threads or a participating caller nobody could run a task.
  EXPECT_EQ(start(0, false, 4), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(start(1, false, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ParallelExecutor_init(&pool, 0, 4), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(ExecutorTest, ANullPoolRunsWorkAtOnce) {
  Job job = {.result = 7};
  // Without a pool the return value is the task's own result, not the status of queueing it.
  EXPECT_EQ(vtl_ParallelExecutor_fork(nullptr, runJob, &job, sizeof job), 7u);
  EXPECT_EQ(vtl_ParallelExecutor_fork(nullptr, runJob, nullptr, 4), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_ParallelExecutor_join(nullptr));
  // A null pool counts as one worker, so a count of 0 means a single item, and its result is bit
  // 0.
  std::vector<int> itemRuns(1);
  vtl_Status results = 0;
  EXPECT_OK(vtl_ParallelExecutor_execute(nullptr, countItem, &itemRuns, 0, &results));
  EXPECT_EQ(results, 1u);
  EXPECT_EQ(vtl_ParallelExecutor_getTaskCapacity(nullptr), 1);
}

TEST_F(ExecutorTest, AFailedInitOrForkKeepsNoMemory) {
  // The two queues are the one for waiting and the one for finished tasks.
  EXPECT_EQ(vtl_ParallelExecutor_getBufferSize(2, 4, 8, 3),
            2 * sizeof(vtl_Thread) + 2 * vtl_LinkedBlockingQueue_getBufferSize(4) + 24 * 3);
  // 65536 times 65536 is 2^32, which no longer fits into 32 bits; the size is reported as
  // UINT32_MAX instead of wrapping to a small number.
  EXPECT_EQ(vtl_ParallelExecutor_getBufferSize(2, 4, 1 << 16, 1 << 16), UINT32_MAX);
  TestQueue queue(env, 2);
  for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
    pool.pel = pel;
    expectCleanFailuresUntilItFits(env, [&] {
      const vtl_Status status = start(1, false, 4);
      // A successful attempt gives its memory back too, so that every attempt starts from an empty
      // pool.
      return status != VTL_STATUS_OK ? status : vtl_ParallelExecutor_recycle(&pool);
    });
    ASSERT_OK(start(1, false, 4));
    // Adding the record's own size to this one would wrap. env merely serves as a non-null
    // pointer, and the refusal has to come before any argument bytes are read.
    EXPECT_EQ(vtl_ParallelExecutor_fork(&pool, runJob, env, UINT32_MAX - 7), VTL_STATUS_OUT_OF_MEMORY);
    EXPECT_OK(vtl_ParallelExecutor_recycle(&pool));
  }
}

TEST_F(ExecutorTest, AParticipatingJoinCopesWithAFullFinishedQueue) {
  fillBothQueues(true);
  // A full waiting queue refuses at once; fork does not wait for room.
  EXPECT_EQ(fork({}), VTL_STATUS_BAD_STATE);
  const auto opener = gate.openSoon();
  // The caller runs the waiting tasks itself while the finished queue has no room and the only
  // thread is held, so it must take finished tasks out to make progress.
  EXPECT_OK(join());
  EXPECT_EQ(runs, 5);
}

TEST_F(ExecutorTest, ShutdownCancelsWaitingTasksAndLosesNone) {
  fillBothQueues(false);
  EXPECT_OK(vtl_ParallelExecutor_shutdown(&pool));
  EXPECT_EQ(fork({.runs = &runs}), VTL_STATUS_CANCELLED);
  // Two finished, one held and two waiting: cancelled tasks still count until they are joined.
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfTasks(&pool), 5);
  gate.open();
  EXPECT_EQ(join(), VTL_STATUS_CANCELLED);
  // The two finished tasks and the held one ran; the two that waited did not.
  EXPECT_EQ(runs, 3);

  // With no threads the task stays waiting, so destruct has to cancel it and report that. The
  // fixture then destructs the pool a second time, which must be harmless.
  ASSERT_OK(start(0, true, 2));
  ASSERT_OK(fork({.runs = &runs}));
  EXPECT_EQ(vtl_destruct_ParallelExecutor(&pool), VTL_STATUS_CANCELLED);
  EXPECT_EQ(runs, 3);
}

TEST_F(ExecutorTest, InitOverTasksThatItCancelsGivesAWorkingPool) {
  ASSERT_OK(start(1, false, 4));
  ASSERT_OK(fork({.runs = &runs, .gate = &gate}));
  gate.awaitArrivals(1);
  ASSERT_OK(fork({.runs = &runs}) | fork({.runs = &runs}));  // waiting behind it, so they are cancelled
  {
    const auto opener = gate.openSoon();
    // Calls init without the recycle in start(). It has to wait for the held task, drop the two
    // behind it and still return OK.
    EXPECT_OK(vtl_ParallelExecutor_init(&pool, 64, 4));
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(vtl_ParallelExecutor_getTaskCapacity(&pool), 4);
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfWorkers(&pool), 1);
  ASSERT_OK(fork({.runs = &runs}));
  EXPECT_OK(join());
  EXPECT_EQ(runs, 2);
}

TEST_F(ExecutorTest, InitRefusesAPoolWithoutAnEnvironment) {
  TestQueue queue(env, 2);
  for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
    vtl_ParallelExecutor homeless;
    ASSERT_OK(vtl_construct_ParallelExecutor(&homeless, nullptr));
    homeless.pinWorkers = 0;
    homeless.pel = pel;
    uint8_t before[sizeof homeless];
    std::memcpy(before, &homeless, sizeof homeless);
    EXPECT_EQ(vtl_ParallelExecutor_init(&homeless, 4, 4), VTL_STATUS_BAD_ARGUMENT);
    // Comparing raw bytes shows that the refused init changed no field at all.
    EXPECT_EQ(std::memcmp(before, &homeless, sizeof homeless), 0);
    EXPECT_OK(vtl_destruct_ParallelExecutor(&homeless));
  }
}

TEST_F(ExecutorTest, ALoopThatDoesNotFitFinishesWhatWasQueued) {
  ASSERT_OK(start(2, false, 4));
  // An item adds 1, sleeps and adds 999, so the sum is a multiple of 1000 only when no item is
  // halfway through.
  const auto slowItem = [](void* running, int32_t, int32_t) {
    ++*static_cast<std::atomic<int>*>(running);
    sleepMillis(2);
    *static_cast<std::atomic<int>*>(running) += 999;
    return VTL_STATUS_OK;
  };
  EXPECT_EQ(vtl_ParallelExecutor_execute(&pool, slowItem, &runs, 100, nullptr), VTL_STATUS_BAD_STATE);
  // At least the four items that fit have run to their end before execute returned its error.
  EXPECT_TRUE(runs >= 4000 && runs % 1000 == 0) << runs;

  ASSERT_OK(fork({}));  // and not joined
  // Two items would fit, but a loop is refused while a forked task is still unjoined.
  EXPECT_EQ(vtl_ParallelExecutor_execute(&pool, slowItem, &runs, 2, nullptr), VTL_STATUS_BAD_STATE);
  EXPECT_OK(join());
}

TEST_F(ExecutorTest, RecordsCanBeQueuedAndCollectedByHand) {
  ASSERT_OK(start(1, false, 4));
  const Job job = {.result = 9, .gate = &gate};
  const auto slowTask = [&] { return vtl_ParallelExecutor_newTask(&pool, runJob, &job, sizeof job); };
  // The second record is made without arguments. The test relies on its bytes being zero, which
  // runJob reads as no gate, no counter and status 0.
  vtl_ParallelExecutorTask* tasks[] = {slowTask(), vtl_ParallelExecutor_newTask_v1(&pool, runJob, sizeof job),
                                       slowTask(), slowTask()};
  EXPECT_OK(vtl_ParallelExecutor_fork_v1(&pool, tasks[0]));
  gate.awaitArrivals(1);
  EXPECT_EQ(vtl_ParallelExecutor_put(&pool, tasks[1]), 1);
  EXPECT_EQ(vtl_ParallelExecutor_offer(&pool, tasks[2]), 1);
  EXPECT_EQ(vtl_ParallelExecutor_offerMillis(&pool, tasks[3], 5), 1);
  EXPECT_EQ(vtl_ParallelExecutor_put(&pool, nullptr), 0);
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfWaitingTasks(&pool), 3);
  EXPECT_EQ(vtl_ParallelExecutor_poll(&pool), nullptr);
  EXPECT_EQ(vtl_ParallelExecutor_pollMillis(&pool, 2), nullptr);

  gate.open();
  for (vtl_ParallelExecutorTask* task : tasks) {
    // One thread works in queue order, so the same records come back in the order they went in.
    // Whoever takes a record must delete it.
    ASSERT_EQ(vtl_ParallelExecutor_take(&pool), task);
    EXPECT_EQ(task->status, task == tasks[1] ? 0u : 9u);
    EXPECT_OK(vtl_ParallelExecutor_deleteTask(&pool, task));
  }
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfTasks(&pool), 0);
}

TEST_F(ExecutorTest, PinsWorkersToTheMaskAndGivesTheCallerItsCpusBack) {
  const std::vector<uint32_t> cpus = usableCpus();
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
  struct Census {
    std::mutex mutex;
    std::multiset<uint32_t> masks;
    std::atomic<int> arrivals;
  };
  const auto report = [](void* args) {
    // The pool copies the bytes of a Census pointer, so args points to that pointer, hence the
    // double dereference.
    Census& census = **static_cast<Census**>(args);
    census.mutex.lock();
    census.masks.insert(threadAffinity());
    census.mutex.unlock();
    setThreadAffinity(kAllCpus);  // the pool must undo this
    ++census.arrivals;
    // Tasks wait for one another, so the three must be on three different workers: two threads and
    // the caller.
    waitUntil([&] { return census.arrivals == 3; });
    return VTL_STATUS_OK;
  };

  // Runs on a thread of its own, so that the changed affinity does not stay with the test's main
  // thread.
  onThreads(1, [&](int) {
    pool.pinWorkers = 1;
    pool.cpuMask = cpus.front() | cpus.back();
    pool.callerRestoreMask = cpus.back();
    ASSERT_OK(start(2, true, 8));
    for (int round = 0; round < 2; ++round) {
      Census census = {};
      Census* args = &census;
      for (int i = 0; i < 3; ++i) EXPECT_OK(vtl_ParallelExecutor_fork(&pool, report, &args, sizeof args));
      EXPECT_OK(join());
      // Three workers share two CPUs in turn, so one CPU appears twice. The second round shows
      // that the pins are set anew after the tasks have widened them.
      EXPECT_EQ(census.masks, (std::multiset{cpus.front(), cpus.back(), cpus.front()}));
      EXPECT_EQ(threadAffinity(), cpus.back());
    }
    pool.cpuMask = 1u << 31;  // refused on all but the largest machines
    ASSERT_OK(start(2, true, 32));
    expectTasksAndLoopsToRunOnce();
  });
}

TEST_F(ExecutorTest, RunsOnAKernelQueue) {
  TestQueue queue(env, 3);
  pool.pel = queue.get();
  ASSERT_OK(start(1, false, 12));
  // The capacity is twice the 12 asked for, and the workers are the queue's three rather than the
  // one thread requested.
  EXPECT_EQ(vtl_ParallelExecutor_getTaskCapacity(&pool), 24);
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfWorkers(&pool), 3);
  expectTasksAndLoopsToRunOnce();

  // Records cannot be made on a kernel queue, so a blank one serves to show that the calls taking
  // records refuse it.
  vtl_ParallelExecutorTask task = {};
  EXPECT_EQ(vtl_ParallelExecutor_newTask_v1(&pool, runJob, 0), nullptr);
  EXPECT_EQ(vtl_ParallelExecutor_fork_v1(&pool, &task), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_ParallelExecutor_deleteTask(&pool, &task), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_ParallelExecutor_put(&pool, &task), 0);
  EXPECT_EQ(vtl_ParallelExecutor_take(&pool), nullptr);
  EXPECT_EQ(vtl_ParallelExecutor_getNumberOfTasks(&pool), -1);

  for (int i = 0; i < 24; ++i) EXPECT_OK(fork({}));
  // The 24 tasks keep their places until they are joined, even if they have finished by now.
  EXPECT_EQ(fork({}), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_ParallelExecutor_shutdown(&pool));
  EXPECT_EQ(fork({}), VTL_STATUS_CANCELLED);
  // The queue is a local that goes before the fixture does, so the pool lets go of it here.
  EXPECT_OK(vtl_ParallelExecutor_recycle(&pool));
}

TEST_F(ExecutorTest, OnAKernelQueueItOutwaitsSlowTasksAndSurvivesAFullQueue) {
  TestQueue queue(env, {.workers = 1, .waitMillis = 1});
  pool.pel = queue.get();
  ASSERT_OK(start(1, false, VTL_PEL_EVENT_SLOTS));
  // The first task holds the only worker, so the others stay queued and no event slot is free.
  for (int i = 0; i < VTL_PEL_EVENT_SLOTS; ++i) ASSERT_OK(fork({.runs = &runs, .gate = i == 0 ? &gate : nullptr}));
  const uint32_t used = heap.used();
  EXPECT_EQ(fork({.runs = &runs}), VTL_STATUS_TIMEOUT);
  // The fork that timed out has given back the memory for its task.
  EXPECT_EQ(heap.used(), used);

  const auto opener = gate.openSoon();
  // Waits for the held task although the queue's own wait limit is 1 ms.
  EXPECT_OK(vtl_destruct_ParallelExecutor(&pool));
  EXPECT_EQ(runs, VTL_PEL_EVENT_SLOTS);
}

}  // namespace
}  // namespace vtl::test
