// A handle with a work buffer of its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "api/context.h"
#include "support/burst.h"
#include "support/test_heap.h"
#include "vantil/api/image_stabilizer.h"

namespace vtl::test {

enum class Mode { kBatch, kFrameByFrame };

inline vantil_ImageEx recordOf(const vtl_Image& image) {
  return {image.width, image.height, {image.plane0, image.plane1}, {image.pitch0, image.pitch1}};
}

/// Bytes that `read` copies, once two reads 10 ms apart agree: the pool's workers may still write their own words in a
/// work buffer for a moment after a call has returned.
inline std::vector<uint8_t> settledBytes(const std::function<std::vector<uint8_t>()>& read) {
  std::vector<uint8_t> bytes = read();
  for (int wait = 0; wait < 100; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<uint8_t> again = read();
    if (again == bytes) break;
    bytes = std::move(again);
  }
  return bytes;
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

  /// A copy of every byte of the work buffer, once it has settled.
  std::vector<uint8_t> workBuffer() const {
    return settledBytes([this] { return std::vector<uint8_t>(&buffer_[1], &buffer_[1] + bytes_); });
  }

 private:
  BurstRecipe recipe_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t bytes_ = 0;
  vantil_ImageStabilizer4 handle_ = {};
};

}  // namespace vtl::test
