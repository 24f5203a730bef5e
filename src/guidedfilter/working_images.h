// Keeping the images that the filter and its coefficient stage have as members.
#pragma once

#include <cstdint>

#include "image/plane.h"
#include "vantil/image/view.h"

namespace vtl::guided {

/// The bytes of a one-plane image, limited so that a few of them can be added and still show an overflow.
inline uint64_t imageBytes(int width, int height, vtl_ImageFormat format) {
  if (width < 0 || height < 0) return 0;
  return saturate<uint32_t>(static_cast<uint64_t>(layoutOf(format).planes[0].rowBytes(width)) * height);
}

/// Releases an image's pixels, or lets a view go, and keeps its heap.
inline vtl_Status makeEmpty(vtl_Image& image) { return vtl_Image_init(&image, 0, 0, nullptr, VTL_FORMAT_NONE); }

inline vtl_Status viewAt(vtl_Image& view, const vtl_Image& parent, const vtl_Rect& rect) {
  return vtl_Image_initSubImage(&view, &parent, rect.left, rect.top, wrappingSub(rect.right, rect.left),
                                wrappingSub(rect.bottom, rect.top));
}

}  // namespace vtl::guided
