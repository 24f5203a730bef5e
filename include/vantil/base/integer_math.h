// Cosine, arcsine and square root without floating point.
#pragma once

#include <stdint.h>

#include "vantil/base/export.h"

/// The cosine in Q15 of an angle in Q15 radians, in steps of 1/2048 turn.
VTL_API int32_t vtl_getCOS(int32_t angle);

/// The arcsine of value / 1024 in tenths of a degree, rounded down. 0 for a value above 1024.
VTL_API int32_t vtl_getASIN(uint32_t value);

/// The square root, rounded down. 0 for a negative number.
VTL_API int32_t vtl_isqrt(int32_t n);
