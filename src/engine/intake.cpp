// Takes frames in, and ranks them by sharpness.
#include <algorithm>
#include <optional>

#include "base/try.h"
#include "engine/frames.h"
#include "engine/motion_solve.h"
#include "engine/ops/shrink_steps.h"
#include "image/member_image.h"
#include "imageproc/geometry/resize_core.h"
#include "imageproc/operands.h"
#include "vantil/base/raw_double.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/shrink.h"
#include "vantil/engine/steps.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

/// What the reduction of `frame` into its small copy will give, as far as the frame's format and size decide it: the
/// box steps take only luma and semiplanar 4:2:0 (UNSUPPORTED), a copy without pixels is BAD_ARGUMENT, and the resize
/// refuses a frame as vtl_ImageProc_resizeImage does. None where a copy alone makes it, which decides on the way.
std::optional<vtl_Status> reductionStatus(const vtl_ImageStab4& engine, const vtl_Image& frame) {
  const int level = engine.params.level;
  const int width = frame.width >> level & ~1, height = frame.height >> level & ~1;
  if ((frame.width == int64_t{4} * width && frame.height == int64_t{4} * height) ||
      beginsWithBoxStep(width, height, frame, ExactHalf::kBoxMeans))
    return isLumaPair(frame.format, frame.format) ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED;
  if (width == frame.width && height == frame.height) return std::nullopt;
  if (width <= 0 || height <= 0) return VTL_STATUS_BAD_ARGUMENT;
  if (!holdTheirPixels(frame)) return VTL_STATUS_BAD_ARGUMENT;
  return isReadableAs(frame, frame.format) && isResizable(frame.format) ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED;
}

vtl_Status reduce(vtl_ImageStab4& engine, vtl_Image& small, const vtl_Image& frame) {
  const int level = engine.params.level;
  VTL_TRY(allocateImage(small, frame.width >> level & ~1, frame.height >> level & ~1, frame.format));
  if (frame.width == int64_t{4} * small.width && frame.height == int64_t{4} * small.height) {
    return vtl_ImageStab4ImageFunc_shrink4(engine.executor, &small, &frame);
  }
  if (sameSize(small, frame)) return vtl_Image_copy(&small, &frame);
  return vtl_ImageStab4ImageFunc_shrinkImage(engine.executor, engine.pel, &small, &frame);
}

/// Shake and poor focus take away fine detail, which a difference of two narrow Gaussians measures.
vtl_Status scoreSharpness(vtl_ImageStab4& engine, int slot) {
  const double sigma = engine.params.blur_sigma;
  uint32_t score;
  VTL_TRY(vtl_ImageStab4ImageFunc_evalBlur(engine.executor, engine.env, &score, &engine.smallFrame[slot],
                                           sigma * vtl_RawDouble_sqrt(2.0), sigma));
  engine.score[slot] = static_cast<int32_t>(score);
  return VTL_STATUS_OK;
}

vtl_Status takeIn(vtl_ImageStab4& engine, const vtl_Image& frame, int slot, bool track) {
  vtl_Image& small = engine.smallFrame[slot];
  VTL_TRY(reduce(engine, small, frame));
  if (engine.params.auto_sorting) VTL_TRY(scoreSharpness(engine, slot));
  if (!track) return VTL_STATUS_OK;

  const vtl_Image& tracked = engine.params.level > engine.params.tracker_level ? frame : small;
  return (engine.setCount == 0 ? trackBase : trackFrame)(engine, tracked, slot);
}

bool hasUsableMotion(const vtl_ImageStab4& engine, int slot) {
  return !engine.failureCode[slot] && vtl_ImageStab4_checkValidArea(&engine, nullptr, &engine.motion[slot]);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4_prepareFrame(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot, int32_t track) {
  if (!isSlot(slot) || !fitsBurst(*engine, frame)) return VTL_STATUS_BAD_ARGUMENT;
  // A frame that the reduction refuses for its format or size is refused before the slot is emptied.
  VTL_TRY(reductionStatus(*engine, *frame).value_or(VTL_STATUS_OK));
  if (track) {
    // The frame is tracked as its small copy, or whole where the copy is smaller than the tracker's frames.
    const int level = engine->params.level;
    const bool whole = level > engine->params.tracker_level;
    const int width = whole ? frame->width : frame->width >> level & ~1;
    const int height = whole ? frame->height : frame->height >> level & ~1;
    VTL_TRY(trackingStatus(*engine, frame->format, width, height, engine->setCount == 0));
  }
  const vtl_Status status = takeIn(*engine, *frame, slot, track);
  if (status != VTL_STATUS_OK) {
    emptyImage(engine->smallFrame[slot]);
    engine->score[slot] = 0;
  }
  return status;
}

vtl_Status vtl_ImageStab4_setImage(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot) {
  VTL_TRY(vtl_ImageStab4_prepareFrame(engine, frame, slot, false));
  ++engine->setCount;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_setImage_s(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot) {
  return vtl_ImageStab4_prepareFrame(engine, frame, slot, false);
}

vtl_Status vtl_ImageStab4_addImage(vtl_ImageStab4* engine, const vtl_Image* frame) {
  if (engine->setCount >= engine->frameCount) return VTL_STATUS_BAD_STATE;
  VTL_TRY(vtl_ImageStab4_prepareFrame(engine, frame, engine->setCount, true));
  if (++engine->setCount == engine->frameCount) engine->motionsDone = 1;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_getRecommendedOrder(const vtl_ImageStab4* engine, int32_t* order, uint32_t* scores) {
  struct Rank {
    int32_t score, slot;
  };
  const int count = engine->frameCount;
  std::array<Rank, kSlots> ranks;
  for (int i = 0; i < count; ++i) ranks[i] = {hasUsableMotion(*engine, i) ? engine->score[i] : 0, i};
  std::sort(ranks.begin(), ranks.begin() + count,
            [](Rank a, Rank b) { return a.score != b.score ? a.score > b.score : a.slot < b.slot; });

  for (int i = 0; i < count; ++i) {
    if (order) order[i] = ranks[i].slot;
    if (scores) scores[i] = static_cast<uint32_t>(ranks[i].score);
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_getRecommendedID(const vtl_ImageStab4* engine, int32_t* id) {
  *id = 0;
  for (int i = 1; i < engine->frameCount; ++i) {
    if (engine->score[i] > engine->score[*id] && hasUsableMotion(*engine, i)) *id = i;
  }
  return VTL_STATUS_OK;
}
