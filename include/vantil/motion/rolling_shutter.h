// The motion of a frame whose rows were exposed one after another, in software doubles. Pointers must be valid.
#pragma once

#include "vantil/base/env.h"
#include "vantil/base/soft_double.h"

/// x' = x + a0 y^2 + a1 y + a2 and y' = a3 y^2 + a4 y + a5, in pixels.
typedef struct vtl_MvecRolling {
  vtl_Double a0, a1, a2;
  vtl_Double a3, a4, a5;
} vtl_MvecRolling;

/// An uninitialised motion from the heap, or null.
VTL_API vtl_MvecRolling* vtl_create_MvecRolling(vtl_Env* env);

/// Returns a created motion to the heap; null is ignored.
VTL_API vtl_Status vtl_destroy_MvecRolling(vtl_Env* env, vtl_MvecRolling* motion);

/// Make a motion a copy, the identity or all zeros.
VTL_API vtl_Status vtl_MvecRolling_copy(vtl_MvecRolling* dst, const vtl_MvecRolling* src);
VTL_API vtl_Status vtl_MvecRolling_setIdentity(vtl_MvecRolling* motion);
VTL_API vtl_Status vtl_MvecRolling_setZero(vtl_MvecRolling* motion);

/// Adds whole pixels to the translation.
VTL_API vtl_Status vtl_MvecRolling_shift(vtl_MvecRolling* motion, int32_t dx, int32_t dy);

/// Always UNSUPPORTED: two such motions do not compose to a third.
VTL_API vtl_Status vtl_MvecRolling_mult(vtl_MvecRolling* out, const vtl_MvecRolling* a, const vtl_MvecRolling* b);

/// Maps a pixel, truncating toward zero.
VTL_API vtl_Status vtl_MvecRolling_trans(const vtl_MvecRolling* motion, int32_t* outX, int32_t* outY, int32_t x,
                                         int32_t y);

/// The same motion for coordinates measured from the pixel (ox, oy). Only `oy` has an effect.
VTL_API vtl_Status vtl_MvecRolling_changeOrigin(vtl_MvecRolling* motion, int32_t ox, int32_t oy);

/// The same motion for images scaled by the Q15 factors sx and sy.
VTL_API vtl_Status vtl_MvecRolling_scale(vtl_MvecRolling* motion, int32_t sx, int32_t sy);
