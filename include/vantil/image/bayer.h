// Between Bayer mosaics and RGB888, on the calling thread. A mosaic of the wrong family is BAD_ARGUMENT, before
// anything is written, as is one of words whose rows do not start on a whole word, an image with pixels but a null
// plane, and one whose rows overlap, as a pitch shorter than a row makes them. Where a destination becomes an owned
// image, a failure to allocate it is returned.
#pragma once

#include "vantil/image/image.h"

/// How raw values become colours. Everything is in Q15, and for R, G and B in this order.
typedef struct vtl_ImageBayer16ConvParam {
  int32_t blackLevel[3];  ///< its whole part is subtracted from a raw value
  int32_t gain[3];
  int32_t reserved[3];
  int32_t colorMatrix[9];  ///< row by row
} vtl_ImageBayer16ConvParam;

/// No black level, gains of 1 and the identity matrix.
VTL_API vtl_Status vtl_ImageBayer16ConvParam_init(vtl_ImageBayer16ConvParam* param);

/// Bilinear demosaicing with mirrored edges. A `dst` of the source's size must be RGB888 and share no byte with it,
/// and is written as it stands; any other becomes an owned image, unless it owns a block that holds a byte of the
/// source, which is BAD_ARGUMENT with `dst` as it was.
VTL_API vtl_Status vtl_ImageBayer8_toRgb888(vtl_Image* dst, const vtl_Image* src);

/// The same for unpacked 10, 12 and 16 bits, with greens smoothed by their diagonal neighbours. `dst` always becomes
/// an owned image, and its heap lends 12 bytes for each raw value; a `dst` that is the source, or owns a block that
/// holds a byte of it, is BAD_ARGUMENT. Values beyond the depth count as the highest.
/// `param` may be null for the defaults.
VTL_API vtl_Status vtl_ImageBayer16_toRgb888(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageBayer16_toRgb888WithParam(vtl_Image* dst, const vtl_Image* src,
                                                      const vtl_ImageBayer16ConvParam* param);

/// `dst` keeps its BAYER8 or BAYER16 format and becomes an owned image of the source's whole 2 x 2 cells; one that is
/// the source, or owns a block that holds a byte of it, is BAD_ARGUMENT. These two take RGB888 or BGR888, else
/// UNSUPPORTED, and leave values from 0 to 255.
VTL_API vtl_Status vtl_ImageRgb888_toBayer8(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageRgb888_toBayer16(vtl_Image* dst, const vtl_Image* src);

/// These two take a pixel's three bytes as R, G and B whatever they are. The second scales them by 256.
VTL_API vtl_Status vtl_ImageYuv444Interleaved_toBayer8(vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_Image_conv_Rgb888ToBayer16(vtl_Image* dst, const vtl_Image* src);

/// The same four with any pattern: a cell's upper samples are bytes `a` and `b`, from 0 to 5, of its two upper pixels,
/// and its lower samples bytes `c` and `d` of the lower two. Unfit arguments write nothing, and if memory runs out
/// `dst` is left empty.
VTL_API void vtl_ImageRgb888_toBayer8_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c,
                                             int32_t d);
VTL_API void vtl_ImageRgb888_toBayer16_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c,
                                              int32_t d);
VTL_API void vtl_ImageYuv444Interleaved_toBayer8_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b,
                                                        int32_t c, int32_t d);
VTL_API void vtl_Image_conv_Rgb888ToBayer16_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b,
                                                   int32_t c, int32_t d);
