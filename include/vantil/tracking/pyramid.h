// What the tracker's pyramids are made with: their sizes, level 0, its brightness, and the step to the next level.
//
// An `executor` may be null.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// The largest whole reduction that leaves at least `targetArea` pixels, or 1. A target under 1 writes 1 and is
/// BAD_ARGUMENT.
VTL_API vtl_Status vtl_FeatTrackerUtil_calcShrinkRatio(uint32_t* ratio, int32_t targetArea, int32_t width,
                                                       int32_t height);

/// How many of the size and its halvings have at least `minArea` pixels. BAD_ARGUMENT if all of them have.
VTL_API vtl_Status vtl_FeatTrackerUtil_calcResoNum(uint32_t* levels, int32_t minArea, int32_t width, int32_t height);

/// Fills `dst`, a UINT8 image of the wanted size, with the luma of `src` from the top left corner of `roi` on, reduced
/// by the Q15 `ratio`. It should own its pixels: a whole ratio of a source without a luma plane makes it so.
///
/// A whole ratio samples as vtl_Image_toYUint8Shrink does, except that with an executor the cells of a luma plane are
/// averaged from 5 on; cells outside `src` are BAD_ARGUMENT, and so is a `dst` that keeps its own pixels but shares a
/// byte with the plane of `src` that is read. Any other ratio takes the nearest pixel before, repeating
/// the far edges, and is UNSUPPORTED but for luma planes, YUV444_YUV and interleaved 4:2:2. Either way a `src` without
/// a plane that its format has is BAD_ARGUMENT, and so is a `dst` that keeps its own pixels on rows that overlap, at a
/// pitch shorter than a row, with nothing written.
VTL_API vtl_Status vtl_FeatTrackerUtil_shrinkImage(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* roi,
                                                   int32_t ratio, vtl_ParallelExecutor* executor);

/// Maps the mean of a UINT8 image to 128 and its deviation, taken as at least `minDeviation`, to 64 levels. Unless it
/// is `src`, `dst` becomes an owned image, and one that owns a block that holds a byte of `src` is BAD_ARGUMENT. `mean`
/// and `deviation` may be null; they receive the values used, and if both are given and one is above 0, they replace
/// the measurement. `executor` is not used. A `src` with pixels but no plane is BAD_ARGUMENT, with nothing written.
VTL_API vtl_Status vtl_FeatTrackerUtil_normalizeImage(vtl_Image* dst, const vtl_Image* src, int32_t* mean,
                                                      int32_t* deviation, int32_t minDeviation,
                                                      vtl_ParallelExecutor* executor);

/// Makes `dst`, which is not `src` and owns no block that holds a byte of it, the next level of a UINT8 pyramid: an
/// owned image with sides of (side - 2) / 2, each pixel smoothed from a block of 4 x 4. A `src` with pixels but no
/// plane is BAD_ARGUMENT, with `dst` as it was.
VTL_API vtl_Status vtl_FeatTrackerUtil_shrink2ForMvecDetect(vtl_Image* dst, const vtl_Image* src,
                                                            vtl_ParallelExecutor* executor);
