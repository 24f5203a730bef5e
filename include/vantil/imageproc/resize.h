// Bilinear resize on the worker pool.
//
// The chroma of 4:2:0 is taken as half of each side, rounded down; the last chroma column and row of an odd size then
// repeat those before them.
#pragma once

#include "vantil/imageproc/context.h"

/// Scales `src` to the size of `dst`, with pixel centres at half-pixel positions and the edges repeated. Between images
/// of one size it copies, or converts as vtl_ImageProc_cvt does; as there, a copy may be in place, with planes that
/// start at the same byte and have the same pitch, and images that share a byte in any other way are BAD_ARGUMENT.
/// Each plane that is not in place is copied, the chroma too where the luma is in place.
///
/// `dst` is UINT8, UINT16, UINT88, INT32, FLOAT, RGB888 or semiplanar 4:2:0, and the source is read in that format.
/// UNSUPPORTED for another format, a source that lacks the bytes for it, or a source or `dst` whose rows do not start
/// on whole samples of it, at one size too; FAILURE if a plane of either image is empty, as the chroma is with a side
/// of 1, decided before any plane is written. Images of different sizes that share a byte are BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageProc_resizeImage(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src);

/// Describes one band of a resize.
typedef struct vtl_ImageProcResizeTask {
  vtl_ImageProc* self;
  vtl_Image* dst;
  const vtl_Image* src;
  void* rowBuffer0;
  void* rowBuffer1;
  int32_t x0, y0, x1, y1;  ///< of `dst`; the ends are exclusive
} vtl_ImageProcResizeTask;

/// Store the three pointers and leave the rest of the record as it is.
VTL_API vtl_Status vtl_ImageProc_resizerImageUint8_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                           vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_resizerImageUint16_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                            vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_resizerImageUV_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                        vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_resizerImageInt32_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                           vtl_Image* dst, const vtl_Image* src);
VTL_API vtl_Status vtl_ImageProc_resizerImageFloat_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                           vtl_Image* dst, const vtl_Image* src);
