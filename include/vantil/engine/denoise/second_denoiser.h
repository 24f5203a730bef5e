// A noise reducer for a merged frame whose passes sample a sparse pattern around each pixel.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

enum { VTL_DENOISER2_MAX_PASSES = 10 };

typedef struct vtl_ImageStab4Denoiser2 {
  vtl_Env* env;
  vtl_ParallelExecutor* executor;  ///< may be null
  vtl_Pel* pel;                    ///< may be null
} vtl_ImageStab4Denoiser2;

/// The arrays have an entry for each luma (y) or chroma (c) pass.
typedef struct vtl_ImageStab4Denoiser2Params {
  int32_t spike_noise_level;  ///< 0 skips the spike removal
  int32_t y_nr_times;
  int32_t c_nr_times;
  int32_t y_radius[VTL_DENOISER2_MAX_PASSES];  ///< of the pattern
  int32_t c_radius[VTL_DENOISER2_MAX_PASSES];
  int32_t y_points[VTL_DENOISER2_MAX_PASSES];  ///< in the pattern
  int32_t c_points[VTL_DENOISER2_MAX_PASSES];
  int32_t c_center_weight[VTL_DENOISER2_MAX_PASSES];
  int32_t y_center_weight[VTL_DENOISER2_MAX_PASSES];
  double y_level[VTL_DENOISER2_MAX_PASSES];  ///< the threshold, 0 to 255
  double c_level[VTL_DENOISER2_MAX_PASSES];
  int32_t y_strength[VTL_DENOISER2_MAX_PASSES];  ///< how much the centre is smoothed first, 0 to 128
  int32_t sharpness;                             ///< 0 skips the sharpening
  double sharpness_sigma1;
  double sharpness_sigma2;
  double sharpness_coring;
  int32_t saturation;  ///< Q10
} vtl_ImageStab4Denoiser2Params;

/// A denoiser on `env`, without pool or queue. The owner may write `executor`. There is nothing to destruct.
VTL_API vtl_Status vtl_construct_ImageStab4Denoiser2(vtl_ImageStab4Denoiser2* den, vtl_Env* env);

/// The queue of the passes, which stays the caller's; null runs them on the calling thread.
VTL_API vtl_Status vtl_ImageStab4Denoiser2_setPel(vtl_ImageStab4Denoiser2* den, vtl_Pel* pel);

/// Removes spikes, runs the luma and the chroma passes, sharpens and scales the chroma, from `src` into `dst`: two
/// semiplanar 4:2:0 frames of one size, which may work in place, each plane of `dst` that of `src` with its pitch. The
/// passes overwrite `src`. `map` is a UINT8 image of noise strengths, one for each block of 8 x 8 pixels; its plane 0
/// is read as such bytes whatever its format, and one whose own format and pitch do not lay them out in rows that lie
/// apart is BAD_ARGUMENT.
///
/// BAD_ARGUMENT, with nothing written, for more than VTL_DENOISER2_MAX_PASSES passes of a kind, a radius outside 0 to
/// 21, a number of points that is not a multiple of 4 from 0 to 24, frames that are empty, differ in size, share a byte
/// other than in place or have rows that do not lie apart in a plane (a pitch shorter than a row), a map that shares a
/// byte with either, or an image of some pixels without a plane that its format has.
/// Other formats are UNSUPPORTED.
VTL_API vtl_Status vtl_ImageStab4Denoiser2_reduceNoise(vtl_ImageStab4Denoiser2* den, vtl_Image* dst, vtl_Image* src,
                                                       const vtl_Image* map,
                                                       const vtl_ImageStab4Denoiser2Params* params);
