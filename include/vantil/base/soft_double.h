// A double computed in integer arithmetic alone.
//
// It has the bit pattern of an IEEE-754 double but less precision: sums truncate, and products and quotients keep about
// 32 bits. Overflow gives the NaN 0x7FF0000000000001 and underflow +0; an infinite operand gives an infinity.
#pragma once

#include <stdint.h>

#include "vantil/base/export.h"

typedef uint64_t vtl_Double;

/// Q15 fixed point.
typedef int32_t vtl_F32;

/// Exact, except that only the highest 53 bits of a 64-bit integer are kept.
VTL_API vtl_Double vtl_Int32ToDouble(int32_t value);
VTL_API vtl_Double vtl_Uint32ToDouble(uint32_t value);
VTL_API vtl_Double vtl_Int64ToDouble(int64_t value);
VTL_API vtl_Double vtl_Uint64ToDouble(uint64_t value);
VTL_API vtl_Double vtl_F32ToDouble(vtl_F32 value);

/// Toward zero. A value that does not fit keeps its low bits, and the unsigned forms ignore the sign.
VTL_API int32_t vtl_DoubleToInt32(vtl_Double x);
VTL_API uint32_t vtl_DoubleToUint32(vtl_Double x);
VTL_API int64_t vtl_DoubleToInt64(vtl_Double x);
VTL_API uint64_t vtl_DoubleToUint64(vtl_Double x);
VTL_API vtl_F32 vtl_DoubleToF32(vtl_Double x);

/// The four operations. Any division by zero gives an infinity.
VTL_API vtl_Double vtl_Double_add(vtl_Double a, vtl_Double b);
VTL_API vtl_Double vtl_Double_sub(vtl_Double a, vtl_Double b);
VTL_API vtl_Double vtl_Double_mul(vtl_Double a, vtl_Double b);
VTL_API vtl_Double vtl_Double_div(vtl_Double a, vtl_Double b);

/// Adds `power` to the exponent, also to that of a zero.
VTL_API vtl_Double vtl_Double_mul2(vtl_Double x, int32_t power);

/// 1 if a < b, else 0. -0 is less than +0, and a NaN lies beyond the infinity of its sign.
VTL_API int32_t vtl_Double_isLessThan(vtl_Double a, vtl_Double b);

/// The square root; minus infinity if the sign bit is set.
VTL_API vtl_Double vtl_Double_sqrt(vtl_Double x);

/// Good to about 1e-8. An angle beyond 2^40 pi counts as 0.
VTL_API vtl_Double vtl_Double_cos(vtl_Double x);
VTL_API vtl_Double vtl_Double_sin(vtl_Double x);

/// Good to about 1e-5. exp is NaN above 710 and 0 below -708; log is NaN unless x is positive and finite; pow is
/// exp(y log x), and 0 for x = +0.
VTL_API vtl_Double vtl_Double_exp(vtl_Double x);
VTL_API vtl_Double vtl_Double_log(vtl_Double x);
VTL_API vtl_Double vtl_Double_pow(vtl_Double x, vtl_Double y);
