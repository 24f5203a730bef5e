// Turns the merge target into the output. Noise is left where few frames could be merged, so a map made from the
// merge's weights sets the strength of every filter.
#include <algorithm>

#include "base/try.h"
#include "engine/denoise/second_denoiser_check.h"
#include "engine/frames.h"
#include "engine/local_contrast.h"
#include "engine/noise_map.h"
#include "engine/saturation.h"
#include "image/member_image.h"
#include "image/scoped_image.h"
#include "vantil/base/raw_double.h"
#include "vantil/engine/denoise/denoiser.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/steps.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/resize.h"

namespace vtl {
namespace {

constexpr int kGuidedWindow = 41;

// Missing pieces are a wrong state and mismatched ones a wrong argument. The pointers are tested
// first because fitsBurst is given them next. Both entry points call this before they change
// anything.
vtl_Status checkMerged(const vtl_ImageStab4& engine) {
  if (!engine.target || engine.mergedCount == 0 || !engine.output || !engine.output->plane0)
    return VTL_STATUS_BAD_STATE;
  if (!fitsBurst(engine, engine.target) || !fitsBurst(engine, engine.output)) return VTL_STATUS_BAD_ARGUMENT;
  return engine.output->format == engine.target->format ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

void releaseSmallFrames(vtl_ImageStab4& engine) {
  for (vtl_Image& small : engine.smallFrame) emptyImage(small);
}

/// Makes room for the full-size filters.
void releaseAlignment(vtl_ImageStab4& engine) {
  emptyImage(engine.warpImage);
  // The tracker is constructed again at once, because vtl_destruct_ImageStab4 will destruct it
  // once more.
  vtl_destruct_FeatTracker(&engine.featTracker);
  vtl_construct_FeatTracker(&engine.featTracker, engine.env);
}

vtl_Status denoiseTarget(vtl_ImageStab4& engine) {
  vtl_ImageStab4Params& params = engine.params;
  // The clamped weight is written back to the engine's params, so later readers see it too.
  params.y_nr_center_weight = std::clamp(params.y_nr_center_weight, 2, 64);
  if (params.y_nr_level > 0) {
    // A level of 51 gives an epsilon of 51 * 32 / 255 = 6.4. This filter takes the small noise
    // map, so it does not need the enlarged one.
    const auto epsilon = static_cast<float>(params.y_nr_level * 32.0 / 255.0);
    VTL_TRY(vtl_GuidedFilter_execute_with_epsilon_map(&engine.guidedFilter, engine.target, engine.target,
                                                      &engine.smallNoiseMap, kGuidedWindow, epsilon));
  }
  // The passes below serve y_nr_strength as well, so with c_nr_times at 0 that level has no effect
  // here.
  if (params.c_nr_times == 0) return VTL_STATUS_OK;
  const double levels[] = {params.y_nr_strength, params.c_nr_level, params.c_nr_level};
  return vtl_ImageStab4Denoiser_denoiseInplace(engine.pel, engine.env, engine.target, &engine.fullNoiseMap, 0, nullptr,
                                               0, params.y_nr_center_weight, params.c_nr_times, levels);
}

// The curve, if asked for, changes the target's chroma in place, and the scaling then writes the
// result to the output. This has to happen even when no chroma filter ran, since the plain copy at
// the end moves plane 0 alone.
vtl_Status finishChroma(vtl_ImageStab4& engine) {
  engine.targetChroma = planeImage(*engine.target, 1);
  const auto chroma = plane<uint8_t>(engine.targetChroma);
  if (engine.params.chroma_curve) VTL_TRY(curveChroma(engine.executor, chroma, engine.params.saturation));
  return scaleChroma(engine.executor, plane<uint8_t>(*engine.output, 1), chroma, engine.params.saturation);
}

// Enlarges the noise map again after makeSharpeningMap, for the sharpening to read. The denoiser
// and the spike removal use the same fullNoiseMap, so they must have finished by now.
vtl_Status sharpenIntoOutput(vtl_ImageStab4& engine) {
  const vtl_ImageStab4Params& params = engine.params;
  trace(3083);
  VTL_TRY(makeSharpeningMap(engine));
  VTL_TRY(enlargeNoiseMap(engine));
  trace(3140);
  VTL_TRY(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(
      engine.executor, engine.env, engine.output, &engine.targetY, &engine.fullNoiseMap, params.sharpness_sigma2,
      params.sharpness_sigma1, params.sharpness, params.sharpness_coring));
  trace(3151);
  return VTL_STATUS_OK;
}

/// Leaves in `targetY` the luma that the sharpening or the copy reads.
vtl_Status removeSpikes(vtl_ImageStab4& engine) {
  // This view of the target's luma stands if no spikes are to be removed.
  engine.targetY = planeImage(*engine.target, 0);
  if (!engine.params.spike_noise_level) return VTL_STATUS_OK;
  VTL_TRY(vtl_ImageStab4Denoiser_removeSpikePEL(engine.pel, engine.output, &engine.targetY, &engine.fullNoiseMap,
                                                engine.params.spike_noise_level));
  // The filtered luma now lies in the output, so the view moves there. Sharpening then reads and
  // writes the same plane, and the plain copy has one plane as both source and destination.
  engine.targetY = planeImage(*engine.output, 0);
  return VTL_STATUS_OK;
}

// Works in place on the output's luma, so it must follow the sharpening or the copy that fills it.
// The status is held back so that the second trace is written after a failure too.
vtl_Status raiseContrast(vtl_ImageStab4& engine) {
  if (!engine.params.contrast) return VTL_STATUS_OK;
  trace(3177);
  const vtl_Status status = raiseLocalContrast(engine.imageProc, planeImage(*engine.output, 0), engine.params.contrast,
                                               engine.params.y_nr_strength);
  trace(3179);
  return status;
}

// Translates the engine's params into settings for each pass. The pass counts are cut to the
// maximum because they index the arrays filled below; a count of 0 or less fills none.
vtl_ImageStab4Denoiser2Params secondDenoiserParams(const vtl_ImageStab4Params& from) {
  constexpr int kPoints = 16;
  vtl_ImageStab4Denoiser2Params params = {
      .spike_noise_level = from.spike_noise_level,
      .y_nr_times = std::min<int>(from.y_nr_times, VTL_DENOISER2_MAX_PASSES),
      .c_nr_times = std::min<int>(from.c_nr_times, VTL_DENOISER2_MAX_PASSES),
      .sharpness = from.sharpness,
      .sharpness_sigma1 = from.sharpness_sigma1,
      .sharpness_sigma2 = from.sharpness_sigma2,
      .sharpness_coring = from.sharpness_coring,
      .saturation = from.saturation,
  };
  const auto fading = [](int pass) { return vtl_RawDouble_incomplete_pow(0.8, pass); };
  for (int pass = 0; pass < params.y_nr_times; ++pass) {
    // Passes 0, 1 and 2 take their own mode and later ones repeat the last: five passes use
    // entries 0, 1, 2, 2, 2.
    params.y_radius[pass] = from.y_nr_modes[std::min(pass, 2)];
    params.y_points[pass] = kPoints;
    params.y_center_weight[pass] = from.y_nr_center_weight;
    params.y_level[pass] = from.y_nr_strength * fading(pass);
    // The level in Q7 with a gain of 32: a level of 2.5 gives 80, and from 4 on the result stays
    // at 128.
    params.y_strength[pass] = std::clamp(truncateTo(32 * params.y_level[pass]), 0, kOneQ7);
  }
  for (int pass = 0; pass < params.c_nr_times; ++pass) {
    params.c_radius[pass] = 8;
    params.c_points[pass] = kPoints;
    params.c_center_weight[pass] = 4;
    // Half the faded level: a c_nr_level of 10 gives 5 where the factor is 1, and 4 where it is
    // 0.8.
    params.c_level[pass] = from.c_nr_level * fading(pass) * 0.5;
  }
  return params;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// Chroma is finished first, then luma passes through spike removal, sharpening or a copy, and
// contrast. The target is filtered in place, so a second call on the same merge would filter it
// again.
vtl_Status vtl_ImageStab4_noiseReduction(vtl_ImageStab4* engine) {
  VTL_TRY(checkMerged(*engine));
  // The target is filtered in place and then written into the output, on other workers too, while it is still read.
  // Only an output that is the target itself may share its bytes.
  if (writesOverItsSource(*engine->output, *engine->target, engine->target->format)) return VTL_STATUS_BAD_ARGUMENT;
  // The first change to the engine. A call refused by the checks above keeps its small frames.
  releaseSmallFrames(*engine);
  VTL_TRY(vtl_ImageStab4_applyTable(engine));
  trace(3200);
  releaseAlignment(*engine);

  // Only these two filters read the noise map at full size.
  if (engine->params.c_nr_times || engine->params.spike_noise_level) VTL_TRY(enlargeNoiseMap(*engine));
  VTL_TRY(denoiseTarget(*engine));
  VTL_TRY(finishChroma(*engine));
  trace(3202);
  vtl_Status status = removeSpikes(*engine);
  if (status == VTL_STATUS_OK && engine->params.sharpness) {
    VTL_TRY(sharpenIntoOutput(*engine));  // unlike the steps around it, a failure here ends the call at once
  } else if (status == VTL_STATUS_OK) {
    trace(3165);
    vtl_Image outputY = planeImage(*engine->output, 0);
    // Without sharpening nothing else is sure to fill the output's luma, as spike removal may be
    // switched off.
    status = copyImage(*engine, outputY, engine->targetY);
  }
  if (status == VTL_STATUS_OK) status = raiseContrast(*engine);
  // Written after a failed spike removal, copy or contrast step too, which is why these keep their
  // status instead of returning it. The trace below marks success alone.
  trace(3191);
  if (status == VTL_STATUS_OK) trace(3204);
  return status;
}

// Leaves the filtering to the second denoiser, which goes from the target to the output in one
// call. Null params are replaced by settings derived from the engine's.
vtl_Status vtl_ImageStab4_noiseReduction2(vtl_ImageStab4* engine, const vtl_ImageStab4Denoiser2Params* params) {
  VTL_TRY(checkMerged(*engine));
  if (!params) trace(3310);
  const vtl_ImageStab4Denoiser2Params chosen = params ? *params : secondDenoiserParams(engine->params);
  // The denoiser's map is the engine's own; what it asks of the frames and passes is known before anything changes.
  VTL_TRY(denoise::checkFramesAndPasses(*engine->output, *engine->target, chosen));
  releaseSmallFrames(*engine);
  VTL_TRY(vtl_ImageStab4_applyTable(engine));

  // One byte for 8 x 8 pixels, with one more column and row so that a remainder is covered: a
  // width of 4007 gives 501 columns, and its last pixel falls in column 500. The map is released
  // on return.
  ScopedImage blockMap(engine->env, engine->width / 8 + 1, engine->height / 8 + 1, VTL_FORMAT_UINT8);
  if (!blockMap) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(vtl_ImageProc_resizeImage(&engine->imageProc, &blockMap, &engine->smallNoiseMap));

  // Filled in anew for this call, so an executor set since the last one takes effect.
  engine->denoiser2 = {engine->env, engine->executor, engine->pel};
  return vtl_ImageStab4Denoiser2_reduceNoise(&engine->denoiser2, engine->output, engine->target, &blockMap, &chosen);
}
