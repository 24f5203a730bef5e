// Blending two images by an image of weights.
//
// A weight is a byte from 0 to 128: the share of `a`, in 128ths. The destination's size is used, and it may be one of
// the two sources, at the same first byte and pitch. An image that does not cover it, or that shares other bytes with
// it, is BAD_ARGUMENT; so are weights that share any.
#pragma once

#include "vantil/imageproc/context.h"

/// One weight a pixel, within UINT8 or RGB888 (rounding down, on the calling thread) or within semiplanar 4:2:0 (as
/// vtl_ImageProc_blendImageWrapper does). Any other formats of `dst` and `a` are BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageProc_blend(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b,
                                       const vtl_Image* alpha);

typedef struct vtl_ImageProcBlendTask {
  vtl_ImageProc* self;
  vtl_Image* dst;
  const vtl_Image *a, *b, *alpha;
  int32_t x0, y0, x1, y1;  ///< an output: the last band
} vtl_ImageProcBlendTask;

/// Blends in bands and rounds to the nearest. For an RGB888 destination `alpha` has three weights a pixel. For a
/// semiplanar 4:2:0 one it has one, and a chroma byte takes that of its own column in the upper of its two rows. Any
/// other destination is BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageProc_blendImageWrapper(vtl_ImageProcBlendTask* task);
