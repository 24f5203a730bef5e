// The blend of a warped frame into the burst's target, for the engine itself.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

namespace vtl {

/// The formats and sizes that a blend takes: UNSUPPORTED or BAD_ARGUMENT for any other, as the blends return them.
vtl_Status checkBlend(const vtl_Image& target, const vtl_Image& frame, const vtl_Image& ratioMap);

/// What vtl_ImageStab4ImageFunc_renderAccum does, without its look at shared bytes: the merge's step has made sure,
/// before it changed anything, that the frame, the ratio map and the target share none.
vtl_Status blendWarpedFrame(vtl_Pel* pel, vtl_Env* env, const vtl_Image& target, const vtl_Image& frame,
                            const double* motion, const vtl_Image& ratioMap);

}  // namespace vtl
