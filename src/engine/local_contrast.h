// Local contrast.
#pragma once

#include "vantil/imageproc/context.h"

namespace vtl {

/// Adds `contrast` / 1024 of each pixel's difference from its wide surroundings to a UINT8 image, in place.
/// Differences under `noiseFloor` grey levels (kept within 1 to 8) grow only with their cube.
vtl_Status raiseLocalContrast(vtl_ImageProc& proc, const vtl_Image& luma, int contrast, double noiseFloor);

}  // namespace vtl
