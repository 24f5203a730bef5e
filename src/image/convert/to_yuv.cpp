#include "vantil/image/to_yuv.h"

#include "image/convert/route.h"

using namespace vtl;
using namespace vtl::families;

vtl_Status vtl_ImageRgb888_toYuv422Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Planar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv422Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv422Planar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv422Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYuv422Planar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Semiplanar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv422Semiplanar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYuv422Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu422Semiplanar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYvu422Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYvu422Semiplanar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYvu422Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYvu422Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv420Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv420Planar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv420Planar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv420Planar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv420Planar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYuv420Planar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv420Semiplanar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv420Semiplanar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYuv420Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu420Semiplanar, kRgb888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYvu420Semiplanar_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYvu420Semiplanar, kRgb888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYvu420Semiplanar_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYvu420Semiplanar_withRect(dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Interleaved, kRgbOrBgr888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv422Interleaved_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv422Interleaved, kRgbOrBgr888, dst, src, rect);
}

vtl_Status vtl_ImageRgb888_toYuv422Interleaved_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return vtl_ImageRgb888_toYuv422Interleaved_withRect(dst, src, rect);
}

vtl_Status vtl_ImageUint8888_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv422Interleaved, kUint8888, dst, src, rect);
}

vtl_Status vtl_ImageRgb565_toYuv422Interleaved(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  return convertAs(kYuv422Interleaved, kRgb565, dst, src, rect);
}

vtl_Status vtl_ImageUint8888_toYuv422Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Planar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv422Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYvu422Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu422Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv420Planar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv420Planar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYuv420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYuv420Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageUint8888_toYvu420Semiplanar(vtl_Image* dst, const vtl_Image* src) {
  return convertAs(kYvu420Semiplanar, kUint8888, dst, src);
}

vtl_Status vtl_ImageRgb888_toYuv444Interleaved(vtl_Image* dst, const vtl_Image* src) {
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
