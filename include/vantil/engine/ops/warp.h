// Bilinear warps through a homography, stored or blended into a target.
//
// `motion` is row-major and carries a destination pixel to its position in the source. It is first divided by its
// last term, if that is finite and not 0, so that a scaled identity still meets every pixel exactly. Both images have
// the same semiplanar 4:2:0 format; the forms that store also make UINT8, from UINT8 or a frame's luma. Anything else
// is UNSUPPORTED. Images that share a byte, a destination or target whose rows do not lie apart in each plane (a pitch
// shorter than a row), or an image of some pixels without a plane that its format has, are BAD_ARGUMENT, and nothing
// is written. Rows are made in pairs, so the last row of an odd height is left alone, and on
// the kernel queue fewer than two rows are BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Stores the warped source, and black where it has no pixel. `env` is not used.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_render(vtl_Pel* pel, vtl_Env* env, vtl_Image* dst, const vtl_Image* src,
                                                  const double motion[9]);

/// The same on the worker pool. It neither accumulates nor corrects, and ignores the reserved arguments.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(vtl_ParallelExecutor* exec, vtl_Env* env,
                                                                        vtl_Image* dst, const vtl_Image* src,
                                                                        const void* reserved1, const void* reserved2,
                                                                        const double motion[9]);

/// Blends the warped frame into the target, which stays as it is where the frame has no pixel. `ratioMap` is a UINT8
/// image of any size but empty, which is BAD_ARGUMENT, stretched over the target: the target's own share, from 0 to
/// 128. For the call it takes two rows of the target's width for each worker from `env`.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_renderAccum(vtl_Pel* pel, vtl_Env* env, vtl_Image* target,
                                                       const vtl_Image* frame, const double motion[9],
                                                       const vtl_Image* ratioMap);

/// The same, but slower and finer: away from the edges each luma sample is placed by itself and rounded only once.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_renderAccum2(vtl_Pel* pel, vtl_Env* env, vtl_Image* target,
                                                        const vtl_Image* frame, const double motion[9],
                                                        const vtl_Image* ratioMap);
