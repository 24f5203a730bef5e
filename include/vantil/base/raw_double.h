// The library's own elementary functions on hardware doubles.
//
// They are accurate to about 1e-14 rather than correctly rounded, and give the same bits on every processor. Image and
// motion results depend on those bits, so the C library's functions are no substitute.
#pragma once

#include "vantil/base/export.h"

/// Negative and positive infinity, and a quiet NaN.
VTL_API const double vtl_RawDouble_const_NEGATIVE_INFINITY;
VTL_API const double vtl_RawDouble_const_POSITIVE_INFINITY;
VTL_API const double vtl_RawDouble_const_NAN;

/// The whole number above, below and nearest; halves round away from zero.
VTL_API double vtl_RawDouble_ceil(double x);
VTL_API double vtl_RawDouble_floor(double x);
VTL_API double vtl_RawDouble_round(double x);

/// The distance from |x| to the next larger double.
VTL_API double vtl_RawDouble_ulp(double x);

/// Powers and logarithms to the bases 2 and e. exp2 of a whole number and log2 of a power of two are exact.
VTL_API double vtl_RawDouble_exp2(double x);
VTL_API double vtl_RawDouble_log2(double x);
VTL_API double vtl_RawDouble_exp(double x);
VTL_API double vtl_RawDouble_log(double x);

/// x to the power y, for x > 0 only: a negative x gives NaN.
VTL_API double vtl_RawDouble_incomplete_pow(double x, double y);

/// Roots by way of the logarithm, so that the root of a square need not be whole.
VTL_API double vtl_RawDouble_sqrt(double x);
VTL_API double vtl_RawDouble_cbrt(double x);
VTL_API double vtl_RawDouble_hypot(double x, double y);

/// Trigonometry in radians. The error is absolute: sin(0) is tiny, but not 0.
VTL_API double vtl_RawDouble_cos(double x);
VTL_API double vtl_RawDouble_sin(double x);
VTL_API double vtl_RawDouble_tan(double x);
VTL_API double vtl_RawDouble_acos(double x);
VTL_API double vtl_RawDouble_asin(double x);
VTL_API double vtl_RawDouble_atan(double x);
VTL_API double vtl_RawDouble_atan2(double y, double x);

/// The hyperbolic functions.
VTL_API double vtl_RawDouble_sinh(double x);
VTL_API double vtl_RawDouble_cosh(double x);
VTL_API double vtl_RawDouble_tanh(double x);
