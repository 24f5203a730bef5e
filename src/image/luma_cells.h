// The sampling of vtl_Image_toYUint8Shrink for a plane of luma, on memory that the caller provides.
#pragma once

#include <cstdint>

#include "image/plane.h"

namespace vtl {

/// Whether vtl_Image_toYUint8Shrink takes sources of `format`.
bool hasLumaShrink(vtl_ImageFormat format);

/// One pixel of `out` for each cell of `factor` x `factor` pixels. `in` is exactly `factor` times as large.
void sampleCells(Plane<uint8_t> out, Plane<const uint8_t> in, int factor);

}  // namespace vtl
