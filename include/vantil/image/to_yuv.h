// The converters from RGB into YUV, by name. convert.h has the rules that they share.
//
// They truncate, and take chroma from the mean of a pair of pixels, unless they say otherwise.
#pragma once

#include "vantil/image/image.h"

/// The rectangle, in its place.
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYvu422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYvu422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The rectangle, in its place. These round, with 8-bit weights, and take chroma from the mean of 2 x 2 pixels.
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYvu420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYvu420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The rectangle as it is, to the destination's top left corner. An odd last pixel pairs with the next one of the
/// source, or with itself. The first three also take BGR888.
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Interleaved_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageRgb888_toYuv422Interleaved_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);
VTL_API vtl_Status vtl_ImageUint8888_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The same, but a null rectangle has only the whole pairs, none for a source 1 pixel wide. If the source's width is
/// odd, each row ends with a copy of its last pair, as far as the widths of both images allow.
VTL_API vtl_Status vtl_ImageRgb565_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

/// The source's rows at the destination's width.
VTL_API vtl_Status vtl_ImageUint8888_toYuv422Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src);

/// The whole source. Chroma comes from the even rows alone.
VTL_API vtl_Status vtl_ImageUint8888_toYuv420Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src);

/// The whole source. The first also takes BGR888.
VTL_API vtl_Status vtl_ImageRgb888_toYuv444Interleaved(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toYuv444Planar(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYuv444Interleaved(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageUint8888_toYuv444Planar(vtl_Image* dst, const vtl_Image* src);
