#include <algorithm>
#include <map>
#include <random>
#include <thread>

#include "base/poison.h"
#include "base/scratch.h"
#include "support/test_heap.h"

namespace vtl::test {
namespace {

using Heap = HeapTest;

uint8_t* take(vtl_Env* env, uint32_t size) { return static_cast<uint8_t*>(vtl_Heap2_malloc(&env->heap, size)); }
void give(vtl_Env* env, void* block) { EXPECT_OK(vtl_Heap2_free(&env->heap, block)); }

/// First fit over a plain list of offsets, the most recently freed first.
struct ModelHeap {
  struct Span {
    uint32_t offset, size;
  };
  std::vector<Span> free;
  std::map<uint32_t, uint32_t> used;

  int64_t allocate(uint32_t bytes) {
    const uint32_t need = std::max(32u, (bytes + 8 + 15) & ~15u);
    const auto fit = std::find_if(free.begin(), free.end(), [&](Span span) { return span.size >= need; });
    if (fit == free.end()) return -1;
    const Span span = *fit;
    free.erase(fit);
    used[span.offset] = span.size - need >= 32 ? need : span.size;
    if (span.size - need >= 32) free.insert(free.begin(), {span.offset + need, span.size - need});
    return span.offset;
  }

  void release(uint32_t offset) {
    Span merged{offset, used.extract(offset).mapped()};
    std::erase_if(free, [&](Span span) {
      if (span.offset + span.size != merged.offset && merged.offset + merged.size != span.offset) return false;
      merged = {std::min(span.offset, merged.offset), span.size + merged.size};
      return true;
    });
    free.insert(free.begin(), merged);
  }
};

TEST(HeapModel, RandomOperationsLandWhereFirstFitPutsThem) {
  TestHeap heap(32 << 10);
  vtl_Env* env = heap.env();
  uint8_t* const base = env->heap.firstBlock + 8;
  ModelHeap model{{{0, vtl_Heap2_getFreeSize(&env->heap) + 8}}, {}};
  std::mt19937 random(1);
  uint32_t peak = 0;

  for (int step = 0; step < 5000; ++step) {
    if (model.used.empty() || random() % 100 < 55) {
      const uint32_t size = 1 + random() % (random() % 4 ? 80 : 2000);
      const int64_t expected = model.allocate(size);
      uint8_t* block = take(env, size);
      ASSERT_EQ(block, expected < 0 ? nullptr : base + expected) << "step " << step;
      if (block) std::generate_n(block, size, std::ref(random));
    } else {
      const uint32_t offset = std::next(model.used.begin(), random() % model.used.size())->first;
      model.release(offset);
      give(env, base + offset);
    }
    uint32_t used = 0;
    for (const auto& [offset, size] : model.used) used += size;
    peak = std::max(peak, used);
    ASSERT_EQ(heap.used(), used);
    ASSERT_EQ(heap.peak(), peak);
    ASSERT_TRUE(vtl_Heap2_checks(&env->heap));
  }
  for (const auto& [offset, size] : model.used) give(env, base + offset);
}

TEST(HeapRegion, HoldsWhatFitsBetweenItsSentinels) {
  alignas(16) uint8_t region[1024];
  const struct {
    void* region;
    uint32_t size;
    vtl_Status status;
    uint32_t largest;
  } cases[] = {
      {region, 1024, VTL_STATUS_OK, 984},        {region + 5, 1019, VTL_STATUS_OK, 968},
      {region, 56, VTL_STATUS_OK, 24},           {region, 55, VTL_STATUS_BAD_ARGUMENT, 0},
      {region, 0, VTL_STATUS_BAD_ARGUMENT, 0},   {nullptr, 0, VTL_STATUS_OK, 0},
      {nullptr, 64, VTL_STATUS_BAD_ARGUMENT, 0},
  };
  for (const auto& c : cases) {
    vtl_Env env;
    EXPECT_EQ(vtl_construct_Env(&env, c.region, c.size), c.status) << c.size;
    EXPECT_EQ(vtl_Heap2_getFreeSize(&env.heap), c.largest) << c.size;
    EXPECT_EQ(take(&env, c.largest + 1), nullptr);
    EXPECT_NE(take(&env, c.largest), nullptr);
    EXPECT_EQ(vtl_destruct_Env(&env), c.largest ? VTL_STATUS_BAD_STATE : VTL_STATUS_OK);
    EXPECT_EQ(take(&env, 1), nullptr);
  }
}

TEST_F(Heap, ReleasingWhatIsNotInUseChangesNothing) {
  uint8_t* a = take(env, 40);
  uint8_t* b = take(env, 40);
  uint8_t* c = take(env, 40);
  give(env, a);
  give(env, b);  // merges into a
  int outside = 0;
  for (void* stale : std::initializer_list<void*>{a, b, c + 16, c + 1, &outside, nullptr, take(env, 0)}) {
    give(env, stale);
    EXPECT_EQ(heap.used(), 48u);
    EXPECT_OK(vtl_Heap2_dump(&env->heap));
  }
  give(env, c);
}

TEST_F(Heap, DamageIsReportedAndRefusesRequests) {
  uint8_t* block = take(env, 24);
  unpoison(block + 24, 8);
  block[24] ^= 0x10;  // the size of the free block that follows
  EXPECT_FALSE(vtl_Heap2_checks(&env->heap));
  EXPECT_EQ(take(env, 8), nullptr);
  EXPECT_EQ(vtl_destruct_Env(env), VTL_STATUS_BAD_STATE);
  block[24] ^= 0x10;
  give(env, block);
}

TEST_F(Heap, SizesThatWouldWrapAreRefused) {
  EXPECT_EQ(take(env, 0xFFFFFFF9), nullptr);
  EXPECT_FALSE(Scratch<uint32_t>(env, (int64_t{1} << 30) + 1));
  EXPECT_FALSE(Scratch<uint8_t>(env, -1));
}

TEST_F(Heap, SwappedEnvironmentsKeepWorking) {
  vtl_Env empty;
  ASSERT_OK(vtl_construct_Env(&empty, nullptr, 0));
  vtl_swap_Env(env, &empty);
  EXPECT_EQ(take(env, 8), nullptr);
  uint8_t* block = take(&empty, 8);
  EXPECT_NE(block, nullptr);
  vtl_swap_Env(env, &empty);
  give(env, block);
}

TEST_F(Heap, TheTickCountsNanoseconds) {
  const uint64_t before = vtl_Env_getTick(env);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(vtl_Env_getTick(env), before + 1'000'000);
}

TEST_F(Heap, ThreadsNeverShareABlock) {
  std::vector<std::jthread> threads;
  for (uint8_t id = 0; id < 4; ++id) {
    threads.emplace_back([this, id] {
      for (int i = 0; i < 2000; ++i) {
        const Scratch<uint8_t> block(env, 1 + i % 90);
        std::fill_n(block.data(), 1 + i % 90, id);
        ASSERT_EQ(std::count(block.data(), block.data() + 1 + i % 90, id), 1 + i % 90);
      }
    });
  }
}

#ifdef VTL_ADDRESS_SANITIZER
TEST_F(Heap, OnlyTheRequestedBytesAreAddressable) {
  uint8_t* block = take(env, 13);
  EXPECT_FALSE(__asan_region_is_poisoned(block, 13));
  EXPECT_TRUE(__asan_address_is_poisoned(block - 1));
  EXPECT_TRUE(__asan_address_is_poisoned(block + 13));
  give(env, block);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
}
#endif

}  // namespace
}  // namespace vtl::test
