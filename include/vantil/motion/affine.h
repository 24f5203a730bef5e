// Affine motion in Q15 integers. Results that do not fit 32 bits saturate, except those formed in software doubles.
#pragma once

#include "vantil/base/env.h"

/// x' = a x + b y + tx and y' = c x + d y + ty.
typedef struct vtl_Mvec6F32 {
  int32_t a, b, tx;
  int32_t c, d, ty;
} vtl_Mvec6F32;

/// An uninitialised motion from the heap, or null.
VTL_API vtl_Mvec6F32* vtl_create_Mvec6F32(vtl_Env* env);

/// Returns a created motion to the heap; null is ignored. The result is always 1.
VTL_API vtl_Status vtl_destroy_Mvec6F32(vtl_Env* env, vtl_Mvec6F32* motion);

/// Make a motion a copy, the identity or all zeros. These, and the next four, need valid pointers and are always OK.
VTL_API vtl_Status vtl_Mvec6F32_copy(vtl_Mvec6F32* dst, const vtl_Mvec6F32* src);
VTL_API vtl_Status vtl_Mvec6F32_setIdentity(vtl_Mvec6F32* motion);
VTL_API vtl_Status vtl_Mvec6F32_setZero(vtl_Mvec6F32* motion);

/// Adds whole pixels to the translation.
VTL_API vtl_Status vtl_Mvec6F32_shift(vtl_Mvec6F32* motion, int32_t dx, int32_t dy);

/// Maps a pixel to the nearest pixel; halves round up.
VTL_API vtl_Status vtl_Mvec6F32_trans(const vtl_Mvec6F32* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y);

/// The same motion for coordinates measured from the pixel (ox, oy).
VTL_API vtl_Status vtl_Mvec6F32_changeOrigin(vtl_Mvec6F32* motion, int32_t ox, int32_t oy);

/// The same motion for images scaled by the Q15 factors sx and sy, good to 8 fraction bits.
VTL_API vtl_Status vtl_Mvec6F32_scale(vtl_Mvec6F32* motion, int32_t sx, int32_t sy);

// Composition and inversion. `out` may be an input; a null pointer gives BAD_ARGUMENT.

/// The motion that applies `b` and then `a`. mult keeps 10 fraction bits of every operand. mult2 and mult3 keep all
/// of the four factors' and 5 or 10 of the translation's. multDouble works in software doubles.
VTL_API vtl_Status vtl_Mvec6F32_mult(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b);
VTL_API vtl_Status vtl_Mvec6F32_mult2(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b);
VTL_API vtl_Status vtl_Mvec6F32_mult3(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b);
VTL_API vtl_Status vtl_Mvec6F32_multDouble(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b);

/// The inverse; FAILURE, with `out` untouched, if there is none. inv rounds the translation to whole pixels and keeps
/// 9 fraction bits of the determinant's reciprocal. inv2 works in software doubles.
VTL_API vtl_Status vtl_Mvec6F32_inv(vtl_Mvec6F32* out, const vtl_Mvec6F32* in);
VTL_API vtl_Status vtl_Mvec6F32_inv2(vtl_Mvec6F32* out, const vtl_Mvec6F32* in);

/// mult2 of `a` and the inv of `b`.
VTL_API vtl_Status vtl_Mvec6F32_div(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b);
