// Two filters on the difference between a sample and its 3 x 3 neighbourhood.
//
// They repeat the image's edge, write plane 0 only, and may run in place. Both go from UINT8 or semiplanar 4:2:0 luma
// into UINT8 or the source's format. BAD_ARGUMENT for a pair not named here, for a source smaller than `dst`, and for
// luma planes that share a byte other than in place, where they have the same first byte and pitch.
#pragma once

#include "vantil/imageproc/context.h"

/// An unsharp mask: adds `amount` / 1024 times the sample's difference from the mean of nine. `amount` is held to
/// 16 signed bits, and a negative one blurs. Also from YUV420_PLANAR into the same.
VTL_API vtl_Status vtl_ImageProc_filterSharpen(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                               int32_t amount);

/// Eight times the sample less its eight neighbours, on the calling thread. Also from UINT16 or FLOAT into the same.
/// FLOAT keeps the sign; the others give the magnitude, saturated.
VTL_API vtl_Status vtl_ImageProc_filterLaplacian(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);
