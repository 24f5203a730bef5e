// The tracked points of one pyramid level, each with its block matcher.
//
// A null pointer is BAD_ARGUMENT unless said otherwise, and so is an image with pixels but no plane, which leaves the
// list as it was. A list that could not be filled otherwise is left empty.
#pragma once

#include "vantil/motion/homography.h"
#include "vantil/tracking/block_matcher.h"
#include "vantil/tracking/feature_points.h"

/// Maps the position (x, y) of a `width` x `height` image into or out of a lens's distortion. `scale` is 2 over the
/// image's diagonal. Several threads may call it at once.
typedef void (*vtl_FeatTrackerLensFunc)(void* param, double* outX, double* outY, double x, double y, double width,
                                        double height, double scale);

typedef struct vtl_FeatTrackerResidualStats {
  int32_t acc;  ///< the sum of the squared residuals, in 1/32 of a square pixel
  int32_t n;
} vtl_FeatTrackerResidualStats;

typedef struct vtl_FeatTrackerFPList {
  int32_t count;
  vtl_FeatTrackerBlockType blockType;
  int32_t *baseX, *baseY;        ///< whole pixels
  int32_t *trackedX, *trackedY;  ///< Q15, or a vtl_FeatTrackerTrackMark
  int32_t* strength;             ///< the feature's, until a matcher replaces it with that of its match
  int32_t* inlier;               ///< 1 if the last fit used the point
  int32_t updateStCount;         ///< the calls of updateSt since construction
  vtl_FeatTrackerResidualStats* residualStats;
  vtl_FeatTrackerBlockFuncTbl funcs;
  vtl_FeatTrackerBlockHybrid* blocks;  ///< room for a matcher of any kind, for each point
  vtl_Env* env;
  void* lensParam;  ///< if not null, updatePos applies the motion between these two functions
  vtl_FeatTrackerLensFunc undistort, distort;
} vtl_FeatTrackerFPList;

/// An empty list. Allocates nothing.
VTL_API vtl_Status vtl_construct_FeatTrackerFPList(vtl_FeatTrackerFPList* list, vtl_Env* env);

/// Both release the points.
VTL_API vtl_Status vtl_FeatTrackerFPList_clear(vtl_FeatTrackerFPList* list);
VTL_API vtl_Status vtl_destruct_FeatTrackerFPList(vtl_FeatTrackerFPList* list);

/// Replaces the points by those features, at least 4 pixels inside the UINT8 image, that a matcher of `kind` accepts.
VTL_API vtl_Status vtl_FeatTrackerFPList_set(vtl_FeatTrackerFPList* list, const vtl_FeatPntList* features,
                                             const vtl_Image* baseImage, vtl_FeatTrackerBlockType kind);

/// Replaces the points and the kind of `dst` by copies of those of `src`.
VTL_API vtl_Status vtl_FeatTrackerFPList_copy(vtl_FeatTrackerFPList* dst, const vtl_FeatTrackerFPList* src);

/// Predicts each point into the UINT8 `image` by `motion`, aligns it within the two `radii` and clears its inlier
/// flag. A point that is not found gets a mark, which is no error. `executor` may be null.
VTL_API vtl_Status vtl_FeatTrackerFPList_updatePos(vtl_FeatTrackerFPList* list, const vtl_Image* image,
                                                   const vtl_Mvec8Real* motion, const int32_t* radii,
                                                   vtl_ParallelExecutor* executor);

/// The same without a lens, on pixels seen through the low bytes of the 256 entries of `table`. A point whose whole
/// search area is not inside the image is VTL_TRACK_OUTSIDE. `mean` and `deviation` are not used.
VTL_API vtl_Status vtl_FeatTrackerFPList_updatePos2(vtl_FeatTrackerFPList* list, const vtl_Image* image,
                                                    const vtl_Mvec8Real* motion, const int32_t* radii, int32_t mean,
                                                    int32_t deviation, const int32_t* table);

/// Adds each tracked point's residual against `motion` to its statistics.
VTL_API vtl_Status vtl_FeatTrackerFPList_updateSt(vtl_FeatTrackerFPList* list, const vtl_Mvec8Real* motion);

/// The bytes of the points' packed records, and the records, one after the other.
VTL_API vtl_Status vtl_FeatTrackerFPList_getDumpSize(const vtl_FeatTrackerFPList* list, uint32_t* size);
VTL_API vtl_Status vtl_FeatTrackerFPList_dumpPacked(const vtl_FeatTrackerFPList* list, void* out);

/// Replaces the points by `count` untracked ones from records of `kind`. BAD_ARGUMENT for a negative count or an
/// unusable record. With a null `list` or `data` it does nothing and is OK.
VTL_API vtl_Status vtl_FeatTrackerFPList_loadPacked(vtl_FeatTrackerFPList* list, int32_t count, const void* data,
                                                    vtl_FeatTrackerBlockType kind);
