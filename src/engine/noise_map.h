// Maps that follow how many frames were merged at each pixel.
#pragma once

#include "vantil/engine/engine.h"

namespace vtl {

/// Stretches `smallNoiseMap` over `fullNoiseMap`.
vtl_Status enlargeNoiseMap(vtl_ImageStab4& engine);

/// Replaces `smallNoiseMap` by the strength of the sharpening, Q7: whole where every frame was merged, and down to
/// `sharpness_min_ratio` where only the base was, whose noise would otherwise be amplified.
vtl_Status makeSharpeningMap(vtl_ImageStab4& engine);

}  // namespace vtl
