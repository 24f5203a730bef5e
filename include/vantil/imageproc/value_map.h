// Mapping sample values to bytes. The destination's size is used; a source that does not cover it, or that shares a
// byte with it other than as the table allows, is BAD_ARGUMENT.
#pragma once

#include "vantil/imageproc/context.h"

/// Maps the range from `low` to `high` linearly onto a UINT8 image, saturating, on the calling thread. Unless `high`
/// is above `low`, the range is that of the samples themselves; a constant image then gives 0, as does NaN.
VTL_API vtl_Status vtl_ImageProc_ImageInt32_toUint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                    int32_t low, int32_t high);
VTL_API vtl_Status vtl_ImageProc_ImageFloat_toUint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                    int32_t low, int32_t high);

/// dst = table[src] within UINT8, else UNSUPPORTED; it may be in place, with the same first byte and pitch, and images
/// that share a byte in any other way are BAD_ARGUMENT. `table` has 256 entries whatever `length` says: a length up to
/// 32 writes nothing, and one above 256 is BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageProc_table(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, const uint8_t* table,
                                       int32_t length);
