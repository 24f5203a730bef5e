// What every step of the engine asks about its frames and slots.
#pragma once

#include "concurrent/bands.h"
#include "image/plane.h"
#include "platform/log.h"
#include "vantil/engine/engine.h"

namespace vtl {

constexpr int kSlots = VTL_IMAGESTAB4_SLOTS;

constexpr bool isSlot(int slot) { return slot >= 0 && slot < kSlots; }
constexpr bool isFrameCount(int count) { return count >= 1 && count <= kSlots; }

/// Whether the image has every plane of its format, each with a pitch that holds a row.
inline bool hasWholeRows(const vtl_Image& image) {
  for (int i = 0; i < planeCount(image); ++i) {
    const auto bytes = plane<const uint8_t>(image, i);
    if (!bytes.data || bytes.pitch < layoutOf(image.format).planes[i].rowBytes(image.width)) return false;
  }
  return true;
}

/// Whether the burst can read or write the whole of this image.
inline bool fitsBurst(const vtl_ImageStab4& engine, const vtl_Image* image) {
  return image && image->width == engine.width && image->height == engine.height && hasWholeRows(*image);
}

inline bool isTakenIn(const vtl_ImageStab4& engine, int slot) { return engine.smallFrame[slot].plane0 != nullptr; }

/// Returns an image's pixels to the heap, or makes a view forget its parent.
inline void emptyImage(vtl_Image& image) { vtl_Image_init(&image, 0, 0, nullptr, VTL_FORMAT_NONE); }

inline vtl_Status allocateImage(vtl_Image& image, int width, int height, vtl_ImageFormat format) {
  return vtl_Image_init(&image, width, height, nullptr, format);
}

inline void trace(int point) { logTrace(TraceArea::kEngine, point); }

}  // namespace vtl
