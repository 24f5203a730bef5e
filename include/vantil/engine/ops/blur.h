// Small Gaussian blurs of plane 0, and the sharpness score that compares two of them.
//
// Edges are repeated, and a sigma of 0 blurs nothing. Working rows come from `env` for the call. A width under 7 is
// BAD_ARGUMENT, and so is a `dst` that shares a byte with `src` other than as the same first byte and pitch, or an
// image of some pixels without a plane that its format has. Plane 0 is taken as a byte for each pixel whatever the
// format, but an image whose own format and pitch do not lay out such bytes, in rows that lie apart, is BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// Filters a row into 1/32 grey levels. `centre` points at the middle one of 7 or 5 symmetric Q15 taps.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_filterRow7(int16_t* out, const uint8_t* in, int32_t width,
                                                      const int16_t* centre);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_filterRow5(int16_t* out, const uint8_t* in, int32_t width,
                                                      const int16_t* centre);

/// A 7 x 7 Gaussian on single bytes, and on each byte of interleaved pairs. `dst` has the size of `src` and may be it;
/// one of another size is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_blur_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                      const vtl_Image* src, double sigma);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_blur_uint88(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                       const vtl_Image* src, double sigma);

/// How much fine detail an image holds: the absolute difference of two 7 x 7 Gaussians in 1/32 grey levels, summed over
/// all pixels modulo 2^32. After a failure the score is 0.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_evalBlur(vtl_ParallelExecutor* exec, vtl_Env* env, uint32_t* score,
                                                    const vtl_Image* image, double sigmaA, double sigmaB);
