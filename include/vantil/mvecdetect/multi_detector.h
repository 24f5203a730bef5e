// Aligns the last few frames of a stream with each other, all at once.
//
// Each frame is kept in a slot, as the base of that slot's tracker. All other slots are tracked into a new frame, and
// one fit over the points of every pair of slots gives motions that agree. The first `baseNum` slots form a ring of
// long-lived base frames, and the others a ring of recent frames.
//
//   vtl_construct_MvecDetectMulti(&mdm, env);
//   mdm.mode = ...;                                    // settings are plain fields
//   vtl_MvecDetectMulti_init(&mdm, width, height, slots);
//   vtl_MvecDetectMulti_addImage(&mdm, frame);         // for each frame,
//   vtl_MvecDetectMulti_solve(&mdm);                   // with outputMvecReal as needed,
//   vtl_MvecDetectMulti_updateIntermediateImage(&mdm); // or updateBaseImage to keep the frame for long
//   vtl_destruct_MvecDetectMulti(&mdm);
//
// Weak corners are searched only `blockRadii[1]` pixels around their prediction, rounded down. With the default of 1,
// the motions of a dull scene that pans steadily can fall behind by several pixels without any failure; 2 keeps up.
//
// A frame that cannot be followed or fitted is no error: it sets the failure code. A null pointer is BAD_ARGUMENT, and
// a call that needs the slots before init BAD_STATE. The object serves one thread at a time.
#pragma once

#include "vantil/tracking/tracker.h"

typedef uint32_t vtl_MvecDetectMultiMode;
enum {
  VTL_MVEC_MULTI_WEIGHTED = 0,      ///< homographies, with `centreWeight` and `baseWeight`, from the last solution
  VTL_MVEC_MULTI_FROM_TRACKED = 1,  ///< homographies, from `storedMvecs`
  VTL_MVEC_MULTI_RIGID = 2          ///< rotations and translations
};

/// Settings have their default in brackets. Write them before init.
typedef struct vtl_MvecDetectMulti {
  vtl_Env* heap;
  int32_t width, height;
  vtl_MILsm milsm;  ///< the joint fitter, with an image for each slot
  int32_t slotNum;
  int32_t baseNum;                 ///< [0]
  vtl_MvecDetectMultiMode mode;    ///< [WEIGHTED]
  vtl_FeatTrackerFitMode fitMode;  ///< [TWO_PASS] one that marks inliers
  int32_t targetArea;              ///< [-1] of the trackers; under 1, a quarter of the frame
  int32_t trackPoints;             ///< [256] on each level
  int32_t blockRadii[2];           ///< [3, 1]
  vtl_Rect roi;                    ///< the tracked part of the frame; all of it if [empty]
  double outlierFactor;            ///< [4] the limit of a point's squared residual, in pixels of the trackers
  double centreWeight;             ///< [1] above 4, points far from the centre begin to weigh more
  double baseWeight;               ///< [1] a factor on the points of base slots

  vtl_FeatTracker** trackers;  ///< for each slot, one of `trackerStore`
  vtl_FeatTracker* trackerStore;
  int32_t* imageIndex;         ///< for each slot, its image in `milsm`
  int32_t nextBaseSlot;        ///< the one that updateBaseImage fills
  int32_t curSlot;             ///< the one that addImage fills
  vtl_Mvec8Real* slotMvecs;    ///< for each slot, the tracked motion from its frame into the newest
  vtl_Mvec8Real* storedMvecs;  ///< for each image, the motion that was tracked from image 0 when it came in
  int32_t first;               ///< 1 until there is a frame
  uint32_t failureCode;

  // What the last addImage found.
  int32_t inlierNum, outlierNum;
  double minInlierRatio;       ///< of the slots that had points
  double nextBaseInlierRatio;  ///< of `nextBaseSlot`; NaN if it had none
  int32_t meanStrength;        ///< Q7

  vtl_ParallelExecutor* executor;  ///< [null]
} vtl_MvecDetectMulti;

/// Heap bytes that are enough for any mode, region and target area, with up to the default number of points.
/// 0xFFFFFFFF for a negative argument or more than 32 bits can count.
VTL_API uint32_t vtl_MvecDetectMulti_getBufferSize(int32_t width, int32_t height, int32_t slots);

/// Writes the defaults. Allocates nothing.
VTL_API vtl_Status vtl_construct_MvecDetectMulti(vtl_MvecDetectMulti* mdm, vtl_Env* heap);

/// Releases everything.
VTL_API vtl_Status vtl_destruct_MvecDetectMulti(vtl_MvecDetectMulti* mdm);

/// Sets `baseNum`, for the next init. BAD_ARGUMENT if it is negative.
VTL_API vtl_Status vtl_MvecDetectMulti_setBaseNum(vtl_MvecDetectMulti* mdm, int32_t baseNum);

/// Replaces the slots with empty ones. BAD_ARGUMENT, with nothing changed, for an unknown mode, under two slots, or
/// none beyond `baseNum`. Any other failure leaves nothing allocated.
VTL_API vtl_Status vtl_MvecDetectMulti_init(vtl_MvecDetectMulti* mdm, int32_t width, int32_t height, int32_t slots);

/// Puts a frame into `curSlot`, the first one into every slot, and tracks the other slots into it. A frame of some
/// pixels without a plane that its format has is BAD_ARGUMENT, and changes nothing; so does one that the trackers
/// refuse, such as one smaller than the region, with their status.
VTL_API vtl_Status vtl_MvecDetectMulti_addImage(vtl_MvecDetectMulti* mdm, const vtl_Image* image);

/// Fits the motions of all slots.
VTL_API vtl_Status vtl_MvecDetectMulti_solve(vtl_MvecDetectMulti* mdm);

/// After addImage the OR of the trackers' vtl_FeatTrackerFailureCode, and after solve a vtl_MILsmFailureCode.
VTL_API vtl_Status vtl_MvecDetectMulti_getFailureCode(const vtl_MvecDetectMulti* mdm, uint32_t* code);

/// The fitted motion from frame `b` to frame `a`. Frame 0 is that of `curSlot`, and the recent ones follow from the
/// newest to the oldest; from `slotNum` - `baseNum` on, the base frames do likewise.
VTL_API vtl_Status vtl_MvecDetectMulti_outputMvecReal(const vtl_MvecDetectMulti* mdm, vtl_Mvec8Real* out, int32_t a,
                                                      int32_t b);

/// Moves `curSlot` on to the oldest recent frame. BAD_ARGUMENT unless that ring has two slots.
VTL_API vtl_Status vtl_MvecDetectMulti_updateIntermediateImage(vtl_MvecDetectMulti* mdm);

/// Exchanges the frame of `curSlot` with the oldest base frame, which the next addImage then replaces. BAD_ARGUMENT
/// without base slots.
VTL_API vtl_Status vtl_MvecDetectMulti_updateBaseImage(vtl_MvecDetectMulti* mdm);
