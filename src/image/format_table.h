// One row for each pixel format. Sizes, views, fills and converters all derive from it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vantil/image/format.h"

namespace vtl {

/// A plane is made of units: `bytesPerUnit` bytes for 2^log2Width x 2^log2Height pixels. Its samples are read as
/// words of `bytesPerSample` bytes, so each of its rows must start on one.
struct PlaneLayout {
  uint8_t bytesPerUnit = 0;  // 0 for a plane that the format lacks
  uint8_t log2Width = 0;
  uint8_t log2Height = 0;
  uint8_t bytesPerSample = 1;

  /// The bytes of a row, and the rows, that carry the pixels of an image of this size.
  constexpr int64_t rowBytes(int64_t width) const {
    return bytesPerUnit * ((width + (1 << log2Width) - 1) >> log2Width);
  }
  constexpr int64_t rows(int64_t height) const {
    return bytesPerUnit ? (height + (1 << log2Height) - 1) >> log2Height : 0;
  }

  /// Whether rows that start at `first` and lie `pitch` bytes apart each start on a whole sample.
  bool startsRowsOnSamples(const void* first, int64_t pitch) const {
    return reinterpret_cast<uintptr_t>(first) % bytesPerSample == 0 && pitch % bytesPerSample == 0;
  }
};

struct FormatLayout {
  std::array<PlaneLayout, 3> planes = {};

  constexpr int planeCount() const { return planes[2].bytesPerUnit ? 3 : planes[1].bytesPerUnit ? 2 : 1; }

  /// The smallest block of pixels that is whole in every plane.
  constexpr int alignX() const { return 1 << (planes[0].log2Width | planes[1].log2Width); }
  constexpr int alignY() const { return 1 << planes[1].log2Height; }

  /// The pitch and rows of a plane of a tightly packed image, whose sides are rounded up to such blocks.
  constexpr int64_t tightPitch(int plane, int64_t width) const {
    return planes[plane].rowBytes((width + alignX() - 1) & -alignX());
  }
  constexpr int64_t tightRows(int plane, int64_t height) const {
    return planes[plane].rows((height + alignY() - 1) & -alignY());
  }
};

struct FormatInfo {
  std::string_view name;
  FormatLayout layout;
  std::string_view order = {};  // the components of a pixel, a pixel pair, a chroma pair or a Bayer cell, in memory

  /// Where a component ('R', 'Y', 'U', ...) first and last stands in `order`; -1 if it does not.
  constexpr int indexOf(char component) const { return static_cast<int>(order.find(component)); }
  constexpr int lastIndexOf(char component) const { return static_cast<int>(order.rfind(component)); }
};

namespace layouts {

constexpr FormatLayout packed(uint8_t bytesPerPixel, uint8_t bytesPerSample = 1) {
  return {{{{bytesPerPixel, 0, 0, bytesPerSample}}}};
}
constexpr FormatLayout planar(uint8_t log2Width, uint8_t log2Height) {
  return {{{{1}, {1, log2Width, log2Height}, {1, log2Width, log2Height}}}};
}
constexpr FormatLayout semiplanar(uint8_t log2Height) { return {{{{1}, {2, 1, log2Height}}}}; }
constexpr FormatLayout kInterleaved422 = {{{{4, 1}}}};
constexpr FormatLayout kPacked10 = {{{{5, 2}}}};

inline constexpr FormatInfo kFormats[VTL_FORMAT_COUNT] = {
    {"NONE", FormatLayout{}},
    {"RGB565", packed(2, 2)},
    {"RGB888", packed(3), "RGB"},
    {"BGR888", packed(3), "BGR"},
    {"BGRA8888", packed(4), "BGRA"},
    {"BRGA8888", packed(4), "BRGA"},
    {"GBRA8888", packed(4), "GBRA"},
    {"GRBA8888", packed(4), "GRBA"},
    {"RBGA8888", packed(4), "RBGA"},
    {"RGBA8888", packed(4), "RGBA"},
    {"ABGR8888", packed(4), "ABGR"},
    {"ABRG8888", packed(4), "ABRG"},
    {"AGBR8888", packed(4), "AGBR"},
    {"AGRB8888", packed(4), "AGRB"},
    {"ARBG8888", packed(4), "ARBG"},
    {"ARGB8888", packed(4), "ARGB"},
    {"YUV422_YUYV", kInterleaved422, "YUYV"},
    {"YUV422_YVYU", kInterleaved422, "YVYU"},
    {"YUV422_YYUV", kInterleaved422, "YYUV"},
    {"YUV422_YYVU", kInterleaved422, "YYVU"},
    {"YUV422_VYUY", kInterleaved422, "VYUY"},
    {"YUV422_UYVY", kInterleaved422, "UYVY"},
    {"YUV422_VUYY", kInterleaved422, "VUYY"},
    {"YUV422_UVYY", kInterleaved422, "UVYY"},
    {"YUV422_PLANAR", planar(1, 0)},
    {"YUV422_SEMIPLANAR", semiplanar(0), "UV"},
    {"YUV420_PLANAR", planar(1, 1)},
    {"YUV420_SEMIPLANAR", semiplanar(1), "UV"},
    {"YVU422_SEMIPLANAR", semiplanar(0), "VU"},
    {"YVU420_SEMIPLANAR", semiplanar(1), "VU"},
    {"YUV444_YUV", packed(3), "YUV"},
    {"YUV444_YVU", packed(3), "YVU"},
    {"YUV444_UYV", packed(3), "UYV"},
    {"YUV444_VYU", packed(3), "VYU"},
    {"YUV444_UVY", packed(3), "UVY"},
    {"YUV444_VUY", packed(3), "VUY"},
    {"YUV444_PLANAR", planar(0, 0)},
    {"BAYER8_RGGB", packed(1), "RGGB"},
    {"BAYER8_GRBG", packed(1), "GRBG"},
    {"BAYER8_GBRG", packed(1), "GBRG"},
    {"BAYER8_BGGR", packed(1), "BGGR"},
    {"BAYER10_UNPACKED_RGGB", packed(2, 2), "RGGB"},
    {"BAYER10_UNPACKED_GRBG", packed(2, 2), "GRBG"},
    {"BAYER10_UNPACKED_GBRG", packed(2, 2), "GBRG"},
    {"BAYER10_UNPACKED_BGGR", packed(2, 2), "BGGR"},
    {"BAYER10_M8L2PACKED_RGGB", kPacked10, "RGGB"},
    {"BAYER10_M8L2PACKED_GRBG", kPacked10, "GRBG"},
    {"BAYER10_M8L2PACKED_GBRG", kPacked10, "GBRG"},
    {"BAYER10_M8L2PACKED_BGGR", kPacked10, "BGGR"},
    {"BAYER12_UNPACKED_RGGB", packed(2, 2), "RGGB"},
    {"BAYER12_UNPACKED_GRBG", packed(2, 2), "GRBG"},
    {"BAYER12_UNPACKED_GBRG", packed(2, 2), "GBRG"},
    {"BAYER12_UNPACKED_BGGR", packed(2, 2), "BGGR"},
    {"BAYER16_RGGB", packed(2, 2), "RGGB"},
    {"BAYER16_GRBG", packed(2, 2), "GRBG"},
    {"BAYER16_GBRG", packed(2, 2), "GBRG"},
    {"BAYER16_BGGR", packed(2, 2), "BGGR"},
    {"UINT8", packed(1)},
    {"INT32", packed(4, 4)},
    {"HSV", packed(3)},
    {"LAB", packed(12, 4)},
    {"UINT16", packed(2, 2)},
    {"RGB161616", packed(6, 2)},
    {"FLOAT", packed(4, 4)},
    {"UINT88", packed(2)},
    {"INT16", packed(2, 2)},
};

}  // namespace layouts

constexpr bool isKnownFormat(vtl_ImageFormat format) { return format < VTL_FORMAT_COUNT; }

/// The row of a format; that of NONE for an unknown one.
constexpr const FormatInfo& formatInfo(vtl_ImageFormat format) {
  return layouts::kFormats[isKnownFormat(format) ? format : 0];
}

constexpr const FormatLayout& layoutOf(vtl_ImageFormat format) { return formatInfo(format).layout; }

/// Whether plane 0 is nothing but 8-bit luma: the planar and semiplanar formats, and UINT8.
constexpr bool hasLumaPlane(vtl_ImageFormat format) {
  return format == VTL_FORMAT_UINT8 || layoutOf(format).planeCount() > 1;
}

constexpr bool isSemiplanar(vtl_ImageFormat format) { return layoutOf(format).planeCount() == 2; }

/// The two formats of a burst's frames.
constexpr bool isSemiplanar420(vtl_ImageFormat format) {
  return format == VTL_FORMAT_YUV420_SEMIPLANAR || format == VTL_FORMAT_YVU420_SEMIPLANAR;
}

/// The key on which an operation from one image to another switches. Unknown formats count as NONE.
constexpr uint32_t formatPair(vtl_ImageFormat dst, vtl_ImageFormat src) {
  return (isKnownFormat(dst) ? dst << 8 : 0) | (isKnownFormat(src) ? src : 0);
}

}  // namespace vtl
