// Gaussians of at most seven taps, and the 3 x 3 mean.
//
// The filters repeat the image's edge, write plane 0 only, and may run in place. They cover the size of `dst`: a source
// or a plane that is too small for that is BAD_ARGUMENT. In place, plane 0 of `dst` starts where that of `src` does and
// has its pitch; planes that share bytes in any other way are BAD_ARGUMENT, and nothing is written.
#pragma once

#include "vantil/imageproc/context.h"

/// Writes `count` Q15 taps that sum to exactly 32768. A sigma of 0 gives the identity, whose centre tap is 32768.
/// BAD_ARGUMENT unless `count` is 1, 3, 5 or 7.
VTL_API vtl_Status vtl_ImageProc_makeGaussKernel(uint16_t* taps, int32_t count, double sigma);

/// Blurs plane 0 as bytes, whatever the formats.
VTL_API vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                             double sigma);

/// Blurs plane 0 as pairs of bytes, each channel on its own.
VTL_API vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint88(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                              double sigma);

/// Blur plane 0 as unsigned 16-bit samples. Most columns round each tap's term down, so a result can lie as many units
/// too low as the kernel has taps, plus one.
VTL_API vtl_Status vtl_ImageProc_filterGaussianBlur7x7_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                              double sigma);
VTL_API vtl_Status vtl_ImageProc_filterGaussianBlur5x5_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                              double sigma);
VTL_API vtl_Status vtl_ImageProc_filterGaussianBlur3x3_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                              double sigma);

/// The mean of nine: from UINT8 or semiplanar 4:2:0 luma, into UINT8 or the source's format. Else UNSUPPORTED.
VTL_API vtl_Status vtl_ImageProc_filterAveraging3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
