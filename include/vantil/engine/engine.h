// The burst engine: its record and life cycle. The steps of a burst are in steps.h.
//
// It takes all pixel memory from its environment and owns no thread. One thread at a time may use it.
#pragma once

#include "vantil/engine/denoise/second_denoiser.h"
#include "vantil/engine/params.h"
#include "vantil/guidedfilter/guided_filter.h"
#include "vantil/imageproc/context.h"
#include "vantil/tracking/tracker.h"

enum {
  VTL_IMAGESTAB4_SLOTS = 32,
  VTL_IMAGESTAB4_NOISE_TABLE_SIZE = 129,
  VTL_IMAGESTAB4_DEBUG_TEXT_SIZE = 98 + 81 * VTL_IMAGESTAB4_SLOTS + 1
};

/// What became of a frame.
typedef int32_t vtl_ImageStab4MergeStatus;
enum {
  VTL_MERGE_STATUS_MERGED = 0,     ///< also: not examined, or skipped for its low score
  VTL_MERGE_STATUS_NO_MOTION = 1,  ///< the tracker lost it, or it covers too little of the base
  VTL_MERGE_STATUS_GHOST = 3,      ///< too much of it differs from the base
  VTL_MERGE_STATUS_SURPLUS = 4     ///< beyond the number of frames to merge
};

/// The arrays of 32 have an entry for each frame. The record points into itself, so it must not be moved.
typedef struct vtl_ImageStab4 {
  vtl_Env* env;
  vtl_ParallelExecutor* executor;  ///< not owned; may be null
  vtl_Pel* pel;                    ///< not owned; may be null. The owner writes it before init
  vtl_ImageProc imageProc;
  vtl_ImageProc* imageProcRef;  ///< `imageProc` once initialised
  int32_t width, height;
  int32_t cropWidth, cropHeight;
  int32_t frameCount;    ///< announced to init
  int32_t setCount;      ///< handed in so far
  int32_t mergedCount;   ///< blended into the result, the base included
  int32_t mergeCount;    ///< asked to be merged
  int32_t composeCount;  ///< offered to the merge, whether blended or not
  vtl_FeatTracker featTracker;
  vtl_Mvec8Real motion[VTL_IMAGESTAB4_SLOTS];  ///< carries a pixel of the result into the frame
  int32_t invalid[VTL_IMAGESTAB4_SLOTS];       ///< nonzero if the motion is unusable
  int32_t failureCode[VTL_IMAGESTAB4_SLOTS];   ///< the tracker's
  int32_t score[VTL_IMAGESTAB4_SLOTS];         ///< sharpness
  vtl_Image smallFrame[VTL_IMAGESTAB4_SLOTS];  ///< the reduced copy; empty until the frame has been taken in
  vtl_ImageStab4MergeStatus mergeStatus[VTL_IMAGESTAB4_SLOTS];
  vtl_ImageStab4Params params;
  double invScale;
  int32_t analysisWidth, analysisHeight;  ///< multiples of 4
  uint32_t diffWeights[3];
  int32_t motionsDone;         ///< 1 once every frame has been tracked at intake
  vtl_Rect cropRect;           ///< what all valid frames cover; even corners
  vtl_Image* output;           ///< the caller's
  vtl_Image* autoscaleTarget;  ///< holds the finished image while it is cropped and scaled
  vtl_Image targetCropView;
  vtl_Image targetImage;            ///< a merge target of the engine's own, or a view of the output
  vtl_Image targetY, targetChroma;  ///< views of the target's planes
  vtl_Image* target;                ///< what the frames are merged into: the base frame, `targetImage`, or null
  vtl_Mvec8Real zoomMotion;         ///< from the result to the crop of the base
  vtl_Image fullNoiseMap, smallNoiseMap;
  vtl_Image ratioMap[2];         ///< the target's share in a blend, Q7
  vtl_Image refImage, curImage;  ///< the base and the current frame, aligned and blurred, at the analysis size
  vtl_ImageStab4Denoiser2 denoiser2;
  vtl_Image warpImage;    ///< the current small frame, aligned
  vtl_Image accumulator;  ///< the weight merged so far at each analysis pixel, 128 for a whole frame
  vtl_Image diffMap;
  int32_t ghost[VTL_IMAGESTAB4_SLOTS];  ///< the area that differs from the base, in percent
  vtl_GuidedFilter guidedFilter;
  vtl_GuidedFilterParam guidedFilterParam;
  uint8_t noiseTable[VTL_IMAGESTAB4_NOISE_TABLE_SIZE];  ///< from the share of frames merged, Q7, to noise strength
} vtl_ImageStab4;

/// The heap bytes for one burst, or 0xFFFFFFFF if 32 bits cannot count them. Null `params` means the defaults.
VTL_API uint32_t vtl_ImageStab4_getBufferSize(int32_t width, int32_t height, int32_t frames, vtl_ImageFormat format,
                                              const vtl_ImageStab4Params* params);

/// An engine without memory, with the default parameters and a noise table of zeros. Always OK.
VTL_API vtl_Status vtl_construct_ImageStab4(vtl_ImageStab4* engine, vtl_Env* env);

/// Returns everything to the heap. Always OK. A new burst starts from a newly constructed engine.
VTL_API vtl_Status vtl_destruct_ImageStab4(vtl_ImageStab4* engine);

/// Sets the pool, which may be null, before init. Always OK.
VTL_API vtl_Status vtl_ImageStab4_setParallelExecutor(vtl_ImageStab4* engine, vtl_ParallelExecutor* executor);

/// Prepares a burst of 1 to 32 frames (else BAD_ARGUMENT) and takes the first working images from the heap. `params`
/// is copied; null keeps the present ones. Call vtl_ImageStab4_clean next. A negative side is BAD_ARGUMENT and an
/// empty one FAILURE; either refusal changes nothing, so a burst under way goes on as it was.
VTL_API vtl_Status vtl_ImageStab4_init(vtl_ImageStab4* engine, int32_t width, int32_t height, int32_t frames,
                                       const vtl_ImageStab4Params* params);

/// Resets the counts, motions, statuses, target and output, and sets the crop from the parameters. Always OK.
VTL_API vtl_Status vtl_ImageStab4_clean(vtl_ImageStab4* engine);

/// Names the image that the finishing writes; its descriptor must stay alive until then. With `output_as_target` its
/// top-left crop becomes the merge target, and a crop that does not fit is BAD_ARGUMENT. An output of some pixels
/// without a plane that its format has is BAD_ARGUMENT. Either refusal changes nothing. Any other output is taken,
/// null included; the finishing then refuses one that is not of the burst's size and format, with a pitch that holds
/// each row (BAD_ARGUMENT), and a null one (BAD_STATE).
VTL_API vtl_Status vtl_ImageStab4_setOutput(vtl_ImageStab4* engine, vtl_Image* output);

/// One line about the last merge: the counts, the order, and each frame's failure code, shift (Q15) and ghost area.
/// `text` must hold 99 + 81 * `mergeCount` bytes; VTL_IMAGESTAB4_DEBUG_TEXT_SIZE is always enough. Always OK.
VTL_API vtl_Status vtl_ImageStab4_getDebugInfo(const vtl_ImageStab4* engine, char* text);
