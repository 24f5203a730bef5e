// Conversions on the calling thread, with one entry for each family of destinations. An entry picks a converter of
// to_rgb.h, to_yuv.h or bayer.h by the source's format. A destination of another family is BAD_ARGUMENT and a source
// without a converter UNSUPPORTED. A source in the destination's own format is not copied: the call does nothing, but
// for BAD_ARGUMENT if either image has pixels and a null plane.
//
// For the entries and the converters of to_rgb.h and to_yuv.h alike:
// - YUV is full-range BT.601.
// - The destination has its pixels already. If what a converter walks leaves either image or lies on rows of it that
//   overlap, or what it writes shares a byte with what it reads, that is BAD_ARGUMENT and nothing is written.
// - A converter takes a format on trust where its name allows only one, but an image with pixels and a null plane of
//   its own format is BAD_ARGUMENT. Where the name allows several byte orders, an image of another family is
//   UNSUPPORTED.
// - `_withRect` and `_inRect` are two names for one function. The plain name, like a null rectangle, means the whole
//   source. Where a rectangle is converted in its place and has subsampled chroma, its edges first move down to whole
//   chroma samples, except those on the destination's right and bottom edge; the caller's rectangle is updated.
// - The entries pass a rectangle on only from RGB888, and from 4:2:0 into RGB888. Otherwise they ignore it.
#pragma once

#include "vantil/image/image.h"

/// From RGB888 and the 8888 orders.
VTL_API vtl_Status vtl_Image_conv_toRgb565(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toRgb565_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toRgb565_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// From RGB565, the 8888 orders, RGB161616, all of 4:2:2 and 4:2:0, YUV444_YUV, BAYER8 and BAYER16.
VTL_API vtl_Status vtl_Image_conv_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// From RGB565, RGB888, and all of 4:2:2 and 4:2:0.
VTL_API vtl_Status vtl_Image_conv_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toUint8888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toUint8888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// From RGB565, RGB888 and the 8888 orders.
VTL_API vtl_Status vtl_Image_conv_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYuv422Interleaved_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv422Interleaved_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// From RGB888 and the 8888 orders.
VTL_API vtl_Status vtl_Image_conv_toYuv422Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYuv422Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv422Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYuv422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYvu422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYvu422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv420Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYuv420Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv420Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYuv420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYuv420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toYvu420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_Image_conv_toYvu420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// From RGB888. The family of the last includes unpacked 10 and 12 bits, which its converter then refuses.
VTL_API vtl_Status vtl_Image_conv_toRgb161616(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toBayer8(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toBayer16(vtl_Image* dst, const vtl_Image* src);

/// Each from the other.
VTL_API vtl_Status vtl_Image_conv_toUint8(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_toUint16(vtl_Image* dst, const vtl_Image* src);
