// What every step of the engine asks about its frames and slots.
#pragma once

#include "image/plane.h"
#include "platform/log.h"
#include "vantil/engine/engine.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/convert.h"

namespace vtl {

constexpr int kSlots = VTL_IMAGESTAB4_SLOTS;

constexpr bool isSlot(int slot) { return slot >= 0 && slot < kSlots; }
constexpr bool isFrameCount(int count) { return count >= 1 && count <= kSlots; }

/// Whether the burst can read or write the whole of this image.
inline bool fitsBurst(const vtl_ImageStab4& engine, const vtl_Image* image) {
  return image && image->width == engine.width && image->height == engine.height && hasWholeRows(*image);
}

inline bool isTakenIn(const vtl_ImageStab4& engine, int slot) { return engine.smallFrame[slot].plane0 != nullptr; }

/// As vtl_Image_copy, but shared among the threads where `dst` already has the right shape.
inline vtl_Status copyImage(vtl_ImageStab4& engine, vtl_Image& dst, const vtl_Image& src) {
  const bool isReady = dst.plane0 && dst.plane0 != src.plane0 && dst.format == src.format && sameSize(dst, src);
  return isReady ? vtl_ImageProc_cvt(&engine.imageProc, &dst, &src) : vtl_Image_copy(&dst, &src);
}

inline void trace(int point) { logTrace(TraceArea::kEngine, point); }

}  // namespace vtl
