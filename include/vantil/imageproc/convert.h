// Conversions between two images of one size. The destination has its pixels already; a source that does not cover it
// is BAD_ARGUMENT. YUV is full-range BT.601.
#pragma once

#include "vantil/imageproc/context.h"

/// FAILURE if a side of either image is 0; BAD_ARGUMENT for any pair but these:
/// - among UINT8, UINT16, INT32 and FLOAT, except UINT16 from INT32. Floats are cut toward zero and NaN gives 0.
///   Values saturate, but UINT8 from UINT16 and UINT16 from FLOAT keep the low bits;
/// - from the luma of planar and semiplanar 4:2:0 and 4:2:2, except YVU422, into UINT8, INT32 and FLOAT, and from
///   INT32 and FLOAT into that luma; from the luma of semiplanar 4:2:0 into UINT16;
/// - a copy of semiplanar 4:2:0; UINT8 as grey into RGB888 and BGR888; the pairs of the three functions below.
/// Only a copy may be in place, with planes that start at the same byte and have the same pitch; a copy between images
/// that share a byte in any other way is BAD_ARGUMENT, and so are images of any other pair that share a byte, with
/// nothing written. The same holds for the functions below. A destination with a plane whose rows overlap, at a pitch
/// shorter than a row, is BAD_ARGUMENT too, with nothing written, even where the pair writes only its luma.
VTL_API vtl_Status vtl_ImageProc_cvt(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// From YUV420_SEMIPLANAR into RGB888, BGR888, BGRA8888, RGBA8888 or ARGB8888, with opaque alpha. These three take
/// the source's format on trust; any other destination is UNSUPPORTED.
VTL_API vtl_Status vtl_ImageProc_cvtImageYuv420(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// From YVU420_SEMIPLANAR into RGB888.
VTL_API vtl_Status vtl_ImageProc_cvtImageYvu420(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// From RGB888 into YUV420_SEMIPLANAR. A chroma sample is that of the first pixel of its 2 x 2 cell.
VTL_API vtl_Status vtl_ImageProc_cvtImageRgb888(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// The red, green and blue of a YUV420_SEMIPLANAR image, with coarse weights, into three 8-bit images that are at
/// least as large. Any other source is UNSUPPORTED; the second form takes its format on trust. Outputs that share a
/// byte with the source, or of the source's size with one another, are BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageProc_split2rgb888(vtl_ImageProc* self, vtl_Image* r, vtl_Image* g, vtl_Image* b,
                                              const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_split2rgb888_yuv420semiplanar(vtl_ImageProc* self, vtl_Image* r, vtl_Image* g,
                                                               vtl_Image* b, const vtl_Image* src);
