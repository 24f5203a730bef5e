// Fills: every pixel of an image gets the same components, and padding is left alone.
//
// These take the image to be of the function's family. They return OK, or BAD_ARGUMENT, with nothing written, for a
// null image and for one with pixels but a null plane of those that the function fills.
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
