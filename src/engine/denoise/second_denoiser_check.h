// What the second denoiser asks of its frames and passes, for a caller that must know it before it changes anything.
#pragma once

#include "vantil/engine/denoise/second_denoiser.h"

namespace vtl::denoise {

/// The status that vtl_ImageStab4Denoiser2_reduceNoise gives for these frames and passes with a map that it takes.
vtl_Status checkFramesAndPasses(const vtl_Image& dst, const vtl_Image& src,
                                const vtl_ImageStab4Denoiser2Params& params);

}  // namespace vtl::denoise
