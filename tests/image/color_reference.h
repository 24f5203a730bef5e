// Conversions one pixel at a time, with every layout worked out from the format's name.
#pragma once

#include "support/naive_arithmetic.h"
#include "support/test_image.h"

namespace vtl::test {

using Triple = std::array<int, 3>;

inline bool isNamed(const vtl_Image& image, std::string_view part) {
  return formatInfo(image.format).name.find(part) != std::string_view::npos;
}

/// The byte that holds a component ('R', 'Y', ...) of a pixel.
inline uint8_t& byteOf(const TestImage& image, int x, int y, char component) {
  const std::string_view name = formatInfo(image.format).name;
  const int chromaY = isNamed(image, "420") ? y / 2 : y;
  // Names that end in 8888 also end in 888, and SEMIPLANAR ends in PLANAR, so the order of these
  // tests matters. A letter's place in the name gives its byte or plane: in YVU420_SEMIPLANAR, V
  // stands at 1, so it is byte 0 of its pair.
  if (name.ends_with("8888")) return image.at(4 * x + name.find(component), y);
  if (name.ends_with("888")) return image.at(3 * x + name.find(component), y);
  if (name.ends_with("PLANAR") && component == 'Y') return image.at(x, y);
  if (name.ends_with("SEMIPLANAR")) return image.at(x / 2 * 2 + name.find(component) - 1, chromaY, 1);
  if (name.ends_with("PLANAR")) return image.at(isNamed(image, "444") ? x : x / 2, chromaY, name.find(component));
  const std::string_view order = name.substr(7);
  if (isNamed(image, "444")) return image.at(3 * x + order.find(component), y);
  // Two pixels share four bytes. For VYUY, pixel 3 starts from byte 4 and takes the last Y, at 3,
  // so byte 7. U and V occur once, so both searches agree on them.
  return image.at(x / 2 * 4 + (x % 2 ? order.rfind(component) : order.find(component)), y);
}

inline Triple componentsAt(const TestImage& image, int x, int y) {
  if (image.format == VTL_FORMAT_RGB565) {
    const int word = image.at<uint16_t>(x, y);
    // The low bits stay zero, so white, 65535, reads as 248, 252, 248.
    return {word / 2048 * 8, word / 32 % 64 * 4, word % 32 * 8};
  }
  const char* names = vtl_Image_isYuv(image.format) ? "YUV" : "RGB";
  return {byteOf(image, x, y, names[0]), byteOf(image, x, y, names[1]), byteOf(image, x, y, names[2])};
}

inline Triple rgbAt(const TestImage& image, int x, int y) {
  const Triple stored = componentsAt(image, x, y);
  if (!vtl_Image_isYuv(image.format)) return stored;
  const int luma = stored[0], u = stored[1] - 128, v = stored[2] - 128;
  if (isNamed(image, "420")) {
    // The sums may leave 0..255: luma 255 with v at 127 gives a red of 255 + 178 = 433, which
    // putRgb hands to toByte.
    return {luma + ((v * 179 + 64) >> 7), luma + ((-v * 91 - u * 44 + 64) >> 7), luma + ((u * 227 + 64) >> 7)};
  }
  return {luma + (v * 45941 >> 15), luma - ((v * 23396 + u * 11272) >> 15), luma + (u * 58065 >> 15)};
}

inline void putRgb(const TestImage& image, int x, int y, Triple rgb) {
  if (image.format == VTL_FORMAT_RGB565) {
    // There is no toByte here, so values outside 0..255 would spill into the neighbouring fields.
    image.at<uint16_t>(x, y) = static_cast<uint16_t>(rgb[0] / 8 * 2048 + rgb[1] / 4 * 32 + rgb[2] / 8);
    return;
  }
  for (int c = 0; c < 3; ++c) byteOf(image, x, y, "RGB"[c]) = toByte(rgb[c]);
  if (isNamed(image, "8888")) byteOf(image, x, y, 'A') = 255;
}

/// Y, U and V of the pixel at (x, y), for a cell of `columns` x `rows` pixels from there.
inline Triple yuvAt(const TestImage& src, int x, int y, int columns, int rows, bool rounding) {
  const auto dot = [](Triple a, Triple b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Without rounding, chroma averages the first row alone; the shift by 14 + count divides by 2^15
  // for one column and by 2^16 for two, so columns must be 1 or 2.
  const int count = rounding ? columns * rows : columns;
  Triple cell = {};
  for (int i = 0; i < 3 * count; ++i) cell[i % 3] += componentsAt(src, x + i / 3 % columns, y + i / 3 / columns)[i % 3];
  if (!rounding) {
    return {dot(componentsAt(src, x, y), {9798, 19235, 3735}) >> 15,
            128 + (dot(cell, {-5538, -10846, 16384}) >> (14 + count)),
            128 + (dot(cell, {16384, -13730, -2654}) >> (14 + count))};
  }
  for (int& sum : cell) sum = (sum + count / 2) / count;
  return {(dot(componentsAt(src, x, y), {77, 150, 29}) + 128) >> 8, 128 + ((dot(cell, {-43, -85, 128}) + 128) >> 8),
          128 + ((dot(cell, {128, -107, -21}) + 128) >> 8)};
}

/// Converts `area` of `src` to the same place in `dst`, or to its top left corner.
inline void convertNaively(const TestImage& dst, const TestImage& src, vtl_Rect area, bool toOrigin = false) {
  const int cellWidth = isNamed(dst, "444") ? 1 : 2, cellHeight = isNamed(dst, "420") ? 2 : 1;
  const bool rounding = cellHeight == 2 && src.format == VTL_FORMAT_RGB888;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const int toX = toOrigin ? x - area.left : x, toY = toOrigin ? y - area.top : y;
      if (!vtl_Image_isYuv(dst.format)) {
        putRgb(dst, toX, toY, rgbAt(src, x, y));
        continue;
      }
      const Triple yuv =
          yuvAt(src, x, y, std::min(cellWidth, area.right - x), std::min(cellHeight, area.bottom - y), rounding);
      byteOf(dst, toX, toY, 'Y') = toByte(yuv[0]);
      // Chroma is written once a cell, from its first pixel, and the cell is counted in the
      // destination, so with toOrigin it starts at the area's own corner.
      if (toX % cellWidth != 0 || toY % cellHeight != 0) continue;
      // Fills the second Y of the pair in case the area ends here; if it goes on, the next pixel
      // overwrites it.
      if (vtl_Image_isYuv422Interleaved(dst.format)) byteOf(dst, toX + 1, toY, 'Y') = toByte(yuv[0]);
      byteOf(dst, toX, toY, 'U') = toByte(yuv[1]);
      byteOf(dst, toX, toY, 'V') = toByte(yuv[2]);
    }
  }
}

}  // namespace vtl::test
