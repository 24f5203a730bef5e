// What the motion detector does with a single image. A null pointer, or a source that is not UINT8, is BAD_ARGUMENT;
// so is a source with pixels but no plane, with nothing written.
#pragma once

#include "vantil/tracking/feature_points.h"

/// Maps the image's mean to 128 and its deviation to about 64 levels. Unless it is `src`, `dst` becomes an owned image,
/// and one that owns a block that holds a byte of `src` is BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageUint8_normForMvecDetect(vtl_Image* dst, const vtl_Image* src);

/// Makes `dst`, which is not `src` and owns no block that holds a byte of it, the next level of a pyramid: an owned
/// image with sides of (side - 2) / 2.
VTL_API vtl_Status vtl_ImageUint8_shrink2ForMvecDetect(vtl_Image* dst, const vtl_Image* src);

/// Fills the list with at most `maxPoints` corners, strongest first: the best of each cell of a grid. With
/// `subdivide`, weak ones are left out and cells are divided until there are enough. An image with a side under 24 has
/// none. `scale` is a Q15 factor on the strengths; for `border` and `window` see vtl_calcFeatImage.
VTL_API vtl_Status vtl_calcFeatPntList(vtl_FeatPntList* list, const vtl_Image* image, int32_t maxPoints, int32_t border,
                                       int32_t subdivide, int32_t scale, int32_t window);
