// What the operations ask of their images.
#pragma once

#include <cstring>

#include "image/plane.h"

namespace vtl {

/// From UINT8 or a semiplanar 4:2:0 format, into UINT8 or the same format.
constexpr bool isLumaPair(vtl_ImageFormat dst, vtl_ImageFormat src) {
  return (src == VTL_FORMAT_UINT8 || isSemiplanar420(src)) && (dst == VTL_FORMAT_UINT8 || dst == src);
}

/// Whether images with pixels hold them in their own formats: every plane there, with rows that lie apart. An image of
/// a format that lays out no bytes is left to the operation's check of formats, which refuses it.
template <class... Images>
bool holdTheirPixels(const Images&... images) {
  const auto holdsItsPixels = [](const vtl_Image& image) {
    return layoutOf(image.format).planes[0].bytesPerUnit == 0 ? havePlanes(image) : holds(image, image.format);
  };
  return (holdsItsPixels(images) && ...);
}

/// Whether `image`, read in the layout of `format`, has a pixel for each one of `extent`, and has the planes of its
/// own.
inline bool covers(const vtl_Image& image, vtl_ImageFormat format, const vtl_Image& extent) {
  return havePlanes(image) && holds(image, format, 0, 0, extent.width, extent.height);
}

/// Whether both images hold the pixels of `dst`, read in the layout of `format`, with rows apart, and have the planes
/// of their own.
inline bool canFilter(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  return covers(dst, format, dst) && covers(src, format, dst);
}

/// Whether a plane of `dst`, read in the layout of `dstFormat`, shares a byte with another plane of `src`, read in that
/// of `srcFormat`. A blur that reads each plane whole before it writes that plane takes any overlap of a plane with its
/// counterpart, but a plane that it writes first would change another one still to be read.
inline bool meetsAnotherPlane(const vtl_Image& dst, vtl_ImageFormat dstFormat, const vtl_Image& src,
                              vtl_ImageFormat srcFormat) {
  return shareBytes(dst, dstFormat, src, srcFormat, [](int i, int j) { return i != j; });
}

/// The same with both images read in the layout of `format`.
inline bool meetsAnotherPlane(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  return meetsAnotherPlane(dst, format, src, format);
}

/// Whether a filter that reads and writes plane 0 alone, in the layout of `format`, and may run in place, is given
/// images that share bytes in another way: plane 0 of `dst` may lie on that of `src` in place, and images of one format
/// may also have their other planes in place, but no other plane of either may share a byte with one of the other.
inline bool sharesOtherThanInPlace(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  if (writesOverItsSource(dst, src, format)) return true;
  if (dst.format == src.format) return writesOverItsSource(dst, src, dst.format);
  return shareBytes(dst, dst.format, src, src.format, [](int i, int j) { return i + j > 0; });
}

/// The format of plane 0 on its own.
inline vtl_ImageFormat firstPlaneFormat(const vtl_Image& image) {
  return hasLumaPlane(image.format) ? vtl_ImageFormat{VTL_FORMAT_UINT8} : image.format;
}

/// The first `width` x `height` elements of a plane, whatever the image's format says of its size.
template <class T>
Plane<T> planeOfSize(const vtl_Image& image, int width, int height, int index = 0) {
  return plane<T>(image, index).crop(0, 0, width, height);
}

/// The blurs and resamplers halve each subsampled side of an image for its chroma, rounding down. This makes the last
/// chroma column and row of an odd size repeat those before them; a chroma of the luma's height, as 4:2:2 has, keeps
/// its rows and has the last column of each completed. A side of 1 has no chroma written to repeat.
inline void completeOddChroma(const vtl_Image& image) {
  for (int index = 1; index < planeCount(image); ++index) {
    const auto chroma = plane<uint8_t>(image, index);
    const PlaneLayout& layout = layoutOf(image.format).planes[index];
    const int unit = layout.bytesPerUnit;
    if (image.width % 2 != 0 && image.width > 1) {
      for (int y = 0; y < image.height >> layout.log2Height; ++y) {
        uint8_t* last = chroma.row(y) + chroma.width - unit;
        std::memcpy(last, last - unit, unit);
      }
    }
    if (layout.log2Height != 0 && image.height % 2 != 0 && image.height > 1 && image.width > 1) {
      std::memcpy(chroma.row(chroma.height - 1), chroma.row(chroma.height - 2), chroma.width);
    }
  }
}

}  // namespace vtl
