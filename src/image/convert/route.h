// The one table of conversions, behind both the named converters and the entries that choose among them.
#pragma once

#include "vantil/image/image.h"

namespace vtl {

/// The formats on one side of a conversion. A single format is taken on trust; of several, the image must have one.
struct Family {
  uint8_t first;
  uint8_t last = first;

  constexpr bool has(vtl_ImageFormat format) const { return format >= first && format <= last; }
  constexpr bool operator==(const Family&) const = default;
};

namespace families {

constexpr Family kRgb565 = {VTL_FORMAT_RGB565};
constexpr Family kRgb888 = {VTL_FORMAT_RGB888};
constexpr Family kRgbOrBgr888 = {VTL_FORMAT_RGB888, VTL_FORMAT_BGR888};
constexpr Family kUint8888 = {VTL_FORMAT_BGRA8888, VTL_FORMAT_ARGB8888};
constexpr Family kYuv422Interleaved = {VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_YUV422_UVYY};
constexpr Family kYuv422Planar = {VTL_FORMAT_YUV422_PLANAR};
constexpr Family kYuv422Semiplanar = {VTL_FORMAT_YUV422_SEMIPLANAR};
constexpr Family kYvu422Semiplanar = {VTL_FORMAT_YVU422_SEMIPLANAR};
constexpr Family kYuv420Planar = {VTL_FORMAT_YUV420_PLANAR};
constexpr Family kYuv420Semiplanar = {VTL_FORMAT_YUV420_SEMIPLANAR};
constexpr Family kYvu420Semiplanar = {VTL_FORMAT_YVU420_SEMIPLANAR};
constexpr Family kYuv444Interleaved = {VTL_FORMAT_YUV444_YUV, VTL_FORMAT_YUV444_VUY};
constexpr Family kYuv444Planar = {VTL_FORMAT_YUV444_PLANAR};
constexpr Family kRgb161616 = {VTL_FORMAT_RGB161616};
constexpr Family kUint8 = {VTL_FORMAT_UINT8};
constexpr Family kUint16 = {VTL_FORMAT_UINT16};

}  // namespace families

/// Runs the converter between two families, which must be in the table.
vtl_Status convertAs(Family to, Family from, vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect = nullptr);

/// Runs the converter that is offered for the images' formats; does nothing if these are the same.
vtl_Status convertByFormat(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

}  // namespace vtl
