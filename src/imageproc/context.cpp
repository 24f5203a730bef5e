/*
 * Sets up and clears the state the image filters share, a heap and an optional executor, and
 * estimates the memory they may need.
 */
#include "vantil/imageproc/context.h"

#include <algorithm>

#include "base/fixed_point.h"
#include "vantil/imageproc/morphology.h"

using namespace vtl;

uint32_t vtl_ImageProc_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format) {
  constexpr int64_t kFixedReserve = 6144 + 1050112;
  const int64_t imageCopy = vtl_ImageProc_filterRank_getBufferSize(width, height, format);
  const int64_t wordPerPixel = 4 * int64_t{saturate<uint32_t>(height * (int64_t{width} + 10))};
  const int64_t halfSizeLuma = int64_t{std::max(1440, width >> 1)} * std::max(1080, height >> 1);
  // The sum is taken in 64 bits and clamped only here, so a huge size yields the largest uint32_t
  // instead of wrapping to a small one. For 1920x1080, wordPerPixel is 4 * 1080 * 1930 = 8337600
  // and halfSizeLuma stays at its floor, 1440 * 1080 = 1555200.
  return saturate<uint32_t>(std::max(imageCopy, wordPerPixel) + halfSizeLuma + kFixedReserve);
}

vtl_Status vtl_construct_ImageProc(vtl_ImageProc* self, vtl_Env* heap) {
  *self = {.heap = heap};
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_init(vtl_ImageProc*) { return VTL_STATUS_OK; }

vtl_Status vtl_ImageProc_setParallelExecutor(vtl_ImageProc* self, vtl_ParallelExecutor* executor) {
  self->executor = executor;
  return VTL_STATUS_OK;
}

// Only drops the executor pointer; neither the executor nor the heap is released here.
vtl_Status vtl_destruct_ImageProc(vtl_ImageProc* self) { return vtl_ImageProc_setParallelExecutor(self, nullptr); }
