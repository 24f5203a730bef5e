/*
 * Tests a queue that runs kernels, whose body is called for items 0 to count - 1, and tasks, whose
 * body is called once. Bodies are std::function objects passed by address through two adapters, so
 * they must stay alive until their event has finished. Enqueueing yields an event handle that
 * later work can name as a prerequisite, and waits, results and cancellation go through these
 * handles. Many tests repeat their checks on several kinds of queue, and use gates or arrival
 * counts to force an interleaving instead of hoping for it.
 */
#include "vantil/concurrent/pel.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "concurrent/kernel.h"
#include "concurrent/threads.h"
#include "support/test_heap.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

using PelTest = HeapTest;
using Info = vtl_PelWorkerInfo;
using Items = std::function<vtl_Status(int item, const Info& info)>;
using Task = std::function<vtl_Status()>;
using Events = std::vector<vtl_PelEvent>;

vtl_Status callItem(Items& items, int item, const Info& info) { return items(item, info); }
vtl_Status callTask(Task& task) { return task(); }
// The queue passes the body as an untyped pointer, so kItems must be paired with an Items object
// and kTask with a Task; the compiler does not notice a mix-up.
constexpr vtl_PelKernel kItems = itemKernel<Items, callItem>();
constexpr vtl_PelKernel kTask = taskKernel<Task, callTask>();

// A wait limit of one minute in milliseconds, so that a slow machine does not turn a correct wait
// into a timeout.
constexpr uint32_t kPatient = 60'000;

// Taking the items by value is enough here, since execute returns after the last item has run. The
// enqueue helper below has no such guarantee and takes a pointer.
vtl_Status execute(vtl_Pel* pel, int count, Items items) { return vtl_Pel_execute(pel, &kItems, &items, count); }

/// Enqueues a task or, for a positive `count`, a kernel.
vtl_PelEvent enqueue(vtl_Pel* pel, void* body, int count = 0, const Events& after = {}) {
  vtl_PelEvent event = UINT32_MAX;
  const int afterCount = static_cast<int>(after.size());
  EXPECT_OK(count > 0 ? vtl_Pel_enqueueKernel(pel, &kItems, body, count, afterCount, after.data(), &event)
                      : vtl_Pel_enqueueTask(pel, &kTask, body, afterCount, after.data(), &event));
  return event;
}

// Asking for the result does not wait: an event that is still pending yields
// VTL_PEL_EVENT_UNFINISHED here.
uint32_t resultOf(vtl_Pel* pel, vtl_PelEvent event) {
  uint32_t result = UINT32_MAX;
  EXPECT_OK(vtl_Pel_getEventInfo(pel, event, VTL_PEL_EVENT_INFO_RESULT, &result));
  return result;
}

// Captures the gate by reference, so the gate must outlive the task.
Task passing(Gate& gate, vtl_Status result = VTL_STATUS_OK) {
  return [&gate, result] {
    gate.pass();
    return result;
  };
}

Task counting(std::atomic<int>& runs) {
  return [&runs] {
    ++runs;
    return VTL_STATUS_OK;
  };
}

/// Runs `check` on queues of every kind, up to more workers than most machines have CPUs.
void forEachKindOfQueue(vtl_Env* env, const std::function<void(vtl_Pel*)>& check) {
  // The largest has 17 workers, the most that init accepts.
  const vtl_PelParams kinds[] = {
      {.workers = 1, .callerParticipates = 1},
      {.workers = 3},
      {.workers = 3, .stealing = 1},
      {.workers = 17, .callerParticipates = 1},
      {.workers = 17, .callerParticipates = 1, .stealing = 1},
      {.workers = 4, .cpuMask = 1u << 31, .callerParticipates = 1, .pinWorkers = 1},  // a pin that is refused
      {.workers = 4, .cpuMask = 1, .callerParticipates = 1, .pinWorkers = 1},         // all on one CPU
  };
  for (vtl_PelParams params : kinds) {
    SCOPED_TRACE(testing::Message() << params.workers << " workers, stealing " << params.stealing);
    params.waitMillis = kPatient;
    TestQueue queue(env, params);
    check(queue.get());
  }
}

TEST_F(PelTest, RunsEveryItemOnce) {
  forEachKindOfQueue(env, [](vtl_Pel* pel) {
    // The counts lie below, at and above the numbers of workers, so some workers get no item while
    // others get many.
    for (const int count : {1, 2, 10, 17, 5000}) {
      std::vector<int> runs(count);
      std::vector<int> perWorker(vtl_Pel_getNumberOfWorkers(pel));
      EXPECT_OK(execute(pel, count, [&](int item, const Info& info) {
        EXPECT_TRUE(info.pel == pel && info.itemCount == runs.size());
        ++runs.at(item);
        // A worker number belongs to one thread at a time, so its counter needs no atomic.
        ++perWorker.at(info.worker);
        return VTL_STATUS_FAILURE;  // which execute does not report
      }));
      EXPECT_EQ(runs, std::vector<int>(count, 1));
      EXPECT_EQ(std::accumulate(perWorker.begin(), perWorker.end(), 0), count);
    }
  });
}

TEST_F(PelTest, EachWorkerBeginsWithItsOwnShare) {
  TestQueue queue(env, 4);
  std::vector<int> firstItems(4, -1);
  std::atomic<int> arrivals = 0;
  EXPECT_OK(execute(queue.get(), 10, [&](int item, const Info& info) {
    if (firstItems[info.worker] < 0) firstItems[info.worker] = item;
    ++arrivals;
    // Holds the workers at their first item until all four have one, so that none can finish early
    // and take an item from another's share. It tests for >= because the count goes on to 10.
    waitUntil([&] { return arrivals >= 4; });
    return VTL_STATUS_OK;
  }));
  // Worker w starts at 10 * w / 4 rounded down: 0, 2.5, 5 and 7.5 become 0, 2, 5 and 7.
  EXPECT_EQ(firstItems, (std::vector{0, 2, 5, 7}));
}

TEST_F(PelTest, RunsARandomGraphInDependencyOrder) {
  forEachKindOfQueue(env, [](vtl_Pel* pel) {
    struct Node {
      std::vector<int> after;
      std::vector<int> done;  // plain, so that a missing order is also a data race
      Items items;
      Task task;
    };
    // A fixed seed builds the same graph for each kind of queue and on each run.
    std::mt19937 random(2);
    // Sized once and not resized afterwards, because the bodies keep references to their nodes.
    std::vector<Node> nodes(150);
    Events events;
    for (Node& node : nodes) {
      // About half the nodes are tasks, marked by a count of 0; the others are kernels of 1 to 20
      // items.
      const int count = random() % 2 ? 0 : 1 + random() % 20;
      node.done.resize(std::max(count, 1));
      node.items = [&](int item, const Info&) {
        // Everything a prerequisite does must be visible before this node starts, so each of its
        // items must read as 1.
        for (const int earlier : node.after) {
          for (const int done : nodes[earlier].done) EXPECT_EQ(done, 1);
        }
        ++node.done[item];
        return VTL_STATUS_OK;
      };
      node.task = [&] { return node.items(0, {}); };
      Events after;
      for (int n = events.empty() ? 0 : random() % 4; n > 0; --n) {
        // Records the earlier node's index and looks up its event in one step. The list has to be
        // complete before the node is enqueued, as its body may start at once and read it. The
        // same node can be drawn twice.
        after.push_back(events[node.after.emplace_back(random() % events.size())]);
      }
      events.push_back(count > 0 ? enqueue(pel, &node.items, count, after) : enqueue(pel, &node.task, 0, after));
    }
    EXPECT_OK(finishEvents(pel, events));
    for (const Node& node : nodes) EXPECT_EQ(node.done, std::vector<int>(node.done.size(), 1));
  });
}

/// Every item waits for a kernel of its own, deep enough to use up the range groups of 17 workers.
vtl_Status descend(vtl_Pel* pel, int depth, std::atomic<int>& leaves) {
  // Item 0 goes one level down while item 1 is a leaf, and at depth 0 both are leaves. The thread
  // at item 0 is blocked in the nested execute, so with a single worker the waiting thread has to
  // run the nested items itself.
  return execute(pel, 2, [=, &leaves](int item, const Info&) {
    if (item == 0 && depth > 0) {
      EXPECT_OK(descend(pel, depth - 1, leaves));
    } else {
      ++leaves;
    }
    return VTL_STATUS_OK;
  });
}

TEST_F(PelTest, BodiesAndSeveralCallersMayWait) {
  forEachKindOfQueue(env, [](vtl_Pel* pel) {
    std::atomic<int> leaves = 0;
    onThreads(2, [&](int) { EXPECT_OK(descend(pel, 30, leaves)); });
    // Depths 30 to 1 give one leaf each and depth 0 gives two, so each of the two callers counts
    // 32.
    EXPECT_EQ(leaves, 2 * 32);
  });
}

TEST_F(PelTest, AFailureCancelsTheRestOfItsChain) {
  TestQueue queue(env, 3);
  vtl_Pel* pel = queue.get();
  Gate gate;
  std::atomic<int> runs = 0;
  Task failing = passing(gate, VTL_STATUS_BAD_ARGUMENT);
  // Its status would show up in the result of the third event if even one of the eight items ran.
  Items never = [](int, const Info&) { return VTL_STATUS_UNSUPPORTED; };
  Task count = counting(runs);
  const vtl_PelEvent first = enqueue(pel, &failing);
  // Naming the same prerequisite twice is allowed and must not leave the kernel waiting for a
  // second signal.
  const vtl_PelEvent second = enqueue(pel, &never, 8, {first, first});
  const vtl_PelEvent third = enqueue(pel, &count, 0, {second});
  // The gate is still closed, so the whole chain is linked before the failure happens.
  EXPECT_EQ(resultOf(pel, third), VTL_PEL_EVENT_UNFINISHED);
  gate.open();
  EXPECT_OK(vtl_Pel_waitForEvents(pel, 1, &third));
  EXPECT_EQ(resultOf(pel, first), VTL_STATUS_BAD_ARGUMENT);
  // The original failure travels down the chain, with the cancelled bit added for work that did
  // not run itself.
  EXPECT_EQ(resultOf(pel, third), VTL_STATUS_BAD_ARGUMENT | VTL_STATUS_CANCELLED);
  EXPECT_EQ(runs, 0);

  enqueue(pel, &count, 0, {first});  // a finished event imposes nothing
  EXPECT_OK(vtl_Pel_finish(pel));
  EXPECT_EQ(runs, 1);
}

TEST_F(PelTest, HandlesGoStaleAndNeverLinkToTheirSlotsNextEvent) {
  TestQueue queue(env, 1);
  vtl_Pel* pel = queue.get();
  std::atomic<int> runs = 0;
  Task count = counting(runs);
  // A handle not yet given out counts as finished. Taken literally, the task would wait for
  // itself.
  const vtl_PelEvent old = enqueue(pel, &count, 0, {0});  // names the handle that it is about to get
  EXPECT_EQ(old, 0u);
  EXPECT_OK(vtl_Pel_finish(pel));
  EXPECT_OK(vtl_Pel_retainEvent(pel, old));
  // One release for the reference from enqueue and one for the retain above. After that the handle
  // no longer gives information, but waiting for it still succeeds.
  for (int i = 0; i < 2; ++i) EXPECT_OK(vtl_Pel_releaseEvent(pel, old));
  uint32_t info;
  EXPECT_EQ(vtl_Pel_getEventInfo(pel, old, VTL_PEL_EVENT_INFO_RESULT, &info), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_Pel_waitForEvents(pel, 1, &old));

  // Uses up the remaining slots, so that the next event has to go into the first slot again.
  // Passing no event pointer leaves no handles to release.
  for (int i = 1; i < VTL_PEL_EVENT_SLOTS; ++i)
    ASSERT_OK(vtl_Pel_enqueueTask(pel, &kTask, &count, 0, nullptr, nullptr));
  Task failing = [] { return VTL_STATUS_FAILURE; };
  // The new handle names the same slot but differs from the old one by the number of slots, which
  // is how a stale handle is told apart.
  EXPECT_EQ(enqueue(pel, &failing, 0, {old}), old + VTL_PEL_EVENT_SLOTS);
  EXPECT_EQ(vtl_Pel_retainEvent(pel, old), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_Pel_releaseEvent(pel, old), VTL_STATUS_BAD_STATE);
  // If the old handle linked to the failing task now in its slot, this task would be cancelled and
  // the count below would fall one short.
  enqueue(pel, &count, 0, {old});  // the queue is full, so the caller first works off one task
  EXPECT_OK(vtl_Pel_finish(pel));
  // The first task, one for each remaining slot, and the last one: 1 + (slots - 1) + 1.
  EXPECT_EQ(runs, VTL_PEL_EVENT_SLOTS + 1);
}

TEST_F(PelTest, EnqueueWorksOffTheQueueWhenLinksRunOut) {
  TestQueue queue(env, 1);
  std::atomic<int> runs = 0;
  Task count = counting(runs);
  Events events;
  // Task i names all i tasks before it, which makes 200 * 199 / 2 links.
  for (int i = 0; i < 200; ++i) events.push_back(enqueue(queue.get(), &count, 0, events));  // 19,900 links
  // Nobody has waited yet, so these runs come from enqueue making room.
  EXPECT_GT(runs, 0);
  EXPECT_OK(vtl_Pel_waitForEvents(queue.get(), 1, &events.back()));
  EXPECT_EQ(runs, 200);
}

TEST_F(PelTest, ExplicitWaitsTimeOutButExecuteDoesNot) {
  // The caller does not participate, so a thread of the queue holds the task and the caller's
  // waits can run into the 2 ms limit.
  TestQueue queue(env, {.workers = 1, .waitMillis = 2});
  Gate gate;
  Task held = passing(gate);
  const vtl_PelEvent event = enqueue(queue.get(), &held);
  EXPECT_EQ(vtl_Pel_waitForEvents(queue.get(), 1, &event), VTL_STATUS_TIMEOUT);
  EXPECT_EQ(vtl_Pel_finish(queue.get()), VTL_STATUS_TIMEOUT);

  const auto opener = gate.openSoon();
  int runs = 0;
  // Has to wait behind the held task for longer than that limit. A plain counter will do, as one
  // worker runs the items.
  EXPECT_OK(execute(queue.get(), 3, [&](int, const Info&) { return ++runs; }));
  EXPECT_EQ(runs, 3);
}

TEST_F(PelTest, PinsFromTheHighestCpuDownAndGivesTheCallerItsCpusBack) {
  const std::vector<uint32_t> cpus = usableCpus();
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
  const uint32_t low = cpus.front(), high = cpus.back();
  // The entries are masks of a single CPU each, so their sum is their union.
  const uint32_t all = std::accumulate(cpus.begin(), cpus.end(), 0u);
  const struct {
    uint32_t pinWorkers, restoreMask;
    // Masks seen by workers 0, 1 and 2. Pinned workers go high, low, high, wrapping round after
    // two CPUs; unpinned ones may use the whole mask.
    std::vector<uint32_t> during;
    // A restore mask of 0 gives the caller back the CPUs it had before, any other mask is applied
    // as it is.
    uint32_t afterwards;
  } cases[] = {{1, 0, {high, low, high}, all}, {0, low, {low | high, low | high, low | high}, low}};

  for (const auto& c : cases) {
    onThreads(1, [&](int) {
      TestQueue queue(env, {3, low | high, c.restoreMask, 1, c.pinWorkers, 0, kPatient});
      std::vector<uint32_t> masks(3);
      std::atomic<int> arrivals = 0;
      EXPECT_OK(execute(queue.get(), 3, [&](int, const Info& info) {
        masks[info.worker] = threadAffinity();
        ++arrivals;
        // Keeps each worker at one item until all three have arrived, so that no entry of masks
        // stays empty.
        waitUntil([&] { return arrivals == 3; });
        return VTL_STATUS_OK;
      }));
      EXPECT_EQ(masks, c.during);
      EXPECT_EQ(threadAffinity(), c.afterwards);
    });
  }
}

TEST_F(PelTest, WithoutAQueueWorkRunsAtOnceAndInOrder) {
  std::vector<int> order;
  // Without a queue the items' results do come back, combined: 1 | 2 | 4 = 7.
  EXPECT_EQ(execute(nullptr, 3,
                    [&](int item, const Info& info) {
                      EXPECT_TRUE(!info.pel && info.worker == 0 && info.itemCount == 3);
                      order.push_back(item);
                      return 1u << item;
                    }),
            7u);
  EXPECT_EQ(order, (std::vector{0, 1, 2}));

  Task task = [] { return 5u; };
  EXPECT_EQ(vtl_Pel_enqueueTask(nullptr, &kTask, &task, 0, nullptr, nullptr), 5u);
  EXPECT_EQ(vtl_Pel_enqueueTask(nullptr, &kTask, &task, 1, nullptr, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // The body is a Task where kItems wants Items, which does no harm because the call is refused
  // before it reaches the body.
  EXPECT_EQ(vtl_Pel_execute(nullptr, &kItems, &task, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Pel_execute(nullptr, nullptr, &task, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Pel_waitForEvents(nullptr, 0, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // Starts at 1 so that the zero written by the call can be seen. Selectors up to 3 are accepted,
  // 4 is not.
  uint64_t timing = 1;
  EXPECT_OK(vtl_Pel_getEventProfilingInfo(nullptr, 0, 3, &timing));
  EXPECT_EQ(timing, 0u);
  EXPECT_EQ(vtl_Pel_getEventProfilingInfo(nullptr, 0, 4, &timing), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(PelTest, InitTakesTheParametersAndRecycleKeepsThem) {
  const auto owner = std::make_unique<vtl_Pel>();
  vtl_Pel* pel = owner.get();
  ASSERT_OK(vtl_construct_Pel(pel, env));
  // A queue that is constructed but not initialized accepts the call and runs nothing, so the body
  // reports a test failure if it is reached.
  EXPECT_OK(execute(pel, 3, [](int, const Info&) { return ADD_FAILURE(), VTL_STATUS_FAILURE; }));
  EXPECT_EQ(resultOf(pel, 0), 0u);
  vtl_PelParams params;
  EXPECT_OK(vtl_Pel_getParams(pel, &params));
  EXPECT_TRUE(params.workers == 1 && params.callerParticipates && params.waitMillis == 3000);

  // The attempt that succeeds recycles at once, so the queue is empty again when the helper
  // returns.
  expectCleanFailuresUntilItFits(env, [&] {
    const vtl_Status status = vtl_Pel_init(pel);
    return status != VTL_STATUS_OK ? status : vtl_Pel_recycle(pel);
  });
  ASSERT_OK(vtl_Pel_init(pel));
  EXPECT_LE(heap.used(), vtl_Pel_getBufferSize() + 128);  // and the blocks' headers
  EXPECT_OK(vtl_Pel_getParams(pel, &params));
  EXPECT_EQ(params.workers, std::min(vtl_Syscall_getNumberOfProcessors(env), 17));
  // 17 workers is the limit; more are refused rather than cut down to it.
  for (const int workers : {18, 1000}) {
    pel->params.workers = workers;
    EXPECT_EQ(vtl_Pel_init(pel), VTL_STATUS_BAD_ARGUMENT);
  }

  std::atomic<int> hookCalls = 0;
  pel->params.hookArg = &hookCalls;
  pel->params.threadStartHook = [](void* calls) { *static_cast<std::atomic<int>*>(calls) += 1; };
  pel->params.threadEndHook = [](void* calls) { *static_cast<std::atomic<int>*>(calls) += 100; };
  // Resetting the parameters keeps the hooks, or the count at the end would stay 0.
  EXPECT_OK(vtl_Pel_resetParams(&pel->params));
  pel->params.workers = 4;
  // The second init replaces a running queue, so it has to end the first one's threads and thereby
  // call their end hooks.
  for (int i = 0; i < 2; ++i) ASSERT_OK(vtl_Pel_init(pel));
  // Must be called by hand and before hookCalls goes out of scope, because the threads' end hooks
  // still write to it.
  EXPECT_OK(vtl_destruct_Pel(pel));
  // Four workers are the caller and three threads. Two inits start and end six threads: 6 * 1 + 6
  // * 100.
  EXPECT_EQ(hookCalls, 606);
}

}  // namespace
}  // namespace vtl::test
