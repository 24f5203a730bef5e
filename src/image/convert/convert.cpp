#include "vantil/image/convert.h"

#include "image/convert/route.h"

namespace vtl {
namespace {

vtl_Status convertInto(FormatSet family, vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect = nullptr) {
  return family.has(dst->format) ? convertByFormat(dst, src, rect) : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace
}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

vtl_Status vtl_Image_conv_toRgb565(vtl_Image* dst, const vtl_Image* src) { return convertInto(kRgb565, dst, src); }

vtl_Status vtl_Image_conv_toRgb565_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kRgb565, dst, src, rect);
}

vtl_Status vtl_Image_conv_toRgb565_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toRgb565_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toRgb888(vtl_Image* dst, const vtl_Image* src) { return convertInto(kRgb888, dst, src); }

vtl_Status vtl_Image_conv_toRgb888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kRgb888, dst, src, rect);
}

vtl_Status vtl_Image_conv_toRgb888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toRgb888_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toUint8888(vtl_Image* dst, const vtl_Image* src) { return convertInto(kUint8888, dst, src); }

vtl_Status vtl_Image_conv_toUint8888_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kUint8888, dst, src, rect);
}

vtl_Status vtl_Image_conv_toUint8888_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toUint8888_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYuv422Interleaved, dst, src);
}

vtl_Status vtl_Image_conv_toYuv422Interleaved_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYuv422Interleaved, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Interleaved_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYuv422Interleaved_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYuv422Planar, dst, src);
}

vtl_Status vtl_Image_conv_toYuv422Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYuv422Planar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYuv422Planar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYuv422Semiplanar, dst, src);
}

vtl_Status vtl_Image_conv_toYuv422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYuv422Semiplanar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYuv422Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYvu422Semiplanar, dst, src);
}

vtl_Status vtl_Image_conv_toYvu422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYvu422Semiplanar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYvu422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYvu422Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv420Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYuv420Planar, dst, src);
}

vtl_Status vtl_Image_conv_toYuv420Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYuv420Planar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv420Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYuv420Planar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYuv420Semiplanar, dst, src);
}

vtl_Status vtl_Image_conv_toYuv420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYuv420Semiplanar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYuv420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYuv420Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kYvu420Semiplanar, dst, src);
}

vtl_Status vtl_Image_conv_toYvu420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertInto(kYvu420Semiplanar, dst, src, rect);
}

vtl_Status vtl_Image_conv_toYvu420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_Image_conv_toYvu420Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_Image_conv_toRgb161616(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kRgb161616, dst, src);
}

vtl_Status vtl_Image_conv_toBayer8(vtl_Image* dst, const vtl_Image* src) { return convertInto(kBayer8, dst, src); }

vtl_Status vtl_Image_conv_toBayer16(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kBayerUnpacked, dst, src);
}

vtl_Status vtl_Image_conv_toUint8(vtl_Image* dst, const vtl_Image* src) { return convertInto(kUint8, dst, src); }

vtl_Status vtl_Image_conv_toUint16(vtl_Image* dst, const vtl_Image* src) { return convertInto(kUint16, dst, src); }
