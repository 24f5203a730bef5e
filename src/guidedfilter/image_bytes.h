// What the filter's and its coefficient stage's images take from the heap.
#pragma once

#include <cstdint>

#include "image/plane.h"

namespace vtl::guided {

/// The bytes of a one-plane image, limited so that a few of them can be added and still show an overflow.
inline uint64_t imageBytes(int width, int height, vtl_ImageFormat format) {
  if (width < 0 || height < 0) return 0;
  return saturate<uint32_t>(static_cast<uint64_t>(layoutOf(format).planes[0].rowBytes(width)) * height);
}

}  // namespace vtl::guided
