// Reductions by area means; vtl_ImageProc_shrinkImage takes a larger destination as well.
#pragma once

#include "vantil/imageproc/context.h"

/// Each pixel becomes the mean of the source rectangle that it covers, whose edges are taken to 1/256 pixel.
///
/// Both images are UINT8, UINT16, INT32, FLOAT, RGB888 or the same semiplanar 4:2:0 format; or `dst` is UINT8 and takes
/// the luma of such a source. RGB888 takes blocks of whole pixels and leaves out the columns and rows that remain.
/// A destination larger than the source on a side is taken as well, with the same means of what each pixel covers;
/// RGB888 then has blocks of no pixel, and every byte becomes 0.
/// FAILURE for any other pair, for an empty source into a destination with pixels (an empty destination takes any
/// source, with nothing written), and for a semiplanar source with a side of 1 into a destination
/// whose chroma it cannot fill, decided before any plane is written; BAD_ARGUMENT for an image that lacks the bytes of
/// its size, or whose rows do not start on whole samples, and for images that share a byte.
///
/// The chroma of 4:2:0 is taken as half of each side, rounded down; the last chroma column and row of an odd size then
/// repeat those before them. With a side of 1, no chroma is written.
VTL_API vtl_Status vtl_ImageProc_shrinkImage(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// Halves a semiplanar 4:2:0 image fast: luma by 2 x 2 means rounded down, chroma by taking one pair of every four.
/// UNSUPPORTED for other formats; BAD_ARGUMENT if `dst` is more than half of `src` or shares a byte with it.
VTL_API vtl_Status vtl_ImageProc_shrink2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// Describes one band of a shrink.
typedef struct vtl_ImageProcShrinkTask {
  vtl_ImageProc* self;
  vtl_Image* dst;
  const vtl_Image* src;
  int32_t x0, y0, x1, y1;  ///< of `dst`; the ends are exclusive
} vtl_ImageProcShrinkTask;

/// Store the three pointers and leave the rest of the record as it is.
VTL_API vtl_Status vtl_ImageProc_shrinkaverageImageUint8_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                                 vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_shrinkaverageImageUint16_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                                  vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_shrinkaverageImageUV_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                              vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_shrinkaverageImageInt32_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                                 vtl_Image* dst, const vtl_Image* src);
