// Leads a burst's frames to the per-frame step of ghost_merge.cpp: all at once, or as they arrive.
#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "base/try.h"
#include "engine/frames.h"
#include "engine/ghost_merge.h"
#include "engine/motion_solve.h"
#include "engine/ops/image_arguments.h"
#include "image/member_image.h"
#include "vantil/engine/steps.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

vtl_Status allocateAnalysisImages(vtl_ImageStab4& engine, vtl_ImageFormat format) {
  const int width = engine.analysisWidth, height = engine.analysisHeight;
  for (vtl_Image& map : engine.ratioMap) VTL_TRY(allocateImage(map, width, height, VTL_FORMAT_UINT8));
  VTL_TRY(allocateImage(engine.refImage, width, height, format));
  return allocateImage(engine.curImage, width, height, format);
}

/// Gives the engine a target of its own, unless it has one.
vtl_Status ensureTarget(vtl_ImageStab4& engine, vtl_ImageFormat format) {
  if (engine.target) return VTL_STATUS_OK;
  VTL_TRY(allocateImage(engine.targetImage, engine.width, engine.height, format));
  engine.target = &engine.targetImage;
  return VTL_STATUS_OK;
}

vtl_Status viewTargetCrop(vtl_ImageStab4& engine) {
  return vtl_Image_initSubImage(&engine.targetCropView, engine.target, 0, 0, engine.cropWidth, engine.cropHeight);
}

/// 1 for the sharpest frame, falling to 0 at `score_weight_floor` of its score.
double frameWeight(const vtl_ImageStab4& engine, int slot, int bestScore) {
  if (!engine.params.score_weighting || bestScore == 0) return 1;
  const double floor = engine.params.score_weight_floor;
  return (static_cast<double>(engine.score[slot]) / bestScore - floor + 1e-9) * (1 / (1 - floor + 1e-9));
}

/// Whether `listed` names a slot more than once. Each of them is a slot.
bool namesASlotTwice(std::span<const int32_t> listed) {
  std::array<bool, kSlots> named = {};
  for (const int slot : listed) {
    if (named[slot]) return true;
    named[slot] = true;
  }
  return false;
}

/// What the merge asks of the frames `merged`, base first, before it writes the base or `target`, a target of the
/// caller's or the engine's that it writes instead. The blend reads each later frame while it writes the target, on
/// other workers too, so no frame may share a byte with another one or with that target.
vtl_Status checkMergedFrames(const vtl_ImageStab4& engine, const vtl_Image* inputs, std::span<const int32_t> merged,
                             const vtl_Image* target) {
  const vtl_Image& base = inputs[merged[0]];
  for (size_t k = 0; k < merged.size(); ++k) {
    const vtl_Image& frame = inputs[merged[k]];
    if (!fitsBurst(engine, &frame)) return VTL_STATUS_BAD_ARGUMENT;
    if (target && shareBytes(frame, frame.format, *target, target->format)) return VTL_STATUS_BAD_ARGUMENT;
    for (const int earlier : merged.first(k)) {
      if (shareBytes(frame, frame.format, inputs[earlier], inputs[earlier].format)) return VTL_STATUS_BAD_ARGUMENT;
    }
  }
  // As the blend refuses a later frame or a target of another format than the base's.
  const auto otherFormat = [&](int slot) { return inputs[slot].format != base.format; };
  if (merged.size() > 1 &&
      (std::any_of(merged.begin() + 1, merged.end(), otherFormat) || (target && target->format != base.format)))
    return VTL_STATUS_UNSUPPORTED;
  return VTL_STATUS_OK;
}

/// What the merge's step will find of each frame `merged` that it takes, decided before the base is written: a slot
/// past the announced frames has no motion to be had (FAILURE), and one whose motion can be used must have been taken
/// in (BAD_STATE). A frame that its weight leaves out is not looked at.
vtl_Status checkMergedSlots(const vtl_ImageStab4& engine, std::span<const int32_t> merged, int bestScore) {
  for (const int slot : merged) {
    if (!(frameWeight(engine, slot, bestScore) > 0)) continue;
    if (slot >= engine.frameCount) return VTL_STATUS_FAILURE;
    if (isUsableMotion(engine, slot) && !isTakenIn(engine, slot)) return VTL_STATUS_BAD_STATE;
  }
  return VTL_STATUS_OK;
}

/// What the merge's step will find of the formats of each frame `merged` that it analyses, decided before the record
/// changes: the analysis images take the base's format, so the first frame analysed gets what its small copy makes in
/// that format, and a later one the blend's refusal of a base that is not semiplanar 4:2:0 (UNSUPPORTED) first. Once a
/// copy is to be converted into the analysis' format, the rest is decided on the way.
vtl_Status checkAnalysedFormats(const vtl_ImageStab4& engine, const vtl_Image* inputs, std::span<const int32_t> merged,
                                int bestScore) {
  const vtl_ImageFormat format = inputs[merged[0]].format;
  bool later = engine.mergedCount > 0;
  for (const int slot : merged) {
    if (!(frameWeight(engine, slot, bestScore) > 0) || !isUsableMotion(engine, slot)) continue;
    if (later && !isSemiplanar420(format)) return VTL_STATUS_UNSUPPORTED;
    const std::optional status = analysisStatus(engine.smallFrame[slot].format, format);
    if (!status) break;
    VTL_TRY(*status);
    later = true;
  }
  return VTL_STATUS_OK;
}

/// `zoomed`: whether the motions zoom onto the crop.
vtl_Status mergeFrame(vtl_ImageStab4& engine, vtl_Image* inputs, int slot, int position, double weight, bool zoomed) {
  vtl_ImageStab4MergeRecord record = {&engine, &inputs[slot], &engine.ratioMap[position & 1], slot, weight,
                                      nullptr, engine.target};
  VTL_TRY(vtl_ImageStab4_getMotion(&engine, &record.motion, slot));
  return composeFrame(record, zoomed ? engine.cropRect : boundsOf(inputs[slot]));
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4_merge(vtl_ImageStab4* engine, vtl_Image* inputs, const int32_t* order, int32_t count) {
  if (!isFrameCount(count)) return VTL_STATUS_BAD_ARGUMENT;
  const std::span listed(order, std::max(count, std::min(engine->setCount, engine->frameCount)));
  if (!std::all_of(listed.begin(), listed.end(), isSlot) || namesASlotTwice(listed)) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Image& base = inputs[order[0]];
  // The base is written before a later frame is looked at, so every frame to be merged is checked first. With
  // automatic scaling the target is kept: the engine's own or the output's view.
  const auto merged = listed.first(count);
  VTL_TRY(checkMergedFrames(*engine, inputs, merged, engine->params.auto_scaling ? engine->target : nullptr));
  int bestScore = 0;
  for (const int slot : merged) bestScore = std::max(bestScore, engine->score[slot]);
  VTL_TRY(checkMergedSlots(*engine, merged, bestScore));
  VTL_TRY(checkAnalysedFormats(*engine, inputs, merged, bestScore));

  engine->mergeCount = count;
  VTL_TRY(allocateAnalysisImages(*engine, base.format));
  trace(2143);
  if (!engine->params.auto_scaling) engine->target = &base;
  VTL_TRY(ensureTarget(*engine, base.format));
  trace(2157);
  VTL_TRY(viewTargetCrop(*engine));

  const bool zoomed = engine->params.auto_scaling && !engine->params.zoom_separate;
  for (int k = 0; k < count; ++k) {
    if (const double weight = frameWeight(*engine, order[k], bestScore); weight > 0) {
      trace(2250);
      VTL_TRY(mergeFrame(*engine, inputs, order[k], k, weight, zoomed));
      trace(2253);
    }
  }
  for (const int slot : listed.subspan(count)) engine->mergeStatus[slot] = VTL_MERGE_STATUS_SURPLUS;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_merge_s(vtl_ImageStab4* engine, vtl_Image* inputs, const int32_t*, int32_t count) {
  const int slot = engine->setCount;
  // Only this frame is read, and the first one is copied into the target, so a frame may lie on an earlier one. The
  // step of one frame refuses a later one on a target of the caller's.
  if (!isSlot(slot) || !fitsBurst(*engine, &inputs[slot])) return VTL_STATUS_BAD_ARGUMENT;
  // What the step of this frame refuses is decided first: for the first frame, its intake and the formats of the
  // analysis images that it is to allocate, and for a later one, all that the step asks; a slot past the announced
  // frames has no motion to be had.
  if (slot >= engine->frameCount) return VTL_STATUS_FAILURE;
  const bool analysed = isUsableMotion(*engine, slot);
  if (slot == 0 && analysed && engine->mergedCount == 0) {
    if (!isTakenIn(*engine, slot)) return VTL_STATUS_BAD_STATE;
    VTL_TRY(analysisStatus(engine->smallFrame[slot].format, inputs[0].format).value_or(VTL_STATUS_OK));
  } else if (slot > 0) {
    VTL_TRY(checkComposition({engine, &inputs[slot], &engine->ratioMap[slot & 1], slot, 1,
                              analysed ? &engine->motion[slot] : nullptr, engine->target}));
  }

  engine->mergeCount = count;
  if (slot == 0) {
    VTL_TRY(allocateAnalysisImages(*engine, inputs[0].format));
    VTL_TRY(ensureTarget(*engine, inputs[0].format));
    VTL_TRY(viewTargetCrop(*engine));
  }
  VTL_TRY(mergeFrame(*engine, inputs, slot, slot, 1, /*zoomed=*/false));
  ++engine->setCount;
  return VTL_STATUS_OK;
}
