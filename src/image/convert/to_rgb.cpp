/*
 * Gives each conversion to RGB, and the changes between 8 and 16 bits, a public name. An entry
 * only names its two families; convertAs finds their row in kRoutes, which decides the area and
 * does the checks before any pixel is written. Entries that look alike can therefore differ in
 * whether the source or the destination sets the size.
 */
#include "vantil/image/to_rgb.h"

#include "image/convert/entries.h"
#include "image/convert/route.h"

using namespace vtl;
using namespace vtl::families;

// The routes of these pairs cut a rectangle to whole chroma samples and write the result back to
// it, except the last: interleaved 4:4:4 goes to the destination's top left corner and leaves the
// rectangle as it was.
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toRgb565, convertAs, kRgb565, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageRgb888_toUint8888, convertAs, kUint8888, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_ImageYuv420Planar_toRgb888, convertAs, kRgb888, kYuv420Planar)
VTL_CONVERTER_WITH_RECT(vtl_ImageYuv420Semiplanar_toRgb888, convertAs, kRgb888, kYuv420Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_ImageYvu420Semiplanar_toRgb888, convertAs, kRgb888, kYvu420Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_ImageYvu420Semiplanar_toUint8888, convertAs, kUint8888, kYvu420Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_ImageYuv420Semiplanar_toUint8888, convertAs, kUint8888, kYuv420Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_ImageYuv444Interleaved_toRgb888, convertAs, kRgb888, kYuv444Interleaved)

vtl_Status vtl_ImageYuv420Planar_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  // The whole source is converted, so a destination smaller than the source is refused.
  return convertAs(kUint8888, kYuv420Planar, dst, src);
}

vtl_Status vtl_ImageYuv422Interleaved_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kRgb888, kYuv422Interleaved, dst, src);
}

vtl_Status vtl_ImageYuv422Interleaved_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8888, kYuv422Interleaved, dst, src);
}

vtl_Status vtl_ImageYvu422Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kRgb888, kYvu422Semiplanar, dst, src);
}

vtl_Status vtl_ImageYvu422Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8888, kYvu422Semiplanar, dst, src);
}

vtl_Status vtl_ImageYuv444Planar_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  // convertByFormat does not offer this pair, so it has to be called by name.
  return convertAs(kRgb888, kYuv444Planar, dst, src);
}

vtl_Status vtl_ImageYuv422Planar_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  // Takes the destination's width but the source's height: from 640 x 480 to a destination 320
  // wide, the left 320 columns of all 480 rows are converted, and the destination must have those
  // rows.
  return convertAs(kRgb888, kYuv422Planar, dst, src);
}

vtl_Status vtl_ImageYuv422Planar_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8888, kYuv422Planar, dst, src);
}

vtl_Status vtl_ImageYuv422Semiplanar_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kRgb888, kYuv422Semiplanar, dst, src);
}

vtl_Status vtl_ImageYuv422Semiplanar_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8888, kYuv422Semiplanar, dst, src);
}

vtl_Status vtl_ImageRgb565_toUint8888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8888, kRgb565, dst, src);
}

vtl_Status vtl_ImageUint8888_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  // The destination sets the size here. A larger source gives its top left part, a smaller one is
  // refused.
  return convertAs(kRgb888, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toRgb565(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kRgb565, kUint8888, dst, src);
}

vtl_Status vtl_ImageRgb565_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kRgb888, kRgb565, dst, src);
}

vtl_Status vtl_ImageRgb161616_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  // Keeps the upper byte of each sample without rounding: 0x12FF becomes 0x12.
  return convertAs(kRgb888, kRgb161616, dst, src);
}

vtl_Status vtl_ImageRgb888_toRgb161616(vtl_Image* dst, const vtl_Image* src) {
  // The byte becomes the upper half and the lower half is zero, so 0x12 becomes 0x1200 and 255
  // becomes 0xFF00, not 0xFFFF.
  return convertAs(kRgb161616, kRgb888, dst, src);
}

vtl_Status vtl_ImageUint16_toUint8(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint8, kUint16, dst, src);
}

vtl_Status vtl_ImageUint8_toUint16(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kUint16, kUint8, dst, src);
}
