// Fills of whole images. A value is cut to the low bits that a sample has.
#pragma once

#include "vantil/imageproc/context.h"

/// Fills a 4:2:0 image with a colour, or a UINT8, UINT16, INT32 or FLOAT image with `y`; any other is BAD_ARGUMENT,
/// and so is an image with a null plane, a pitch that does not hold its rows, or a plane of words whose address or
/// pitch is off its samples, with any pool or none. Chroma pairs get `u` first and `v` second, in YVU420_SEMIPLANAR
/// too.
VTL_API vtl_Status vtl_ImageProc_clear(vtl_ImageProc* self, vtl_Image* image, int32_t y, int32_t u, int32_t v);

/// Fills a UINT8, UINT16, INT32 or FLOAT image with a value, or a semiplanar 4:2:0 image with that grey; any other is
/// BAD_ARGUMENT, and so is an image with a null plane, a pitch that does not hold its rows, or a plane of words off its
/// samples.
VTL_API vtl_Status vtl_ImageProc_clearY(vtl_ImageProc* self, vtl_Image* image, int32_t value);

/// Fills plane 0 with floats. BAD_ARGUMENT if a pixel is too small for one or a pitch does not hold a row of them.
VTL_API vtl_Status vtl_ImageProc_ImageFloat_clearY(vtl_ImageProc* self, vtl_Image* image, float value);

/// Does nothing.
VTL_API void vtl_ImageProc_debugDumpImage(void);
