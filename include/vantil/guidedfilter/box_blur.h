// Box means on the kernel queue.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// The mean of a window of `wx` x `wy` pixels with the edges repeated; an even size acts as the next odd one. Plane 0
/// is taken as bytes, byte pairs or 16-bit values, whatever the format. Both passes round, but their reciprocals are
/// truncated, so large windows darken slightly.
///
/// `tmp` receives the horizontal means and has the size of `src` and `dst`, which may be the same image. Plane 0 of
/// `colSum` must hold a sum for each sample of a row in its first row: 16 bits for bytes, which limits `wy` to 257, and
/// otherwise 32. `pel` may be null. BAD_ARGUMENT, with nothing written, for a null image or plane, no rows, unequal
/// sizes, a `colSum` whose first row is shorter than that, a `tmp` or `colSum` that shares a byte with another image of
/// the call, a negative window, or a plane of 16- or 32-bit values whose address or pitch is off those values.
VTL_API vtl_Status box_blur_u8(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                               int32_t wy, vtl_Pel* pel);
VTL_API vtl_Status box_blur_u88(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                                int32_t wy, vtl_Pel* pel);
VTL_API vtl_Status box_blur_u16(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                                int32_t wy, vtl_Pel* pel);
