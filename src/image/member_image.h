// Gives pixels to, and takes them from, a constructed descriptor that outlives the call. For a temporary one there is
// ScopedImage.
#pragma once

#include "image/rect.h"
#include "vantil/image/view.h"

namespace vtl {

/// Takes pixels of undefined content from the image's heap.
inline vtl_Status allocateImage(vtl_Image& image, int width, int height, vtl_ImageFormat format) {
  return vtl_Image_init(&image, width, height, nullptr, format);
}

/// Returns an image's pixels to the heap, or makes a view forget its parent. The descriptor keeps its heap.
inline vtl_Status emptyImage(vtl_Image& image) { return allocateImage(image, 0, 0, VTL_FORMAT_NONE); }

/// Makes `view` a rectangle of `parent`. BAD_ARGUMENT if it does not lie inside.
inline vtl_Status viewAt(vtl_Image& view, const vtl_Image& parent, const vtl_Rect& rect) {
  return vtl_Image_initSubImage(&view, &parent, rect.left, rect.top, widthOf(rect), heightOf(rect));
}

}  // namespace vtl
