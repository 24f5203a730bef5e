// Sums of the 2r + 1 samples on a line through each pixel, or of a square of that side.
//
// Beyond the image a line repeats its end. Sums wrap in the destination's type: u8 is UINT8, u16 is UINT16, u32 is
// INT32. The images are of one size and share no byte, but for the source and destination of a square sum, whose
// source is all read into `tmp` first; `pel` may be null.
//
// Each family has a function that goes by the formats, UNSUPPORTED for a pair that it lacks, and one for each pair,
// which trusts them as far as each image's own format, at its size and with its pitch, holds the samples of the pair's
// type in every row. All give BAD_ARGUMENT, with nothing written, for a null image or plane, no rows, unequal sizes, an
// image whose format and pitch do not hold those samples, images that share a byte, and a plane whose address or pitch
// is off the samples of its type.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Along the rows. There is no form from UINT8 to INT32.
VTL_API vtl_Status sum_hori(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_hori_u8_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_hori_u16_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_hori_u16_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_hori_u32_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);

/// Along the columns. There is no form from UINT8 to INT32.
VTL_API vtl_Status sum_vert(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_vert_u8_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_vert_u16_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_vert_u16_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_vert_u32_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel);

/// Over squares. `tmp` has the size of `dst`, and its format and pitch hold the samples of `dst`'s type, as its own
/// format does.
VTL_API vtl_Status sum_sqre(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_sqre_u8_to_u16(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_sqre_u16_to_u16(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_sqre_u8_to_u32(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_sqre_u16_to_u32(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);
VTL_API vtl_Status sum_sqre_u32_to_u32(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel);

/// Down and to the right.
VTL_API vtl_Status sum_diag(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_diag_u8_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_diag_u16_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_diag_u8_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_diag_u16_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_diag_u32_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);

/// Down and to the left.
VTL_API vtl_Status sum_anti(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_anti_u8_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_anti_u16_to_u16(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_anti_u8_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_anti_u16_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);
VTL_API vtl_Status sum_anti_u32_to_u32(vtl_Image* dst, const vtl_Image* src, uint32_t r);
