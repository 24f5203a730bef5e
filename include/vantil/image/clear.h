// Fills: every pixel of an image gets the same components, and padding is left alone.
//
// Each fill writes the planes of its own format, at the image's size, and takes an image of any format whose planes
// hold every byte that it writes: the UINT8 fill any format with a plane 0 of at least a byte a pixel, the luma of
// YUV and 8-bit Bayer among them, and each planar or semiplanar YUV fill a format with such planes and chroma at least
// as wide and as high as its own. For an image with pixels they return BAD_ARGUMENT, with nothing written, for a
// format whose planes do not hold what the fill writes (UINT8 for the UINT16 fill, I420 for the 4:2:2 planar one), a
// null plane of those that the function fills, or a pitch of such a plane that does not hold a row, downward or
// upward, unless it has only one; for a null image too. One without pixels is left alone with OK.
#pragma once

#include "vantil/image/image.h"

/// One sample a pixel. The first serves any format whose plane 0 has one byte a pixel.
VTL_API vtl_Status vtl_ImageUint8_clear(vtl_Image* img, uint8_t value);
VTL_API vtl_Status vtl_ImageUint16_clear(vtl_Image* img, uint16_t value);
VTL_API vtl_Status vtl_ImageInt16_clear(vtl_Image* img, int16_t value);
VTL_API vtl_Status vtl_ImageInt32_clear(vtl_Image* img, int32_t value);
VTL_API vtl_Status vtl_ImageFloat_clear(vtl_Image* img, float value);
VTL_API vtl_Status vtl_ImageRgb565_clear(vtl_Image* img, uint16_t value);
VTL_API vtl_Status vtl_ImageBayerUnpacked_clear(vtl_Image* img, uint16_t value);

/// Components in memory order; for interleaved 4:2:2, those of a pair of pixels.
VTL_API vtl_Status vtl_ImageUint88_clear(vtl_Image* img, uint8_t a, uint8_t b);
VTL_API vtl_Status vtl_ImageRgb161616_clear(vtl_Image* img, uint16_t a, uint16_t b, uint16_t c);
VTL_API vtl_Status vtl_ImageYuv444Interleaved_clear_sub(vtl_Image* img, uint8_t a, uint8_t b, uint8_t c);
VTL_API vtl_Status vtl_ImageYuv422Interleaved_clear_sub(vtl_Image* img, uint8_t a, uint8_t b, uint8_t c, uint8_t d);

/// Components by name, each stored where the image's format keeps it.
VTL_API vtl_Status vtl_ImageRgb888_clear(vtl_Image* img, uint8_t r, uint8_t g, uint8_t b);
VTL_API vtl_Status vtl_ImageUint8888_clear(vtl_Image* img, uint8_t b, uint8_t g, uint8_t r, uint8_t a);

/// Luma and chroma planes. For a YVU semiplanar image, swap `u` and `v`.
VTL_API vtl_Status vtl_ImageYuv420Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v);
VTL_API vtl_Status vtl_ImageYuv420Semiplanar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v);
VTL_API vtl_Status vtl_ImageYuv422Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v);
VTL_API vtl_Status vtl_ImageYuv422Semiplanar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v);
VTL_API vtl_Status vtl_ImageYuv444Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v);
