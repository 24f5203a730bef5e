// Elementary functions on Q15 integers, mostly from tables. Angles are Q15 radians, so pi is 102944.
#pragma once

#include <stdint.h>

#include "vantil/base/export.h"

/// The sine, at most 1 in magnitude.
VTL_API int32_t vtl_mi_lsm_sin(int32_t x);

/// Stores the sine and the cosine, and returns the cosine.
VTL_API int32_t vtl_mi_lsm_sincos(int32_t* outSine, int32_t* outCosine, int32_t x);

/// The tangent. It saturates at its poles.
VTL_API int32_t vtl_mi_lsm_tan(int32_t x);

/// The hyperbolic tangent.
VTL_API int32_t vtl_mi_lsm_tanh(int32_t x);

/// The arcsine. Arguments beyond 1 in magnitude count as 1.
VTL_API int32_t vtl_mi_lsm_asin(int32_t x);

/// The angle of the point (x, y), at any common scale, from -pi to pi. Good to 8 steps.
VTL_API int32_t vtl_mi_lsm_atan2(int32_t y, int32_t x);

/// The natural logarithm. INT32_MIN for 0 or less.
VTL_API int32_t vtl_mi_lsm_log(int32_t x);

/// The square root of a plain integer, rounded down.
VTL_API int32_t vtl_mi_lsm_sqrt(uint32_t x);

/// 1 / sqrt(x) for x > 0, a little low: by at most 1.82% for x below 2^27, 1.97% below 2^29, 2.36% below 2^31 and
/// 2.78% up to 2^32 - 1; and never more than 0.09% high.
VTL_API int32_t vtl_mi_lsm_invsqrt(uint32_t x);
