// Sharpening of plane 0 by a difference of Gaussians: dst = src + (G(sigmaB) - G(sigmaA)) * amount / 256.
//
// `coring` grey levels of the difference are taken for noise and dropped. `map` has a byte for every pixel that scales
// the amount, 128 being all of it. Plane 0 of each image is taken as a byte for each pixel whatever the format. `dst`
// has the size of `src` and may be it, with the same first byte and pitch. A `dst` of another size, one that shares a
// byte with `src` in any other way or with the map, an image whose own format and pitch do not lay out a byte for each
// pixel in rows that lie apart, or an image of some pixels without a plane that its format has, is BAD_ARGUMENT, and
// nothing is written. Working rows come from `env` for the call. A width under 7 is BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// With Gaussians of 5 or 7 taps, and with a map or at the full amount everywhere.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(vtl_ParallelExecutor* exec, vtl_Env* env,
                                                                     vtl_Image* dst, const vtl_Image* src,
                                                                     const vtl_Image* map, double sigmaA, double sigmaB,
                                                                     double amount, double coring);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                             const vtl_Image* src, double sigmaA, double sigmaB,
                                                             double amount, double coring);
VTL_API vtl_Status vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(vtl_ParallelExecutor* exec, vtl_Env* env,
                                                                     vtl_Image* dst, const vtl_Image* src,
                                                                     const vtl_Image* map, double sigmaA, double sigmaB,
                                                                     double amount, double coring);

/// Adds the difference to G(sigmaB) instead of the source.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                             const vtl_Image* src, double sigmaA, double sigmaB,
                                                             double amount);

/// The picture of adaSharp7x7_uint8_withmap, made in stripes on the kernel queue with 1280 bytes of heap per column.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_deconv_withmap(vtl_Pel* pel, vtl_Env* env, vtl_Image* dst,
                                                          const vtl_Image* src, const vtl_Image* map, double sigmaA,
                                                          double sigmaB, double amount, double coring);
