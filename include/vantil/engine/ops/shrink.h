// Reduction by rounded box means.
//
// Both images are set up. The source is UINT8 or semiplanar 4:2:0, and the destination has the same format, or UINT8
// for the luma alone; anything else is UNSUPPORTED. The destination's size decides what is read; a box that leaves the
// source repeats its edge. An empty image, images that share a byte, a destination whose rows do not lie apart in each
// plane (a pitch shorter than a row), or an image without a plane that its format has, are BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Means of 2 x 2 and of 4 x 4 samples.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_shrink2(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_shrink2_PEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_shrink4(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src);

/// Reaches any size by steps of 4:1 and 2:1 and a last bilinear resize. The images in between come from the
/// destination's heap.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_shrinkImage(vtl_ParallelExecutor* exec, vtl_Pel* pel, vtl_Image* dst,
                                                       const vtl_Image* src);
