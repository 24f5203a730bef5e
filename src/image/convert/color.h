// Conversions among the 8-bit RGB and YUV formats. They check nothing: the two images have one size.
#pragma once

#include "image/convert/color_matrix.h"
#include "vantil/image/image.h"

namespace vtl {

void convertRgbToRgb(const vtl_Image& dst, const vtl_Image& src);

/// The pixels that share a chroma sample all take it as it is.
void convertYuvToRgb(const vtl_Image& dst, const vtl_Image& src, const YuvToRgb& matrix);

/// An odd last column or row counts twice in its chroma sample.
void convertRgbToYuv(const vtl_Image& dst, const vtl_Image& src, const RgbToYuv& matrix);

}  // namespace vtl
