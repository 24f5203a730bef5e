/*
 * Sets up, resets and tears down the engine that merges a burst, and estimates the memory it
 * takes. Construction must come first, then init, which fixes the sizes and clears the state of
 * the last burst, and then setOutput, since init drops the output and setOutput needs the crop
 * size that init derives. The executor belongs before init, which hands it on to the image
 * processor. Calls share the one engine structure, and the finishing steps later read the target
 * and output pointers kept there.
 */
#include "vantil/engine/engine.h"

#include <algorithm>

#include "base/try.h"
#include "engine/crop.h"
#include "engine/frames.h"
#include "engine/ops/image_arguments.h"
#include "image/member_image.h"
#include "image/scoped_image.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/size_fit.h"

namespace vtl {
namespace {

// Construction and destruction both walk this list, so an image member that is left out of it
// would be neither constructed nor released.
template <class Visit>
void forEachImage(vtl_ImageStab4& engine, Visit visit) {
  for (vtl_Image& image : engine.smallFrame) visit(&image);
  for (vtl_Image* image :
       {&engine.targetCropView, &engine.targetImage, &engine.targetY, &engine.targetChroma, &engine.fullNoiseMap,
        &engine.smallNoiseMap, &engine.ratioMap[0], &engine.ratioMap[1], &engine.refImage, &engine.curImage,
        &engine.warpImage, &engine.accumulator, &engine.diffMap}) {
    visit(image);
  }
}

void setDiffWeights(vtl_ImageStab4& engine, std::array<uint32_t, 3> weights) {
  std::copy(weights.begin(), weights.end(), engine.diffWeights);
}

/// The size of the images that the merge compares, before it is rounded down to multiples of 4: the burst's shape at
/// 1 / `scale` of its sides. FAILURE for an empty side or area.
vtl_Status findAnalysisSize(int32_t& analysisWidth, int32_t& analysisHeight, int width, int height, double invScale) {
  // The product is taken in double, as width * height could overflow an int. 4000 x 3000 at a
  // scale of 4 gives an area of 750000.
  const int area = truncateTo(static_cast<double>(width) * height * invScale * invScale);
  return vtl_ImageProc_getSizeArea(&analysisWidth, &analysisHeight, width, height, area);
}

vtl_Status initAnalysis(vtl_ImageStab4& engine) {
  engine.invScale = 1.0 / engine.params.scale;
  int32_t width, height;
  VTL_TRY(findAnalysisSize(width, height, engine.width, engine.height, engine.invScale));
  // Clears the two lowest bits: 1000 x 750 becomes 1000 x 748.
  engine.analysisWidth = width & ~3;
  engine.analysisHeight = height & ~3;

  VTL_TRY(allocateImage(engine.diffMap, engine.analysisWidth, engine.analysisHeight, VTL_FORMAT_UINT8));
  VTL_TRY(allocateImage(engine.accumulator, engine.analysisWidth, engine.analysisHeight, VTL_FORMAT_UINT16));
  setDiffWeights(engine,
                 engine.params.diff_weight_mode ? std::array{32767u, 29490u, 4095u} : std::array{4095u, 32767u, 4095u});
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// An estimate made without an engine. Null params stand for the defaults at this size, and
// negative sizes or frame counts count as 0.
uint32_t vtl_ImageStab4_getBufferSize(int32_t width, int32_t height, int32_t frames, vtl_ImageFormat format,
                                      const vtl_ImageStab4Params* params) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int64_t area = int64_t{width} * height;
  // Past this check the area fits an int32_t, which the cast for the analysis size relies on.
  // 50000 x 50000 is 2.5 billion and returns here.
  if (area > INT32_MAX) return UINT32_MAX;

  vtl_ImageStab4Params defaults;
  vtl_ImageStab4Params_setDefault(&defaults, width, height);
  const vtl_ImageStab4Params& p = params ? *params : defaults;
  vtl_GuidedFilterParam guided;
  vtl_GuidedFilterParam_setDefault(&guided);
  const int scale = std::max(p.scale, 1);
  int32_t analysisWidth = 0, analysisHeight = 0;
  vtl_ImageProc_getSizeArea(&analysisWidth, &analysisHeight, width, height, static_cast<int32_t>(area / scale / scale));

  // The merge's memory is released before the finishing takes its own, so only the larger of the two counts.
  const int64_t frameBytes = vtl_Image_getSize(width, height, format, VTL_SIZE_TOTAL_BYTES);
  // The shift is by 2 * level, since a level halves both sides: at level 2 a frame takes a
  // sixteenth of its bytes.
  const int64_t merging = std::max(frames, 0) * (frameBytes >> 2 * p.level) +
                          2 * ((area >> 2 * p.tracker_level) + 1024) + (frameBytes >> 2) +
                          (4 * int64_t{analysisWidth & ~1} + 3 * int64_t{width}) * (analysisHeight & ~1);
  const int64_t finishing =
      area + int64_t{640} * std::max(width, height) + vtl_GuidedFilter_getBufferSize(width, height, format, &guided);
  // A target of its own is left out only if the merge works in place and no automatic scaling is
  // asked for.
  const int64_t target = !p.auto_scaling && p.in_place_merge ? 0 : frameBytes;
  constexpr int64_t kReserve = (4 << 20) + 2048;
  return saturate<uint32_t>(kReserve + target + area + std::max(merging, finishing) + int64_t{1280} * width);
}

// The assignment overwrites the whole structure without releasing anything, so it must precede the
// members' constructors, and an engine in use must be destructed before it is constructed again.
// autoscaleTarget points into the engine itself, so the structure must not be copied or moved
// afterwards.
vtl_Status vtl_construct_ImageStab4(vtl_ImageStab4* engine, vtl_Env* env) {
  *engine = {.env = env, .autoscaleTarget = &engine->targetCropView};
  vtl_construct_ImageProc(&engine->imageProc, env);
  vtl_construct_GuidedFilter(&engine->guidedFilter, env);
  vtl_construct_FeatTracker(&engine->featTracker, env);
  forEachImage(*engine, [&](vtl_Image* image) { vtl_construct_Image(image, env); });
  setDiffWeights(*engine, {32767, 32767, 32767});
  return vtl_ImageStab4Params_setDefault(&engine->params, 0, 0);
}

// Releases members only. The executor, the pel and the output are merely pointed to and stay with
// their owners.
vtl_Status vtl_destruct_ImageStab4(vtl_ImageStab4* engine) {
  vtl_destruct_ImageProc(&engine->imageProc);
  vtl_destruct_FeatTracker(&engine->featTracker);
  vtl_destruct_GuidedFilter(&engine->guidedFilter);
  forEachImage(*engine, vtl_destruct_Image);
  return VTL_STATUS_OK;
}

// Only stores the pointer. The image processor gets it at the next init, while the finishing steps
// read it from the engine directly.
vtl_Status vtl_ImageStab4_setParallelExecutor(vtl_ImageStab4* engine, vtl_ParallelExecutor* executor) {
  engine->executor = executor;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_init(vtl_ImageStab4* engine, int32_t width, int32_t height, int32_t frames,
                               const vtl_ImageStab4Params* params) {
  if (width < 0 || height < 0 || !isFrameCount(frames)) return VTL_STATUS_BAD_ARGUMENT;
  // The sizes are decided before anything changes, so that a refused init leaves a burst under way as it was.
  int32_t analysisWidth, analysisHeight;
  // Tried with the scale that will apply: that of the new params, or the engine's present one if
  // params is null. initAnalysis computes the size again.
  VTL_TRY(findAnalysisSize(analysisWidth, analysisHeight, width, height,
                           1.0 / (params ? params->scale : engine->params.scale)));
  engine->frameCount = frames;
  engine->width = width;
  engine->height = height;
  // From here on the previous burst is gone, even if a later step fails.
  vtl_ImageStab4_clean(engine);

  engine->imageProcRef = &engine->imageProc;
  vtl_ImageProc_setParallelExecutor(engine->imageProcRef, engine->executor);
  if (params) engine->params = *params;
  // A negative crop side means the full side of the frame.
  engine->cropWidth = engine->params.crop_width < 0 ? width : engine->params.crop_width;
  engine->cropHeight = engine->params.crop_height < 0 ? height : engine->params.crop_height;
  VTL_TRY(initAnalysis(*engine));

  VTL_TRY(vtl_GuidedFilterParam_setDefault(&engine->guidedFilterParam));
  VTL_TRY(vtl_GuidedFilter_init(&engine->guidedFilter, width, height, &engine->guidedFilterParam));
  return vtl_GuidedFilter_setPel(&engine->guidedFilter, engine->pel);
}

vtl_Status vtl_ImageStab4_clean(vtl_ImageStab4* engine) {
  // Resets the slots up to kSlots, not just those of the present frame count, so nothing stays
  // from a longer burst.
  for (int i = 0; i < kSlots; ++i) {
    engine->invalid[i] = engine->failureCode[i] = engine->score[i] = engine->mergeStatus[i] = 0;
    vtl_Mvec8Real_setIdentity(&engine->motion[i]);
  }
  engine->setCount = engine->mergedCount = engine->composeCount = engine->motionsDone = 0;
  // target may point to targetImage, which is emptied below, so the pointer is dropped with it.
  engine->output = engine->target = nullptr;
  resetCrop(*engine);
  for (vtl_Image* image :
       {&engine->warpImage, &engine->targetCropView, &engine->targetImage, &engine->targetY, &engine->targetChroma}) {
    emptyImage(*image);
  }
  return VTL_STATUS_OK;
}

// The engine keeps the pointer, so the output must live until the finishing is done. With
// output_as_target the merge target becomes a view of the output's top left crop area; otherwise
// the target is left as it is.
vtl_Status vtl_ImageStab4_setOutput(vtl_ImageStab4* engine, vtl_Image* output) {
  if (!havePlanes(output)) return VTL_STATUS_BAD_ARGUMENT;
  if (engine->params.output_as_target) {
    // The view is tried on a descriptor of its own first, so that a crop that does not fit changes nothing.
    ScopedImage view(engine->env);
    VTL_TRY(vtl_Image_initSubImage(&view, output, 0, 0, engine->cropWidth, engine->cropHeight));
    VTL_TRY(vtl_Image_initSubImage(&engine->targetImage, output, 0, 0, engine->cropWidth, engine->cropHeight));
    engine->target = &engine->targetImage;
  }
  engine->output = output;
  return VTL_STATUS_OK;
}
