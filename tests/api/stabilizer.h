// A handle with a work buffer of its own.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "api/context.h"
#include "base/poison.h"
#include "support/burst.h"
#include "support/test_heap.h"
#include "vantil/api/image_stabilizer.h"

namespace vtl::test {

enum class Mode { kBatch, kFrameByFrame };

inline vantil_ImageEx recordOf(const vtl_Image& image) {
  return {image.width, image.height, {image.plane0, image.plane1}, {image.pitch0, image.pitch1}};
}

/// The words of a work buffer that the pool's and the kernel queue's workers write on their own, with no call running.
/// Each worker lives from start to finalize. After its last task it watches for the next one for half a millisecond,
/// then takes its queue's lock and sleeps on its condition, and a wake-up without work sends it back to sleep: the
/// bytes of every lock's mutex and every condition's variable change then. A worker that the system starts late takes
/// its index after start has returned: the pool's `activeWorkers`, and the queue's `nextWorker` and its entry of
/// `threadIds`.
inline std::vector<std::span<const uint8_t>> idleWorkersWords(const vantil_ImageStabilizer4Context& context) {
  std::vector<std::span<const uint8_t>> words;
  const auto add = [&](const void* word, size_t bytes) {
    if (word) words.push_back({static_cast<const uint8_t*>(word), bytes});
  };
  const vtl_ParallelExecutor& pool = context.executor;
  const vtl_Pel& queue = context.pel;
  add(&pool.activeWorkers, sizeof pool.activeWorkers);
  add(&queue.nextWorker, sizeof queue.nextWorker);
  add(queue.threadIds, sizeof queue.threadIds);
  for (const vtl_Lock* lock : {&pool.taskQueue.putLock, &pool.taskQueue.takeLock, &pool.finishedQueue.putLock,
                               &pool.finishedQueue.takeLock, &queue.lock}) {
    add(lock->impl.mutex, vtl_Lock_getBufferSize(VTL_LOCK_REENTRANT));
  }
  for (const vtl_Condition* condition :
       {&pool.taskQueue.notFull, &pool.taskQueue.notEmpty, &pool.finishedQueue.notFull, &pool.finishedQueue.notEmpty,
        &queue.schedulerCondition, &queue.eventCondition}) {
    add(condition->impl, vtl_Condition_getBufferSize());
  }
  return words;
}

/// Copies the bytes from `from` to `to` into `out`, with 0 for those that AddressSanitizer holds poisoned: the free
/// space of the library's heap, which the heap poisons there.
inline void copyReadable(const uint8_t* from, const uint8_t* to, uint8_t* out) {
#ifdef VTL_ADDRESS_SANITIZER
  while (from < to) {
    const void* poisoned = __asan_region_is_poisoned(const_cast<uint8_t*>(from), static_cast<size_t>(to - from));
    const uint8_t* stop = poisoned ? static_cast<const uint8_t*>(poisoned) : to;
    out = std::copy(from, stop, out);
    for (from = stop; from < to && __asan_address_is_poisoned(from); ++from) *out++ = 0;
  }
#else
  std::copy(from, to, out);
#endif
}

/// A copy of the `bytes` at `first`, the work buffer behind `context`, with 0 for the idle workers' words, which it
/// does not read, and for the heap's poisoned free space under AddressSanitizer.
inline std::vector<uint8_t> workBytes(const vantil_ImageStabilizer4Context& context, const uint8_t* first,
                                      size_t bytes) {
  std::vector<std::span<const uint8_t>> skipped = idleWorkersWords(context);
  std::ranges::sort(skipped, std::less{}, [](std::span<const uint8_t> word) { return word.data(); });
  std::vector<uint8_t> copy(bytes);
  const uint8_t* end = first + bytes;
  const uint8_t* from = first;
  const auto copyTo = [&](const uint8_t* to) {
    to = std::clamp(to, from, end);
    copyReadable(from, to, copy.data() + (from - first));
    from = to;
  };
  for (const std::span<const uint8_t> word : skipped) {
    copyTo(word.data());
    from = std::clamp(word.data() + word.size(), from, end);
  }
  copyTo(end);
  return copy;
}

/// Initialised for a recipe's size and format, with two threads; finalize must succeed at the end.
class Stabilizer {
 public:
  /// `bytes` 0 takes the buffer size that the library asks for. The buffer starts at an odd address.
  explicit Stabilizer(const BurstRecipe& recipe, uint32_t bytes = 0) : recipe_(recipe) {
    const char* format = vtl_Image_getImageFormatStr(recipe.format);
    if (bytes == 0) bytes = vantil_ImageStabilizer4_getBufferSize(recipe.width, recipe.height, recipe.frames, format);
    buffer_.reset(new uint8_t[bytes + 1]);
    bytes_ = bytes;
    EXPECT_OK(vantil_ImageStabilizer4_initialize(&handle_, &buffer_[1], bytes, recipe.width, recipe.height));
    EXPECT_OK(vantil_ImageStabilizer4_setImageFormat(&handle_, format));
    EXPECT_OK(vantil_ImageStabilizer4_setCoreSetting(&handle_, 2, 0));
  }
  ~Stabilizer() {
    EXPECT_OK(vantil_ImageStabilizer4_finalize(&handle_));
    EXPECT_EQ(handle_.context, nullptr);
  }

  operator vantil_ImageStabilizer4*() { return &handle_; }

  void switchEveryStepOn() {
    EXPECT_OK(vantil_ImageStabilizer4_setAutoScaling(*this, 1) | vantil_ImageStabilizer4_setGain(*this, 110) |
              vantil_ImageStabilizer4_setGamma(*this, 90) | vantil_ImageStabilizer4_setSaturationLevel(*this, 1200) |
              vantil_ImageStabilizer4_setLumaNoiseReductionLevel(*this, 5) |
              vantil_ImageStabilizer4_setChromaNoiseReductionLevel(*this, 6) |
              vantil_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(*this, 8) |
              vantil_ImageStabilizer4_setContrast(*this, 300));
  }

  vtl_Status start() { return vantil_ImageStabilizer4_start(*this, recipe_.frames); }

  vtl_Status add(const vtl_Image& frame, Mode mode = Mode::kBatch) {
    const vantil_ImageEx record = recordOf(frame);
    return (mode == Mode::kBatch ? vantil_ImageStabilizer4_addImageEx : vantil_ImageStabilizer4_addImageEx_s)(*this,
                                                                                                              &record);
  }

  vtl_Status getResult(const vtl_Image& output, Mode mode = Mode::kBatch) {
    const vantil_ImageEx record = recordOf(output);
    return (mode == Mode::kBatch ? vantil_ImageStabilizer4_getResult : vantil_ImageStabilizer4_getResult_s)(*this,
                                                                                                            &record);
  }

  /// Runs a started burst on copies of the frames.
  TestImage run(std::vector<TestImage> frames, Mode mode = Mode::kBatch, vtl_Status expected = VTL_STATUS_OK) {
    for (const TestImage& frame : frames) EXPECT_OK(add(frame, mode));
    TestImage output = recipe_.blank();
    EXPECT_EQ(getResult(output, mode), expected);
    return output;
  }

  std::vector<uint32_t> statuses() {
    std::vector<uint32_t> all(recipe_.frames);
    for (int i = 0; i < recipe_.frames; ++i) EXPECT_OK(vantil_ImageStabilizer4_getMergeStatus(*this, &all[i], i));
    return all;
  }

  uint32_t heapInUse() const { return vtl_Heap2_getUsedSize(&handle_.context->env.heap); }

  /// A copy of the work buffer, but for the idle workers' words.
  std::vector<uint8_t> workBuffer() const { return workBytes(*handle_.context, &buffer_[1], bytes_); }

 private:
  BurstRecipe recipe_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t bytes_ = 0;
  vantil_ImageStabilizer4 handle_ = {};
};

}  // namespace vtl::test
