// The feature tracker: measures the homography that carries a base frame into each later frame.
//
// Both frames become pyramids. From the coarsest level to the finest, the base's feature points are predicted into the
// frame, aligned by their block matchers and fitted with a motion model; that fit predicts the next level, and the
// finest one the next frame.
//
//   vtl_construct_FeatTracker(&tracker, env);
//   tracker.fitterType = ...;                   // settings are plain fields
//   vtl_FeatTracker_init(&tracker, width, height);
//   vtl_FeatTracker_setBaseImage(&tracker, base);
//   vtl_FeatTracker_addImage(&tracker, frame);  // for each frame, with getFailureCode and outputMvecReal
//   vtl_destruct_FeatTracker(&tracker);
//
// Strong corners are aligned to 1/32 pixel and weak ones only to whole pixels, so a sharp scene is followed to about a
// tenth of a pixel and a very smooth one only to about a pixel. The coarsest level's points are tracked only if
// `globalSearch` is negative: otherwise a pyramid of one level yields no more than the global search's shift.
//
// A frame that cannot be followed is no error: it sets the failure code. A null pointer is BAD_ARGUMENT unless said
// otherwise, and a call out of order BAD_STATE. A frame that is refused, as one without a plane that its format has,
// leaves the tracker as it was, its failure code and where its current level 0 starts too. A tracker serves one thread
// at a time.
#pragma once

#include "vantil/motion/multi_fitter.h"
#include "vantil/tracking/tracked_points.h"

typedef int32_t vtl_FeatTrackerState;
enum { VTL_FEAT_TRACKER_CONSTRUCTED = 0, VTL_FEAT_TRACKER_INITIALIZED = 1, VTL_FEAT_TRACKER_HAS_BASE = 2 };

/// Which points a level's fit takes, and how it weighs them. Only modes 1, 3 and 5 mark inliers.
typedef int32_t vtl_FeatTrackerFitMode;
enum {
  VTL_FIT_PLAIN = 0,          ///< all alike, in whole pixels; also any unknown mode
  VTL_FIT_WEIGHTED = 1,       ///< all, by strength
  VTL_FIT_RANDOM_SAMPLE = 2,  ///< the best of 256 samples of 16; adds UNSUPPORTED to the status, though it works
  VTL_FIT_TWO_PASS = 3,       ///< all by strength, then again without the outliers
  VTL_FIT_SUBPIXEL = 4,       ///< all, by their residual statistics
  VTL_FIT_MULTI_LEVEL = 5     ///< two passes that also take the points of the coarser levels
};

/// Bits that add up over the levels of one setBaseImage or addImage.
typedef uint32_t vtl_FeatTrackerFailureCode;
enum {
  VTL_TRACKING_FEW_POINTS = 1,   ///< too few features, tracked points or inliers, or hardly any strength
  VTL_TRACKING_WEAK_POINTS = 2,  ///< a mean strength under `strengthLimit`
  VTL_TRACKING_FIT_FAILED = 4,   ///< a fitter found no solution
  VTL_TRACKING_POOR_SEARCH = 8,  ///< the global search's score reached `searchScoreLimit`
  VTL_TRACKING_NOT_INITIALIZED = 0x40000000
};

typedef struct vtl_FeatTrackerLevelStats {
  int32_t trackedFraction;  ///< Q15, of all points
  int32_t inlierFraction;   ///< Q15, of those predicted inside the level; without a fit, the tracked ones count
  int32_t meanStrength;     ///< Q7, of the tracked points
} vtl_FeatTrackerLevelStats;

/// Settings have their default in brackets. Those of the sizes and the fitters are read by init, the others when used.
typedef struct vtl_FeatTracker {
  int32_t width, height;               ///< of the frames
  int32_t shrinkRatio;                 ///< from `roi` to level 0; [0]: the first init that succeeds picks it
  int32_t levelCount;                  ///< chosen by init
  int32_t targetArea;                  ///< [76800] the pixels wanted for level 0
  int32_t minLevelArea;                ///< [600] no level has much fewer pixels
  int32_t pointsPerLevel;              ///< [256]
  int32_t fitterType;                  ///< [0] a vtl_MILsmType
  int32_t resetPrediction;             ///< [0] start each frame from the identity instead of `estimate`
  vtl_FeatTrackerFitMode fitMode;      ///< [PLAIN]
  int32_t globalSearch;                ///< on the coarsest level: [1] search for a shift, 0 do nothing, -1 track points
  vtl_FeatTrackerBlockType blockType;  ///< [HYBRID2]
  int32_t searchPrevious;              ///< [1] search against the previous frame instead of the base
  vtl_Rect roi;               ///< the tracked part of the frame; if [empty], each init fills in the whole frame
  int32_t searchRadiusRatio;  ///< [8192] of the global search: Q15 of the coarsest level's shorter side
  int32_t radii[2];           ///< [3, 3] of the block matchers

  vtl_Image* basePyramid;
  /// May point at another tracker's like pyramid during an addImage without an image, but only at its base pyramid
  /// or at a current one made from a whole frame. A lent pyramid is taken to start at the region's corner, which one
  /// made from a reduced copy need not: a half-size copy of a 640 x 480 frame's region whose corner falls between the
  /// copy's pixels then tracks about 1.5 pixels off at the frame's corners, and in its own tracker about 0.2.
  vtl_Image* currentPyramid;
  vtl_Image previousCoarsest;  ///< what `searchPrevious` compares with
  vtl_MILsm* fitters;          ///< one for each level

  double fieldOfView;        ///< [61] diagonal, in degrees
  int32_t searchScoreLimit;  ///< [0x40000000] a mean difference: Q15, or Q8 with `bandPass`
  int32_t strengthLimit;     ///< [0] Q7
  vtl_FeatTrackerState state;
  int32_t reportFailure;  ///< [1] with 0, getFailureCode always tells 0
  vtl_FeatTrackerFailureCode failureCode;
  vtl_FeatTrackerLevelStats* levelStats;  ///< one for each level
  vtl_FeatTrackerFPList* pointLists;      ///< one for each level
  uint32_t sampleSeed;                    ///< of the random-sample fit
  vtl_Mvec8Real estimate;                 ///< from the base to the last frame, in pixels of level 0

  int32_t fullResolution;            ///< [0] track once more on the frame itself; `roi` must be all of it
  int32_t fullResolutionFitterType;  ///< [4] a vtl_MILsmType
  int32_t fullResolutionValid;       ///< whether the last addImage did
  vtl_FeatTrackerFPList fullResolutionList;
  vtl_MILsm fullResolutionFitter;
  vtl_Mvec8Real fullResolutionResult;
  int32_t fullResolutionRadii[2];  ///< [3, 1]

  int32_t normalizeLevel0;     ///< [1] bring every frame to the same mean and deviation
  int32_t useBrightnessTable;  ///< [0] instead, do so only for the pixels that are compared
  int32_t tableMean, tableDeviation;
  int32_t brightnessTable[256];
  int32_t reprepareBase;           ///< [0] setBaseImage without an image rebuilds the pyramid from level 0
  vtl_ParallelExecutor* executor;  ///< [null]

  vtl_Mvec8Real *predicted, *results;  ///< for each level of the last frame: the motion before and after its fit, in
                                       ///< pixels of the level as `estimate` is in those of level 0
  double globalShiftX, globalShiftY;   ///< the last global search's correction, in pixels of the coarsest level
  double inlierScale;                  ///< [1] times 0.2 is the least acceptable share of inliers
  int32_t bandPass;                    ///< [0] search on an INT32 band-pass image; needs two levels and `globalSearch`
  void* lensParam;                     ///< [null] if set, motions are between undistorted positions
  vtl_FeatTrackerLensFunc undistort, distort;
  vtl_Env* env;
  int32_t roiIsFilledIn;  ///< whether `roi` came from init
  /// Where level 0 of `originPyramid`, the tracker's own current pyramid, starts in its pixels from the corner of
  /// `roi`. Made from a reduced copy, it may start between two of them: where that corner falls between two pixels of
  /// the copy, or where the copy's pixels, each standing for a cell of the frame, sit elsewhere in their cells than
  /// those of the frame's own reduction. Any other pyramid, such as another tracker's base, starts at the corner.
  double currentOrigin[2];
  const vtl_Image* originPyramid;
  /// Where the pyramid that the last addImage tracked starts: the tracked positions of the point lists are in its
  /// pixels. The motions, `estimate`, `predicted` and `results`, are in the tracker's own.
  double trackedOrigin[2];
} vtl_FeatTracker;

/// Writes the defaults. Allocates nothing.
VTL_API vtl_Status vtl_construct_FeatTracker(vtl_FeatTracker* self, vtl_Env* env);

/// Releases everything; the tracker must be constructed again before any other use.
VTL_API vtl_Status vtl_destruct_FeatTracker(vtl_FeatTracker* self);

/// Releases everything and keeps the settings, ready for another init.
VTL_API vtl_Status vtl_FeatTracker_memClear(vtl_FeatTracker* self);

/// Builds the levels for frames of this size. BAD_ARGUMENT if `roi` leaves the frame or the settings give no level, or
/// an empty one. After any failure the tracker is as after memClear.
VTL_API vtl_Status vtl_FeatTracker_init(vtl_FeatTracker* self, int32_t width, int32_t height);

/// Makes a frame the base and the estimate the identity. The frame is in any format that
/// vtl_FeatTrackerUtil_shrinkImage takes, and is not kept. With a null image the base is what `basePyramid` holds.
VTL_API vtl_Status vtl_FeatTracker_setBaseImage(vtl_FeatTracker* self, const vtl_Image* image);

/// Tracks a frame, or a copy of one of another size. A copy whose sides are the frame's divided by a whole number is
/// taken to hold the means of the frame's cells; any other to have its pixels where a resize puts them, pixel x at
/// (x + 0.5) W / w - 0.5 of the frame. Level 0 reads the copy's columns and rows at one ratio: the copy's width over
/// W / `shrinkRatio`, that quotient rounded down. So the copy maps exactly only if its height is reduced in the same
/// proportion as its width, as 400 x 300 or 960 x 720 of 1280 x 960 are, or by a whole factor that divides both sides,
/// and if besides `shrinkRatio` divides the frame's width. Any other copy tracks off by the difference: 426 x 320 of
/// 1280 x 960, resampled, whose sides are reduced 0.16% apart, by about 1.6 pixels at the frame's corners;
/// as the means of cells of 3, which leave two of the frame's columns out, by about 2.5. At a `shrinkRatio` of 6, which
/// divides neither 1600 nor 1280, half- and quarter-size copies of a 1600 x 1200 frame track about 5.6 pixels off
/// where the frame itself tracks 0.4, and those of 1280 x 960 about 1.4 where it tracks 0.3; a 1282 x 960 frame at 4
/// gives 1.5 for its half-size copy. All these figures hold for a sharp scene moved by 5 pixels and turned by 0.6
/// degrees, with the restrained homography (VTL_MILSM_RESTRAINED_HOMOGRAPHY) fitted in two passes (VTL_FIT_TWO_PASS).
/// The default rigid fitter with its one plain fit, in whole pixels, leaves the same 1600 x 1200 frame about 4.3 pixels
/// off and its copies 6.9, and the 1280 x 960 one 4.8 and its copies 5.7 to 5.8. With a null image it tracks what
/// `currentPyramid` holds.
VTL_API vtl_Status vtl_FeatTracker_addImage(vtl_FeatTracker* self, const vtl_Image* image);

/// What went wrong in the last setBaseImage or addImage; 0 if nothing did.
VTL_API vtl_Status vtl_FeatTracker_getFailureCode(const vtl_FeatTracker* self, vtl_FeatTrackerFailureCode* code);

/// The motion from the base to the last frame, in pixels of the frame. The angles are written only by the
/// camera-rotation fitters and the full-resolution pass. The Q15 form needs a base and ignores that pass.
VTL_API vtl_Status vtl_FeatTracker_outputMvecReal(const vtl_FeatTracker* self, vtl_Mvec8Real* out);
VTL_API vtl_Status vtl_FeatTracker_outputMvec(const vtl_FeatTracker* self, vtl_Mvec8F32* out);

/// Makes `mvec`, in pixels of the frame, the next prediction, and a copy of `image`, if any, `previousCoarsest`.
VTL_API vtl_Status vtl_FeatTracker_setState(vtl_FeatTracker* self, const vtl_Image* image, const vtl_Mvec8Real* mvec);

/// Fits another model to the inliers of level 0, and leaves the estimate alone. If that fails, it sets the failure
/// code instead of `out`.
VTL_API vtl_Status vtl_FeatTracker_recalcMvec(vtl_FeatTracker* self, vtl_Mvec8Real* out, vtl_MILsmType type);

/// How badly `mvec`, in pixels of `level` such as `results[level]`, maps that UINT8 level of the base onto the one of
/// `currentPyramid`, wherever that starts: the variance of the difference within square cells, or 0x40000000 without
/// any overlap. `cell` must be 2^`shift`, at most 4096, and both levels must have their planes; else BAD_ARGUMENT.
VTL_API vtl_Status vtl_FeatTracker_calcYDiff(const vtl_FeatTracker* self, int32_t* out, const vtl_Mvec8Real* mvec,
                                             int32_t level, int32_t cell, int32_t shift);
