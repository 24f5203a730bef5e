// Sharpening and softening of luma by the difference of two 7 x 7 Gaussians.
//
// With B1 and B2 the blurs of the two sigmas, the result is B1 + amount * (B2 - B1): for sigma1 < sigma2 a negative
// amount sharpens. Only luma bytes are written, and `dst` may be `src`: the same first byte and pitch. A source smaller
// than `dst`, or one that shares a byte with it in any other way, is BAD_ARGUMENT.
#pragma once

#include "vantil/imageproc/context.h"

/// For UINT8 and every 4:2:2 and 4:2:0 format. UNSUPPORTED for others, and unless both keep luma in the same bytes.
VTL_API vtl_Status vtl_ImageProc_filterAdaSharp7x7_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                         double sigma1, double sigma2, double amount);

/// Takes the first `width` bytes of each row of plane 0 as luma, whatever the formats.
VTL_API vtl_Status vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                             double sigma1, double sigma2, double amount);
