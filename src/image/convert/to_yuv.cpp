/*
 * Gives each conversion from RGB to YUV a public name, and leaves the work to the route that
 * convertAs finds for the two families. The route also settles what a rectangle means and which
 * rounding the arithmetic uses.
 */
#include "vantil/image/to_yuv.h"

#include "image/convert/entries.h"
#include "image/convert/route.h"

using namespace vtl;
using namespace vtl::families;

VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYuv422Planar, convertAs, kYuv422Planar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYuv422Semiplanar, convertAs, kYuv422Semiplanar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYvu422Semiplanar, convertAs, kYvu422Semiplanar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYuv420Planar, convertAs, kYuv420Planar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYuv420Semiplanar, convertAs, kYuv420Semiplanar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYvu420Semiplanar, convertAs, kYvu420Semiplanar, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toYuv422Interleaved, convertAs, kYuv422Interleaved, kRgbOrBgr888)

vtl_Status vtl_ImageUint8888_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  // The rectangle's pixels go to the destination's top left corner. Of an odd width, columns 0 to
  // 4 say, three pairs are written, the last one with column 5 if the source has it.
  return convertAs(kYuv422Interleaved, kUint8888, dst, src, rect);
}

vtl_Status vtl_ImageRgb565_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  // Without a rectangle an odd width is cut to whole pairs. A source 641 wide gives 640 pixels,
  // then a copy of the last pair if the destination is at least 641 wide.
  return convertAs(kYuv422Interleaved, kRgb565, dst, src, rect);
}

vtl_Status vtl_ImageUint8888_toYuv422Planar(vtl_Image* dst, const vtl_Image* src) {
  // The destination's width and the source's height set the area, unlike in the 4:2:0 entries
  // below, which take the whole source.
  return convertAs(kYuv422Planar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu422Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv420Planar(vtl_Image* dst, const vtl_Image* src) {
  // Uses the truncating coefficients, while three-byte RGB to 4:2:0 uses the rounding ones, so the
  // same color can come out slightly different.
  return convertAs(kYuv420Planar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv420Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu420Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv444Interleaved(vtl_Image* dst, const vtl_Image* src) {
  // The byte order follows the source's own format, which must be one of the kRgbOrBgr888 family.
  // Neither this pair nor the other 4:4:4 ones below are offered by convertByFormat.
  return convertAs(kYuv444Interleaved, kRgbOrBgr888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv444Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv444Planar, kRgb888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv444Interleaved(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv444Interleaved, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv444Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv444Planar, kUint8888, dst, src);
}
