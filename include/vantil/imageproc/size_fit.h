// Scaling a size while keeping its aspect ratio. Any input of 0 is FAILURE and leaves the outputs alone.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

/// The largest size inside the box. The side that does not meet the box is rounded down.
VTL_API vtl_Status vtl_ImageProc_getSizeFit(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                            int32_t boxWidth, int32_t boxHeight);

/// The smallest size that covers the box, rounded in the same way.
VTL_API vtl_Status vtl_ImageProc_getSizeMax(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                            int32_t boxWidth, int32_t boxHeight);

/// The smallest size of at least `area` pixels, with both sides rounded up, at a scale of at most 32.
VTL_API vtl_Status vtl_ImageProc_getSizeArea(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                             int32_t area);
