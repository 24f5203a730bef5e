/*
 * Tests how rows are divided into bands and how bands, tasks and queue items are spread over
 * workers. The border rules are checked on their own first. The later tests run the loops on pools
 * and queues of several sizes, including none and recycled ones, and look at coverage, combined
 * statuses and the thread that did the work.
 */
#include "concurrent/bands.h"

#include <numeric>
#include <thread>
#include <vector>

#include "support/test_heap.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

using BandsTest = HeapTest;
using RowList = std::vector<Rows>;

RowList listOf(const Bands& bands) {
  RowList list;
  for (int i = 0; i < bands.count; ++i) list.push_back(bands[i]);
  return list;
}

TEST(BandRules, PlaceTheirBorders) {
  EXPECT_EQ(listOf(bandsOfHeight(10, 4)), (RowList{{0, 4}, {4, 8}, {8, 10}}));
  EXPECT_EQ(listOf(ceilingBands(10, 4)), (RowList{{0, 3}, {3, 5}, {5, 8}, {8, 10}}));
  EXPECT_EQ(listOf(evenBands(10, 4)), (RowList{{0, 2}, {2, 5}, {5, 7}, {7, 10}}));
  // The borders 2, 5 and 7 move up to multiples of 4, which leaves the third band empty. The last
  // end stays at the height.
  EXPECT_EQ(listOf(evenBands(10, 4, 4)), (RowList{{0, 4}, {4, 8}, {8, 8}, {8, 10}}));
  EXPECT_EQ(listOf(eightBands(33)), (RowList{{0, 8}, {8, 16}, {16, 24}, {24, 32}, {32, 33}}));
  // One row fewer than above gives eight bands instead of five.
  EXPECT_EQ(eightBands(32).count, 8);
  EXPECT_EQ(eightBands(0).count, 0);
  // Multiplying this height by a band index overflows 32 bits.
  EXPECT_EQ(evenBands(INT32_MAX, 64, 4)[63].end, INT32_MAX);
}

TEST_F(BandsTest, EveryRowIsVisitedOnceAndNoBandIsEmpty) {
  for (const int threads : {0, 1, 3, 20}) {
    TestPool pool(env, threads, 4);  // far fewer places than bands
    for (const int height : {-3, 0, 1, 7, 1000}) {
      for (const Bands& bands : {eightBands(height), ceilingBands(height, 64), evenBands(height, 64, 4)}) {
        std::vector<int> visits(std::max(height, 0));
        EXPECT_OK(forEachBand(pool.get(), bands, [&](Rows rows, int index) {
          // Short heights leave many of the 64 bands empty; those must be skipped without
          // renumbering the rest.
          EXPECT_TRUE(!rows.empty() && rows == bands[index]);
          // Plain counters suffice because bands share no row, and at() throws for a row outside
          // the height.
          for (int y : rows) ++visits.at(y);
        }));
        EXPECT_EQ(visits, std::vector<int>(visits.size(), 1));
      }
    }
  }
}

TEST_F(BandsTest, StatusesAreCombinedAndWorkersKeepTheirIndexToThemselves) {
  for (const int threads : {0, 1, 5}) {
    TestPool pool(env, threads);
    TestQueue queue(env, threads);
    // Without threads the caller works as index 0, so one slot is still needed.
    std::vector<int> perWorker(std::max(threads, 1));
    const auto body = [&](int index, int worker) {
      // The increment is not atomic: it relies on no two threads using one worker index at the
      // same time.
      ++perWorker.at(worker);
      // Index 299 is the last, so seeing its status too proves that the failure at 3 did not end
      // the loop.
      return index == 3 ? VTL_STATUS_UNSUPPORTED : index == 299 ? VTL_STATUS_NOT_FOUND : VTL_STATUS_OK;
    };
    EXPECT_EQ(forEachTask(pool.get(), 300, body), VTL_STATUS_UNSUPPORTED | VTL_STATUS_NOT_FOUND);
    EXPECT_EQ(forEachItem(queue.get(), 300, body), VTL_STATUS_UNSUPPORTED | VTL_STATUS_NOT_FOUND);
    EXPECT_EQ(std::accumulate(perWorker.begin(), perWorker.end(), 0), 600);
    EXPECT_OK(forEachTask(pool.get(), 0, body));
    EXPECT_EQ(forEachItem(queue.get(), 0, body), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(BandsTest, TheCallerRunsSingleBandsAndWorkThatHasNoThreads) {
  int calls = 0;
  const auto onCaller = [&, caller = std::this_thread::get_id()](auto) {
    calls += std::this_thread::get_id() == caller;
  };
  TestPool pool(env, 2);
  TestQueue queue(env, 2);
  // One row split 64 ways leaves a single band with content.
  EXPECT_OK(forEachBand(pool.get(), evenBands(1, 64), onCaller));

  ASSERT_OK(vtl_ParallelExecutor_recycle(pool.get()) | vtl_Pel_recycle(queue.get()));
  EXPECT_EQ(bandCount(pool.get()) + workerCount(pool.get()) + workerCount(queue.get()), 3);
  EXPECT_OK(forEachTask(pool.get(), 10, onCaller));
  EXPECT_OK(forEachItem(queue.get(), 100, onCaller));
  // The calls add up as 1 + 10 + 100, so a wrong digit points to the loop that left the caller.
  EXPECT_EQ(calls, 111);
}

TEST_F(BandsTest, TheCallerStandsInForAWorkerUnlessThePoolIsPinned) {
  for (const bool pinned : {false, true}) {
    TestPool pool(env, 1);
    // The pool is recycled so that pinWorkers can be set before init starts the worker again.
    ASSERT_OK(vtl_ParallelExecutor_recycle(pool.get()));
    pool.get()->pinWorkers = pinned;
    ASSERT_OK(vtl_ParallelExecutor_init(pool.get(), 1, 64));
    int onCaller = 0;
    EXPECT_OK(forEachTask(pool.get(), 10, [&, caller = std::this_thread::get_id()](int) {
      onCaller += std::this_thread::get_id() == caller;
    }));
    EXPECT_EQ(onCaller, pinned ? 0 : 10);
  }
}

TEST_F(BandsTest, RefusedForksAreReported) {
  TestPool pool(env, 3);
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return forEachTask(pool.get(), 9, [](int) {}); }), 0);

  ASSERT_OK(vtl_ParallelExecutor_shutdown(pool.get()));
  // A single task is refused as well, although the caller could have run it without a fork.
  for (const int count : {1, 9}) {
    EXPECT_EQ(forEachTask(pool.get(), count, [](int) { ADD_FAILURE(); }), VTL_STATUS_CANCELLED);
  }
}

}  // namespace
}  // namespace vtl::test
