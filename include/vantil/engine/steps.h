// The steps of a burst, on an engine that has been initialised and cleaned.
//
//   in a batch:      setImage for each frame, setOutput, getRecommendedOrder, solve, merge, noiseReduction
//   frame by frame:  setImage_s, solve_s and merge_s for each frame, then setOutput, noiseReduction, autoscale
//
// Frames and the output are semiplanar 4:2:0 images of the burst's size and one chroma order. The intake refuses, with
// BAD_ARGUMENT, a frame of another size, with a null plane or with too short a pitch, and a slot outside 0 to 31; it
// takes a frame of another format that its reduction takes, which the merge then refuses before anything changes.
// vtl_ImageStab4_setOutput takes an output that does not fit, which the finishing then refuses. A step refuses a null
// plane before it changes anything. A step that lacks what an earlier one should have made is BAD_STATE. A frame that
// cannot be followed is no error: it is left out.
#pragma once

#include "vantil/engine/engine.h"

// ---- Intake

/// Keeps a reduced copy of `frame` in `slot`, scores its sharpness and, if `track` is nonzero, tracks it against the
/// first frame. The frame itself is not kept. Where the copy is made by box steps of 2:1 or 4:1, a frame of another
/// format than luma or semiplanar 4:2:0 is UNSUPPORTED, and where it is resized, one that vtl_ImageProc_resizeImage
/// does not resize. The tracker takes the formats that vtl_Image_toYUint8Shrink takes: another frame to be tracked is
/// UNSUPPORTED, or, as the first frame, what the tracker's init gives for its size if that refuses it. A refused frame
/// or slot changes nothing; after any other failure the slot is empty.
VTL_API vtl_Status vtl_ImageStab4_prepareFrame(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot,
                                               int32_t track);

/// Prepares a frame without tracking and counts it.
VTL_API vtl_Status vtl_ImageStab4_setImage(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot);

/// Prepares a frame in the next slot, with tracking, and counts it. BAD_STATE once all announced frames are in.
VTL_API vtl_Status vtl_ImageStab4_addImage(vtl_ImageStab4* engine, const vtl_Image* frame);

/// Writes the announced frames' indices, and their scores, from the sharpest down; ties go to the lower index, and a
/// frame without a usable motion scores 0. Either array may be null. Always OK.
VTL_API vtl_Status vtl_ImageStab4_getRecommendedOrder(const vtl_ImageStab4* engine, int32_t* order, uint32_t* scores);

/// The sharpest frame with a usable motion; frame 0 unless another beats it. Always OK.
VTL_API vtl_Status vtl_ImageStab4_getRecommendedID(const vtl_ImageStab4* engine, int32_t* id);

// ---- Motion

/// Writes the engine's configuration into its tracker. Always OK.
VTL_API vtl_Status vtl_ImageStab4_setupFeatTracker(vtl_ImageStab4* engine);

/// 1 if a frame with this motion covers enough of the base, else 0. `rect`, unless null, gets the part it covers.
VTL_API int32_t vtl_ImageStab4_checkValidArea(const vtl_ImageStab4* engine, vtl_Rect* rect,
                                              const vtl_Mvec8Real* motion);

/// Measures every frame's motion against frame `base` (negative: 0) and marks the unusable ones, empty slots among
/// them. With `auto_scaling` it folds a zoom onto the area that all others cover into the motions. A frame taken in of
/// a format that the tracker does not take is refused as vtl_ImageStab4_prepareFrame refuses a first frame to be
/// tracked, before anything changes.
VTL_API vtl_Status vtl_ImageStab4_solve(vtl_ImageStab4* engine, int32_t base);

/// Points `motion` at the engine's motion of a frame (negative `index`: the last). For an unusable one it stores null
/// and gives the frame the status NO_MOTION. An index beyond the announced frames gives null and FAILURE.
VTL_API vtl_Status vtl_ImageStab4_getMotion(vtl_ImageStab4* engine, const vtl_Mvec8Real** motion, int32_t index);

// ---- Merge

typedef struct vtl_ImageStab4MergeRecord {
  vtl_ImageStab4* engine;
  vtl_Image* frame;             ///< at full size
  vtl_Image* ratioMap;          ///< UINT8 of the analysis size, as the engine's two are; to be filled
  int32_t index;                ///< the frame's slot
  double weight;                ///< 1 for a whole frame
  const vtl_Mvec8Real* motion;  ///< null leaves the frame out
  vtl_Image* target;            ///< null only analyses the frame
} vtl_ImageStab4MergeRecord;

/// Merges the frames `inputs[order[0]]` to `inputs[order[count - 1]]`; the first is the base, and `count` is 1 to 32.
/// `order` must list all frames that were handed in, each once; one that names a slot twice is BAD_ARGUMENT. Without
/// `auto_scaling` the base frame's pixels are overwritten with the merge, and its descriptor must stay alive until the
/// finishing; with it the target is the engine's own or the output's view. The merge reads each later frame while it
/// writes the target, so a frame to be merged that shares a byte with another one, the base included, or with the
/// target is BAD_ARGUMENT; hand in a copy instead. Every frame to be merged is looked at before anything changes: for
/// its planes, size and pitch, its sharing, and its format, where a later one of another format than the base's, or a
/// target of another, is UNSUPPORTED; for its motion and intake, where a slot past the announced frames is FAILURE,
/// and one whose motion can be used but that was never taken in is BAD_STATE; and, for a frame merged in the format it
/// was taken in, for what its analysis takes: only semiplanar 4:2:0, a luma frame being BAD_ARGUMENT and any other
/// UNSUPPORTED.
VTL_API vtl_Status vtl_ImageStab4_merge(vtl_ImageStab4* engine, vtl_Image* inputs, const int32_t* order, int32_t count);

/// The merge's step for one frame. The first frame's `cropRect` fills the target; a later frame is compared with it and
/// either left out or blended in, with weights that fall where it differs. An image of the record with a null plane is
/// BAD_ARGUMENT. A target that the first frame's crop cannot be copied or resized into gets the status of
/// vtl_ImageProc_cvt at the crop's size, or else of vtl_ImageProc_resizeImage. For a later frame with a motion, a ratio
/// map that is missing or of another format or size is BAD_ARGUMENT, and a target that the blend does not take is what
/// vtl_ImageStab4ImageFunc_renderAccum returns for it: UNSUPPORTED for another format than the frame's, BAD_ARGUMENT
/// for fewer than 2 rows. For such a frame, a frame, ratio map or target that shares a byte with another of the three
/// is BAD_ARGUMENT too. A frame taken in of a format that the analysis does not take (only luma and semiplanar 4:2:0)
/// is UNSUPPORTED, and a luma one in a luma analysis BAD_ARGUMENT. Each is refused before anything changes.
VTL_API vtl_Status vtl_ImageStab4_compose(const vtl_ImageStab4MergeRecord* record);

/// Reduces `src` to the size of `dst` by box steps of 4:1 and 2:1 and a last bilinear resize. An image without a plane
/// that its format has is BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageStab4_shrinkPyramid(vtl_ImageStab4* engine, vtl_Image* dst, const vtl_Image* src);

// ---- Finishing

/// Builds the noise table from `levels[1]` to `levels[n]`, the noise left where that many frames were merged, on any
/// scale. BAD_ARGUMENT for a null pointer or an `n` outside 1 to 32.
VTL_API vtl_Status vtl_ImageStab4_setEpsilonValues(vtl_ImageStab4* engine, const float* levels, int32_t n);

/// Fills `smallNoiseMap` from the merge's weights and the noise table.
VTL_API vtl_Status vtl_ImageStab4_applyTable(vtl_ImageStab4* engine);

/// Finishes the merge target into the output: luma and chroma denoising (in place on the target), saturation, spike
/// removal, sharpening and local contrast. It releases the small frames and the tracker, so no merge can follow. The
/// output may be the target itself, each plane at the target's with its pitch; one that shares a byte with the target
/// in any other way is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageStab4_noiseReduction(vtl_ImageStab4* engine);

/// Finishes with the second denoiser instead, overwriting the target. Null `params` derives them from the engine's,
/// with at most 10 passes of each kind. Passes, an output or a target that the denoiser refuses are refused before
/// anything changes.
VTL_API vtl_Status vtl_ImageStab4_noiseReduction2(vtl_ImageStab4* engine, const vtl_ImageStab4Denoiser2Params* params);

/// Undoes a Gaussian blur of `sigma` on a UINT8 image, in place, and calms the result with a blur of `sigma2`. Plane 0
/// is taken as such bytes whatever the format. An image of some pixels without a plane that its format has, or whose
/// own format and pitch do not lay out those bytes in rows that lie apart, is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageStab4_deconv(vtl_ImageStab4* engine, vtl_Image* image, double sigma, double sigma2);

// ---- Frame by frame: the first frame is the base, and the frames are never written

/// Prepares a frame without tracking or counting it. `slot` should be `setCount`.
VTL_API vtl_Status vtl_ImageStab4_setImage_s(vtl_ImageStab4* engine, const vtl_Image* frame, int32_t slot);

/// Measures and validates the motion of the frame in slot `setCount`. A frame of a format that the tracker does not
/// take is refused as vtl_ImageStab4_prepareFrame refuses it, before anything changes.
VTL_API vtl_Status vtl_ImageStab4_solve_s(vtl_ImageStab4* engine, int32_t base);

/// Merges `inputs[setCount]` and counts it. `count` only scales the noise map; `reserved` is not read. Only that frame
/// is read, and the first one is copied into the target, so a frame may share bytes with an earlier one; a later one
/// that shares a byte with the output that is the target is BAD_ARGUMENT, as in vtl_ImageStab4_compose. Its size and
/// pitch, its slot (past the announced frames: FAILURE), and all that vtl_ImageStab4_merge asks of a base and
/// vtl_ImageStab4_compose of a later frame are looked at before anything changes.
VTL_API vtl_Status vtl_ImageStab4_merge_s(vtl_ImageStab4* engine, vtl_Image* inputs, const int32_t* reserved,
                                          int32_t count);

/// With `auto_scaling`, crops the finished output to what all valid frames covered and scales it back to full size.
VTL_API vtl_Status vtl_ImageStab4_autoscale(vtl_ImageStab4* engine);
