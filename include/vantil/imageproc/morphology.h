// Dilation and erosion of one channel: the maximum or minimum of the square around each pixel, within the image.
//
// Both images are FLOAT, or `dst` is UINT8 and `src` is UINT8 or semiplanar 4:2:0, whose luma is read. Any other pair,
// or a source smaller than `dst`, is BAD_ARGUMENT. `dst` may be `src`: the same first byte and pitch. Any other images
// that share a byte are BAD_ARGUMENT, and nothing is written.
#pragma once

#include "vantil/imageproc/context.h"

/// The heap bytes to set aside for these filters; 0xFFFFFFFF if 32 bits cannot count them.
VTL_API uint32_t vtl_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format);

/// The maximum and the minimum of 3 x 3 samples.
VTL_API vtl_Status vtl_ImageProc_filterRankMax3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_filterRankMin3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// The maximum of 5 x 5 samples, on the calling thread.
VTL_API vtl_Status vtl_ImageProc_filterRankMax5x5(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
