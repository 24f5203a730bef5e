// Colour saturation, on planes of chroma bytes in either order. `saturation` is Q10.
#pragma once

#include "image/plane.h"
#include "vantil/concurrent/executor.h"

namespace vtl {

/// Scales each byte's distance from grey. `dst` has the size of `src` and may be it.
vtl_Status scaleChroma(vtl_ParallelExecutor* executor, Plane<uint8_t> dst, Plane<const uint8_t> src, int saturation);

/// Scales it in place along a curve that starts out quadratic, which pulls faint colour casts to grey.
vtl_Status curveChroma(vtl_ParallelExecutor* executor, Plane<uint8_t> chroma, int saturation);

}  // namespace vtl
