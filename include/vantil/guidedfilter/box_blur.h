// Box means on the kernel queue.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// The mean of a window of `wx` x `wy` pixels with the edges repeated; an even size acts as the next odd one. Plane 0
/// is taken as bytes, byte pairs or 16-bit values, whatever the format, where the image's own format, at its size and
/// with its pitch, holds them. Both passes round, but their reciprocals are truncated, so large windows darken
/// slightly.
///
/// `tmp` receives the horizontal means and has the size of `src` and `dst`, which may be the same image. Plane 0 of
/// `colSum` must hold a sum for each sample of a row in its first row: 16 bits for bytes, and otherwise 32. The rows
/// are summed in 32 bits, which limits `wx` to 16,843,009 for bytes and 65,537 for 16-bit values; the columns limit
/// `wy` to 257 for bytes and 65,537 for 16-bit values. `pel` may be null. BAD_ARGUMENT, with nothing written, for a
/// null image or plane, no rows, unequal sizes, an image whose format and pitch do not hold the samples of each of its
/// rows, a `colSum` whose first row is shorter than that, a `tmp` or `colSum` that shares a byte with another image of
/// the call, a negative window or one above its limit, or a plane of 16- or 32-bit values whose address or pitch is off
/// those values.
VTL_API vtl_Status box_blur_u8(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                               int32_t wy, vtl_Pel* pel);
VTL_API vtl_Status box_blur_u88(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                                int32_t wy, vtl_Pel* pel);
VTL_API vtl_Status box_blur_u16(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx,
                                int32_t wy, vtl_Pel* pel);
