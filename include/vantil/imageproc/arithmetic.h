// Images combined sample by sample.
//
// An operation goes by the formats of `dst` and `a`; `b` is read as `a` is. The destination's size is used, and it may
// be a source of its format, at the same first byte and pitch. A pair of formats that an operation lacks, a source that
// does not cover the destination or shares other bytes with it, or an image whose rows do not start on whole samples,
// is BAD_ARGUMENT. All but abs, mla and div work within UINT8, INT32 and FLOAT, and from UINT8 into INT32. INT32 wraps.
// Of a frame, which is a semiplanar 4:2:0 image, only the luma is read or written.
#pragma once

#include "vantil/imageproc/context.h"

/// |src|, within INT32 or FLOAT, from UINT8 into INT32, or as its low byte from INT32 into UINT8.
VTL_API vtl_Status vtl_ImageProc_abs(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// a + b, wrapping in UINT8. Also within frames, and from frames into UINT8.
VTL_API vtl_Status vtl_ImageProc_add(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// a - b, at least 0 for unsigned sources. Also within UINT16 or frames, and from frames into UINT8.
VTL_API vtl_Status vtl_ImageProc_sub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// |a - b|, also within UINT16 or frames. From frames into UINT8 it is a colour difference instead: the largest of
/// those in red, green and blue, with an odd last column repeating the one before it. That destination may also be
/// the luma of a frame, at the same first byte and pitch.
VTL_API vtl_Status vtl_ImageProc_abssub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// a * b, wrapping in UINT8. Also within UINT16, where it saturates.
VTL_API vtl_Status vtl_ImageProc_mul(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// dst + a * b with one rounding, for FLOAT.
VTL_API vtl_Status vtl_ImageProc_mla(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// a / b within FLOAT, or within INT32, where it is cut toward zero and a divisor of 0 gives 0.
VTL_API vtl_Status vtl_ImageProc_div(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);

/// The larger and the smaller; `b` if either is NaN. The minimum also works within UINT16.
VTL_API vtl_Status vtl_ImageProc_max(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);
VTL_API vtl_Status vtl_ImageProc_min(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b);
