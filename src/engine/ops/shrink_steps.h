// Reduction by any ratio.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/imageproc/context.h"

namespace vtl {

/// How a last step of exactly 2:1 is made.
enum class ExactHalf { kBoxMeans, kBilinear };

/// Box steps of 4:1 and 2:1 while more than a halving is left, then a bilinear resize.
vtl_Status shrinkInSteps(vtl_ImageProc proc, vtl_Pel* pel, vtl_Image& dst, const vtl_Image& src, ExactHalf exactHalf);

/// Whether shrinkInSteps from `src` to `width` x `height` begins with a box step, which takes only sources of luma or
/// semiplanar 4:2:0 (else UNSUPPORTED); otherwise the resize alone decides the formats.
bool beginsWithBoxStep(int width, int height, const vtl_Image& src, ExactHalf exactHalf);

}  // namespace vtl
