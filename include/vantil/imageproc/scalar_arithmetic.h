// Every sample of an image combined with one number.
//
// The destination's size is used, and it may be the source if both have one format, at the same first byte and pitch.
// A pair of formats that an operation lacks, a source that does not cover the destination or shares other bytes with
// it, or an image whose rows do not start on whole samples, is BAD_ARGUMENT.
#pragma once

#include "vantil/imageproc/context.h"

/// These six run on the calling thread, within UINT8, UINT16, INT32 or FLOAT, or from UINT8 into INT32. For integer
/// samples `s` is cut toward zero, after allowing for a float that falls just short of a whole number. INT32 wraps.
///
/// sample - s, saturating in UINT8 and UINT16.
VTL_API vtl_Status vtl_ImageProc_n_sub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);

/// s - sample, saturating in UINT8. Not for UINT16.
VTL_API vtl_Status vtl_ImageProc_n_subr(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);

/// sample + s, saturating in UINT8 and wrapping in UINT16.
VTL_API vtl_Status vtl_ImageProc_n_add(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);

/// sample * s, saturating in UINT8 and UINT16.
VTL_API vtl_Status vtl_ImageProc_n_mul(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);

/// The low bits of the larger and of the smaller. A NaN sample gives `s`.
VTL_API vtl_Status vtl_ImageProc_n_max(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);
VTL_API vtl_Status vtl_ImageProc_n_min(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s);

/// Shifts right by `count`, or left by its magnitude if it is negative, modulo 32, and keeps the low bits. Among
/// UINT8, UINT16 and INT32, except INT32 from UINT16; also from the luma of semiplanar 4:2:0 into UINT16 and INT32.
VTL_API vtl_Status vtl_ImageProc_n_shift(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t count);
