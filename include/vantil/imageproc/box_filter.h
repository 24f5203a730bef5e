// Means and sums of the rectangle around each sample, with the edges repeated.
//
// `dst` and `src` have one size and may be the same image. The cost does not grow with the window, which may be larger
// than the image. BAD_ARGUMENT for unequal sizes, formats that are not listed, a window size out of range and planes of
// words whose rows do not start on whole samples; OUT_OF_MEMORY without room for the image between the two passes.
#pragma once

#include "vantil/imageproc/context.h"

/// The mean of `k` x `k` samples, on the calling thread, for UINT8, UINT16, INT32, FLOAT, or the luma alone of a
/// semiplanar 4:2:0 image. `k` is at least 1, and an even one acts as `k` - 1. Integer results and the reciprocal are
/// truncated, so each of the two passes can lose a unit, and more with large windows.
VTL_API vtl_Status vtl_ImageProc_boxBlur(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t k);

/// The same on the pool and rounded, also for RGB888, and from semiplanar 4:2:0 into UINT8. Between semiplanar images
/// the chroma is blurred too, over (`k` / 2 + 1) | 1 pairs, the last column and row of an odd size included: each is
/// filtered like the others. The reciprocals are truncated, so large windows darken slightly: with `k` = 25, 8-bit
/// white becomes 249. A plane may share bytes with the same plane of the other image, but one that shares bytes with
/// the other plane of the other image is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageProc_boxBlur2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k);

/// The two passes of vtl_ImageProc_boxBlur2, each on its own: the means of `k` samples along every row of `src`, with
/// row y written down column y of `dst`, whose sides are those of `src` exchanged. pass1_uint8 goes from UINT8 into
/// UINT16 and pass2_uint8 back, where means above 255 saturate; the others keep UINT16, INT32 or FLOAT. They allocate
/// nothing, and give BAD_ARGUMENT also if `dst` shares a byte of its pixels with `src`, or if either has rows that do
/// not start on whole samples.
VTL_API vtl_Status vtl_ImageProc_boxBlur2_pass1_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      uint32_t k);
VTL_API vtl_Status vtl_ImageProc_boxBlur2_pass2_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      uint32_t k);
VTL_API vtl_Status vtl_ImageProc_boxBlur2_pass_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      uint32_t k);
VTL_API vtl_Status vtl_ImageProc_boxBlur2_pass_int32(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                     uint32_t k);
VTL_API vtl_Status vtl_ImageProc_boxBlur2_pass_float(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                     uint32_t k);

/// The sum of `k` x `k` samples for UINT16, INT32 and FLOAT, where an even `k` >= 0 acts as `k` + 1. From RGB888 into
/// RGB161616, `k` is at most 15 and an even one above 0 acts as `k` - 1. Integer sums wrap in the destination's type.
VTL_API vtl_Status vtl_ImageProc_boxSum(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t k);

/// The same over `kx` columns and `ky` rows, up to 25 each for RGB888, and not for UINT16.
VTL_API vtl_Status vtl_ImageProc_boxSum2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t kx,
                                         int32_t ky);
