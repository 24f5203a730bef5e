// A small grey copy of almost any image, for motion estimation: the luma of YUV, the green of RGB and Bayer.
//
// Each output pixel stands for a cell of `factor` x `factor` pixels, of which only a few are read: the diagonal pair
// for 2, four pixels for 3 and 4, and the first one from 5 on. Of a Bayer cell only greens are read, and of a large
// one all of them.
//
// `dst` becomes an owned UINT8 image with one pixel for each whole cell of `rect`; its block is kept if it fits.
// BAD_ARGUMENT for a factor under 1, for cells outside the source or on rows of it that overlap, for a source with
// pixels and a null plane of its own format (the chroma of a YUV source too, which is not read), and for a `dst` that
// is the source or owns a block that holds a byte of it; OUT_OF_MEMORY also if there is no whole cell. A refusal leaves
// `dst` as it was.
#pragma once

#include "vantil/image/image.h"

/// Picks one of the functions below by the source's format. UNSUPPORTED for any other, BGR888 included.
VTL_API vtl_Status vtl_Image_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor);

/// These take the source's format on trust. The one for RGB888 also serves BGR888.
VTL_API vtl_Status vtl_ImageUint8_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                 int32_t factor);
VTL_API vtl_Status vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src,
                                                               const vtl_Rect* rect, int32_t factor);
VTL_API vtl_Status vtl_ImageRgb565_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                  int32_t factor);
VTL_API vtl_Status vtl_ImageRgb888_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                  int32_t factor);
VTL_API vtl_Status vtl_ImageUint8888_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                    int32_t factor);

/// Unlike the others, reads only a cell's first pixel from factor 3 on. vtl_Image_toYUint8Shrink never picks it.
VTL_API vtl_Status vtl_ImageYuv444Planar_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                        int32_t factor);

/// BAD_ARGUMENT for a source of another family, with `dst` untouched. Cells of interleaved 4:2:2 start at the even
/// column at or before `rect->left`.
VTL_API vtl_Status vtl_ImageYuv422Interleaved_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                             int32_t factor);
VTL_API vtl_Status vtl_ImageYuv444Interleaved_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                             int32_t factor);
VTL_API vtl_Status vtl_ImageBayer8_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                  int32_t factor);
VTL_API vtl_Status vtl_ImageBayer10M8L2Packed_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                             int32_t factor);

/// BAD_ARGUMENT for a null image or a source of another family, with `dst` untouched.
VTL_API vtl_Status vtl_ImageBayer10Unpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                           int32_t factor);
VTL_API vtl_Status vtl_ImageBayer12Unpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                           int32_t factor);
VTL_API vtl_Status vtl_ImageBayer16_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                   int32_t factor);

/// Any mosaic of 16-bit words. `phase` is the column, 0 or 1, of the first green in row 0; `shift`, from 0 to 15, is
/// the number of low bits to drop.
VTL_API vtl_Status vtl_ImageBayerUnpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                         int32_t factor, int32_t phase, int32_t shift);
