// The converters into RGB, and those between 8 and 16 bits, by name. convert.h has the rules that they share.
//
// From 4:2:0 they round, with 7-bit weights; from other YUV they truncate. Alpha is written as opaque. Between depths,
// low bits are dropped or filled with zeros.
#pragma once

#include "vantil/image/image.h"

/// The rectangle, in its place.
VTL_API vtl_Status vtl_ImageRgb888_toRgb565(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toRgb565_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toRgb565_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toUint8888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toUint8888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv420Planar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv420Planar_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv420Planar_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toUint8888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYvu420Semiplanar_toUint8888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The same, but without a rectangle the destination's size.
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toUint8888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_toUint8888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The rectangle as it is, to the destination's top left corner. FAILURE if both lack columns, or both rows.
VTL_API vtl_Status vtl_ImageYuv444Interleaved_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv444Interleaved_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageYuv444Interleaved_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The whole source.
VTL_API vtl_Status vtl_ImageYuv420Planar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv422Interleaved_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv422Interleaved_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYvu422Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYvu422Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv444Planar_toRgb888(vtl_Image* dst, const vtl_Image* src);

/// The source's rows at the destination's width.
VTL_API vtl_Status vtl_ImageYuv422Planar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv422Planar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv422Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageYuv422Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb565_toUint8888(vtl_Image* dst, const vtl_Image* src);

/// The destination's size.
VTL_API vtl_Status vtl_ImageUint8888_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toRgb565(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb565_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb161616_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toRgb161616(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint16_toUint8(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8_toUint16(vtl_Image* dst, const vtl_Image* src);
