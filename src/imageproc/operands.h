// What the operations ask of their images.
#pragma once

#include <cstring>

#include "image/plane.h"

namespace vtl {

/// From UINT8 or a semiplanar 4:2:0 format, into UINT8 or the same format.
constexpr bool isLumaPair(vtl_ImageFormat dst, vtl_ImageFormat src) {
  return (src == VTL_FORMAT_UINT8 || isSemiplanar420(src)) && (dst == VTL_FORMAT_UINT8 || dst == src);
}

/// Whether `image`, read in the layout of `format`, has a pixel for each one of `extent`.
inline bool covers(const vtl_Image& image, vtl_ImageFormat format, const vtl_Image& extent) {
  return canAccess(image, format, 0, 0, extent.width, extent.height);
}

/// Whether all of the image is there when it is read in the layout of `format`.
inline bool isReadableAs(const vtl_Image& image, vtl_ImageFormat format) { return covers(image, format, image); }

/// Whether both images have the pixels of `dst`, read in the layout of `format`.
inline bool canFilter(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  return isReadableAs(dst, format) && covers(src, format, dst);
}

/// Whether a plane of `dst` shares a byte with another plane of `src`, both read in the layout of `format`. A blur that
/// reads each plane whole before it writes that plane takes any overlap of a plane with its counterpart, but a plane
/// that it writes first would change another one still to be read.
inline bool meetsAnotherPlane(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  const int count = layoutOf(format).planeCount();
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      if (i != j && shareBytes(plane<const uint8_t>(withFormat(dst, format), i),
                               plane<const uint8_t>(withFormat(src, format), j)))
        return true;
    }
  }
  return false;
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

/// The blurs and resamplers halve each side of a 4:2:0 image for its chroma, rounding down. This makes the last chroma
/// column and row of an odd size repeat those before them.
inline void completeOddChroma(const vtl_Image& image) {
  for (int index = 1; index < planeCount(image); ++index) {
    const auto chroma = plane<uint8_t>(image, index);
    const int unit = layoutOf(image.format).planes[index].bytesPerUnit;
    if (image.width % 2 != 0 && image.width > 1) {
      for (int y = 0; y < image.height / 2; ++y) {
        uint8_t* last = chroma.row(y) + chroma.width - unit;
        std::memcpy(last, last - unit, unit);
      }
    }
    if (image.height % 2 != 0 && image.height > 1) {
      std::memcpy(chroma.row(chroma.height - 1), chroma.row(chroma.height - 2), chroma.width);
    }
  }
}

}  // namespace vtl
