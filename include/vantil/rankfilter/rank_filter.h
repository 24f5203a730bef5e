// Four filters that replace each sample by one of its 3 x 3 neighbourhood, with the image's edge repeated.
//
// A call works in place if the two images have the same `plane0`, and then reads it with the destination's pitch.
// Otherwise plane 0 of the destination must share no byte with that of the source: one that does is BAD_ARGUMENT.
//
//   source                                          in place          into another image
//   UINT8, UINT16, INT32, FLOAT                     yes               of the same format
//   RGB888, each channel on its own                 yes               of the same format
//   planar and semiplanar YUV, interleaved 4:4:4,   the luma only     the luma, into UINT8
//   YUYV, YVYU, VYUY and UYVY
//
// Chroma and the padding of rows stay as they are. FLOAT orders -0 below +0, and a NaN in the neighbourhood gives the
// default quiet NaN, but see the median. From 256 rows on, the work is split over the context's pool.
//
// BAD_ARGUMENT for a null argument or plane, a chroma plane that is not read included, and for a plane of words whose
// rows do not start on whole samples: that of the destination, and that of the source unless the call is in place.
// BAD_ARGUMENT too for a destination with a plane whose rows overlap, at a pitch shorter than a row, chroma that is
// kept included, with nothing written; a source of another image is only read and may have them.
// UNSUPPORTED for empty images, unequal sizes and any other pair of formats. Work in place takes four rows of the
// context's heap for each band, and OUT_OF_MEMORY then leaves the image unchanged. A pool also takes a task record for
// each thread that it wakes.
#pragma once

#include "vantil/imageproc/context.h"

/// The greatest and the least of the nine samples: dilation and erosion.
VTL_API vtl_Status vtl_ImageProc_filterMax3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_filterMin3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// The median of the nine. For FLOAT, a NaN spreads only to columns 1 to 4 * ((width - 2) / 4). The other columns pass
/// over NaNs, and give one of the numbers of the neighbourhood if it has any.
VTL_API vtl_Status vtl_ImageProc_filterMedian3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// The median of the sample and its four direct neighbours. Unlike that of nine, it keeps thin lines and corners.
VTL_API vtl_Status vtl_ImageProc_filterMedianCross(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
