// A burst lives in its work buffer: what is asked for is enough, nothing else is taken, and less fails cleanly.
#include <atomic>
#include <cstdlib>

#include "api/context.h"
#include "api/stabilizer.h"
#include "vantil/api/link.h"

// The C library's allocator, counted. The sanitizers bring their own, which must stay.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
#define COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#define COUNTS_ALLOCATIONS !(__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define COUNTS_ALLOCATIONS 1
#endif

static std::atomic<int> allocations = 0;

#if COUNTS_ALLOCATIONS
#pragma GCC visibility push(default)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t size) noexcept { return ++allocations, __libc_malloc(size); }
void* calloc(size_t count, size_t size) noexcept { return ++allocations, __libc_calloc(count, size); }
void* realloc(void* block, size_t size) noexcept { return ++allocations, __libc_realloc(block, size); }
void* aligned_alloc(size_t alignment, size_t size) noexcept { return ++allocations, __libc_memalign(alignment, size); }
}
#pragma GCC visibility pop
#endif

// The linker leads the library's requests to its heap through here. The one that meets a countdown of 0 is refused.
static std::atomic<int> requestsUntilRefusal = -1;

extern "C" void* __real_vtl_Heap2_malloc(vtl_Heap2* heap, uint32_t size);
extern "C" void* __wrap_vtl_Heap2_malloc(vtl_Heap2* heap, uint32_t size) {
  return requestsUntilRefusal-- == 0 ? nullptr : __real_vtl_Heap2_malloc(heap, size);
}

namespace vtl::test {
namespace {

TEST(Memory, TheBufferAskedForIsEnough) {
  constexpr struct {
    int width, height, frames, threads;
  } kCases[] = {
      {640, 480, 1, 17},  {480, 640, 20, 3},
      {1082, 722, 2, 8},  {1279, 959, 2, 17},  // the largest size that is analysed without shrinking
      {5121, 481, 2, 17}, {481, 3841, 2, 17},
  };
  for (const auto& [width, height, frames, threads] : kCases) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const BurstRecipe recipe = {.frames = frames, .width = width, .height = height};
    const TestImage output = recipe.blank();
    const std::vector<TestImage> copies(frames, recipe.clean(0));  // a batch takes no frame twice
    Stabilizer stabilizer(recipe);
    stabilizer.switchEveryStepOn();
    ASSERT_OK(vantil_ImageStabilizer4_setGain(stabilizer, 0));  // leaves the frames as they are
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, 0));
    ASSERT_OK(stabilizer.start());
    for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
      for (const TestImage& frame : copies) ASSERT_OK(stabilizer.add(frame, mode));
      ASSERT_OK(stabilizer.getResult(output, mode));
      EXPECT_EQ(stabilizer.statuses(), std::vector<uint32_t>(frames, 0));
      ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    }
  }
}

TEST(Memory, OnlyTheIntegrationLayersBufferComesFromMalloc) {
  if (!COUNTS_ALLOCATIONS) GTEST_SKIP() << "malloc cannot be replaced here";
  const BurstRecipe recipe;
  const auto frames = recipe.shoot();
  const TestImage output = recipe.blank();
  Stabilizer stabilizer(recipe);
  stabilizer.switchEveryStepOn();
  ASSERT_OK(stabilizer.start());  // the C library allocates for each new thread

  const int before = allocations;
  vtl_Status status = VTL_STATUS_OK;
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    for (const TestImage& frame : frames) status |= stabilizer.add(frame, mode);
    status |= stabilizer.getResult(output, mode);
    status |= vantil_ImageStabilizer4_reset(stabilizer);
  }
  const int inBursts = allocations - before;

  Handle handle = {};
  const LINK_vantiltervane_Params params = {.width = 640, .height = 480, .number_image = 1};
  status |= LINK_vantiltervane_initialize(&handle, &params);
  status |= LINK_vantiltervane_finalize(&handle);
  const int inAll = allocations - before;
  EXPECT_OK(status);
  EXPECT_EQ(inBursts, 0);
  EXPECT_EQ(inAll, 1);
}

/// A burst with every step on in a buffer of `bytes`; false if memory ran out. A spoiled burst must stay spoiled, and a
/// reset must take back all that it held.
bool runsIn(uint32_t bytes, const BurstRecipe& recipe, std::vector<TestImage> frames, Mode mode, TestImage& output) {
  Stabilizer stabilizer(recipe, bytes);
  stabilizer.switchEveryStepOn();
  vtl_Status status = stabilizer.start();
  if (status == VTL_STATUS_OK) {
    const uint32_t atStart = stabilizer.heapInUse();
    const auto follow = [&](vtl_Status next) {
      EXPECT_TRUE(status == VTL_STATUS_OK || next == status);
      status = next;
    };
    for (const TestImage& frame : frames) follow(stabilizer.add(frame, mode));
    follow(stabilizer.getResult(output, mode));
    EXPECT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    EXPECT_EQ(stabilizer.heapInUse(), atStart);
  }
  EXPECT_TRUE(status == VTL_STATUS_OK || status == VTL_STATUS_OUT_OF_MEMORY) << std::hex << status;
  return status == VTL_STATUS_OK;
}

TEST(Memory, AStarvedBurstFailsCleanlyOrGivesTheRightPicture) {
  constexpr uint32_t kLongestStep = 96 << 10;
  const BurstRecipe recipe = {.frames = 2};
  const auto frames = recipe.shoot();
  const uint32_t enough = vantil_ImageStabilizer4_getBufferSize(640, 480, 2, "YVU420_SEMIPLANAR");
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    TestImage expected = recipe.blank();
    ASSERT_TRUE(runsIn(enough, recipe, frames, mode, expected));
    int failures = 0;
    for (uint32_t heap = 128, successes = 0; successes < 3; heap += std::min(heap, kLongestStep)) {
      SCOPED_TRACE(testing::Message() << "a heap of " << heap);
      ASSERT_LT(heap, enough);
      TestImage output = recipe.blank();
      if (runsIn(sizeof(Context) + heap, recipe, frames, mode, output)) {
        EXPECT_TRUE(samePixels(output, expected));
        ++successes;
      } else {
        ++failures;
      }
    }
    EXPECT_GT(failures, 0);
  }
}

// A short buffer refuses only the requests that set a new peak.
TEST(Memory, ARefusedRequestIsReportedWhereverItFalls) {
  constexpr int kStride = 13;  // of the 240 or so requests of a burst
  const BurstRecipe recipe = {.frames = 2};
  const auto frames = recipe.shoot();
  const TestImage output = recipe.blank();
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    Stabilizer stabilizer(recipe);
    stabilizer.switchEveryStepOn();
    ASSERT_OK(stabilizer.start());
    const uint32_t atStart = stabilizer.heapInUse();
    for (int request = 0;; request += kStride) {
      const auto copies = frames;
      requestsUntilRefusal = request;
      vtl_Status status = vantil_ImageStabilizer4_reset(stabilizer);
      for (const TestImage& frame : copies) status |= stabilizer.add(frame, mode);
      status |= stabilizer.getResult(output, mode);
      const bool wasRefused = requestsUntilRefusal.exchange(-1) < 0;
      EXPECT_EQ(status, wasRefused ? VTL_STATUS_OUT_OF_MEMORY : VTL_STATUS_OK) << "request " << request;
      ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
      ASSERT_EQ(stabilizer.heapInUse(), atStart) << "request " << request;
      if (wasRefused) continue;
      EXPECT_GT(request, 0);
      break;
    }
  }
}

}  // namespace
}  // namespace vtl::test
