/*
 * Exercises a first-fit heap inside a caller's region: against a simple model, with bad input,
 * with overwritten bookkeeping and from several threads. The random test sends the same requests
 * to model and heap and compares addresses, usage and peak. The damage tests write to headers and
 * list links by hand, so they depend on the layout that the model also assumes: an 8-byte header
 * before each payload and block sizes in multiples of 16. Operations on looping lists run on a
 * detached thread, because an endless walk would otherwise hang the program.
 */
#include <algorithm>
#include <future>
#include <map>
#include <memory>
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
    // Adds an 8-byte header, rounds up to 16 and keeps at least 32: 40 bytes need 48, 41 need 64
    // and 1 needs 32.
    const uint32_t need = std::max(32u, (bytes + 8 + 15) & ~15u);
    const auto fit = std::find_if(free.begin(), free.end(), [&](Span span) { return span.size >= need; });
    if (fit == free.end()) return -1;
    const Span span = *fit;
    free.erase(fit);
    // A remainder under 32 is too small for a block and stays with the allocation: 48 from a span
    // of 64 takes all 64. A larger one goes to the front of the list, not to where the span was.
    used[span.offset] = span.size - need >= 32 ? need : span.size;
    if (span.size - need >= 32) free.insert(free.begin(), {span.offset + need, span.size - need});
    return span.offset;
  }

  void release(uint32_t offset) {
    Span merged{offset, used.extract(offset).mapped()};
    // At most one free neighbour on each side matches. `merged` grows inside the predicate, so the
    // second neighbour is compared with the grown span.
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
  // Offset 0 of the model is the first block's header, and callers get the address 8 bytes on. The
  // free size leaves out that header too, so the model's first span adds it back.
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
      // Filling the whole payload lets the checks below notice a block that overlaps a header.
      // `std::ref` keeps the generator from being copied, which would replay the same numbers.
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
    // Payload of the one block that fits, whose size is a multiple of 16: 1024 bytes give a block
    // of 992, hence 984. From `region + 5`, 11 bytes go to alignment, 1008 remain and the block is
    // 976, hence 968.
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
    // With a largest of 0 this asks for zero bytes, which yields a non-null pointer even without
    // space and leaves nothing in use for destruct to report.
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
  // `b` now points into the free block that starts at `a`, and `c + 16` and `c + 1` into one in
  // use. Only the 48 bytes of `c` stay counted.
  for (void* stale : std::initializer_list<void*>{a, b, c + 16, c + 1, &outside, nullptr, take(env, 0)}) {
    give(env, stale);
    EXPECT_EQ(heap.used(), 48u);
    EXPECT_OK(vtl_Heap2_dump(&env->heap));
  }
  give(env, c);
}

TEST_F(Heap, DamageIsReportedAndRefusesRequests) {
  uint8_t* block = take(env, 24);
  // A payload of 24 and a header of 8 fill a block of 32, so the next header starts at `block +
  // 24`.
  unpoison(block + 24, 8);
  block[24] ^= 0x10;  // the size of the free block that follows
  EXPECT_FALSE(vtl_Heap2_checks(&env->heap));
  EXPECT_EQ(take(env, 8), nullptr);
  EXPECT_EQ(vtl_destruct_Env(env), VTL_STATUS_BAD_STATE);
  // Flipping the bit back restores the size; the free below relies on the refused destruct having
  // left the heap in place.
  block[24] ^= 0x10;
  give(env, block);
}

/// Five blocks of 40 bytes, of which the second and fourth are free: the free list runs from the fourth to the second
/// and on to the rest of the region. It lives on the free store, so that an operation that never ends can be left to
/// run.
struct Fragments {
  static constexpr uint32_t kBlockPayload = 40;
  static constexpr uint32_t kRestPayload = (16 << 10) - 32 - 5 * 48 - 8;  // less the sentinels and their alignment

  alignas(16) uint8_t region[16 << 10];
  vtl_Env env;
  uint8_t* blocks[5];
  uintptr_t result = 0;

  Fragments() {
    EXPECT_OK(vtl_construct_Env(&env, region, sizeof region));
    for (uint8_t*& block : blocks) block = take(&env, kBlockPayload);
    give(&env, blocks[1]);
    give(&env, blocks[3]);
  }

  uint8_t* rest() const { return blocks[4] + 48; }

  /// Writes the list links of a free block, as a write after free would.
  void link(uint8_t* payload, uint8_t* next, uint8_t* prev) {
    unpoison(payload, sizeof(vtl_Heap2Link));
    auto* links = reinterpret_cast<vtl_Heap2Link*>(payload);
    links->next = reinterpret_cast<vtl_Heap2Link*>(next);
    links->prev = reinterpret_cast<vtl_Heap2Link*>(prev);
  }
};

/// Runs `operation` on a thread of its own. If it has not finished within seconds, it is left running with the heap,
/// which then lives as long as the test program.
bool finishesPromptly(std::unique_ptr<Fragments>& heap, void (*operation)(Fragments&)) {
  // The thread shares ownership of the promise, so it can still fulfil it after a timeout has
  // returned from here. Fulfilling it also makes the operation's write to `result` visible to the
  // waiting test.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([operation, finished, &fragments = *heap] {
    operation(fragments);
    finished->set_value();
  }).detach();
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  static_cast<void>(heap.release());
  return false;
}

TEST(HeapDamage, AFreeListThatLoopsIsDamageToEveryWalk) {
  using F = Fragments;
  const struct {
    const char* name;
    void (*damage)(Fragments&);
    // The largest payload that a walk from the fourth block reaches: two small blocks linked to
    // each other cut off the rest, leaving 40.
    uint32_t largestOnTheLoop;
  } damages[] = {
      {"a block linked to itself", [](F& f) { f.link(f.blocks[3], f.blocks[3], f.blocks[3]); }, F::kBlockPayload},
      {"two blocks linked to each other",
       [](F& f) {
         f.link(f.blocks[3], f.blocks[1], f.blocks[1]);
         f.link(f.blocks[1], f.blocks[3], f.blocks[3]);
       },
       F::kBlockPayload},
      {"a list that closes on its first block",
       [](F& f) {
         // The second block still links to the rest, so two writes close the loop. Next and prev
         // links agree all the way round, so comparing neighbours would not reveal it.
         f.link(f.rest(), f.blocks[3], f.blocks[1]);
         f.link(f.blocks[3], f.blocks[1], f.rest());
       },
       F::kRestPayload},
  };
  const struct {
    const char* name;
    void (*run)(Fragments&);
    uintptr_t (*expected)(uint32_t largestOnTheLoop);
  } operations[] = {
      {"malloc of more than any block holds",
       [](F& f) { f.result = reinterpret_cast<uintptr_t>(take(&f.env, sizeof f.region)); },
       [](uint32_t) { return uintptr_t{0}; }},
      {"getFreeSize", [](F& f) { f.result = vtl_Heap2_getFreeSize(&f.env.heap); },
       [](uint32_t largest) { return uintptr_t{largest}; }},
      {"checks", [](F& f) { f.result = static_cast<uintptr_t>(vtl_Heap2_checks(&f.env.heap)); },
       [](uint32_t) { return uintptr_t{0}; }},
      {"dump", [](F& f) { f.result = vtl_Heap2_dump(&f.env.heap); },
       [](uint32_t) { return uintptr_t{VTL_STATUS_BAD_STATE}; }},
      {"destruct, which leaves the heap as it was",
       [](F& f) { f.result = vtl_destruct_Env(&f.env) | (f.env.heap.firstBlock ? 0 : 1); },
       [](uint32_t) { return uintptr_t{VTL_STATUS_BAD_STATE}; }},
  };
  for (const auto& damage : damages) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(std::string(operation.name) + " on " + damage.name);
      auto heap = std::make_unique<Fragments>();
      damage.damage(*heap);
      // After a timeout the pointer is released and null, so the test must stop before reading
      // `heap->result`.
      ASSERT_TRUE(finishesPromptly(heap, operation.run)) << "never finishes";
      EXPECT_EQ(heap->result, operation.expected(damage.largestOnTheLoop));
      vtl_destruct_Env(&heap->env);  // gives AddressSanitizer the region back
    }
  }
}

TEST_F(Heap, SizesThatWouldWrapAreRefused) {
  // Adding the header would wrap to 1 in 32 bits; below, 2^30 + 1 elements of 4 bytes would wrap
  // to 4.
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
  // A tick in microseconds would add only about 2,000 for this sleep and fail.
  EXPECT_GT(vtl_Env_getTick(env), before + 1'000'000);
}

TEST_F(Heap, ThreadsNeverShareABlock) {
  std::vector<std::jthread> threads;
  for (uint8_t id = 0; id < 4; ++id) {
    threads.emplace_back([this, id] {
      for (int i = 0; i < 2000; ++i) {
        const Scratch<uint8_t> block(env, 1 + i % 90);
        std::fill_n(block.data(), 1 + i % 90, id);
        // A byte overwritten with another thread's id lowers the count. Leaving the test's scope
        // joins the threads.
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
