// The context that works on the kernel queue, and its one operation. A null argument is BAD_ARGUMENT.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// It owns neither of the two, and holds no memory between calls.
typedef struct vtl_ImageProc2 {
  vtl_Env* heap;
  vtl_Pel* pel;  ///< null to work on the calling thread
} vtl_ImageProc2;

/// The operations that vtl_ImageProc2_getBufferSize is to make room for.
enum { VTL_IMAGEPROC2_RESIZE = 0x40 };

/// The heap bytes to set aside for destinations of this size, with a worker on every processor.
VTL_API uint32_t vtl_ImageProc2_getBufferSize(int32_t width, int32_t height, uint32_t flags);
VTL_API uint32_t vtl_ImageProc2_getBufferSizeForResizeImage(int32_t width, int32_t height);

/// A context without a queue. It is ready for use: `init` has nothing to do.
VTL_API vtl_Status vtl_construct_ImageProc2(vtl_ImageProc2* self, vtl_Env* heap);
VTL_API vtl_Status vtl_ImageProc2_init(vtl_ImageProc2* self);

/// `pel` may be null.
VTL_API vtl_Status vtl_ImageProc2_setPel(vtl_ImageProc2* self, vtl_Pel* pel);

/// `recycle` forgets the queue, `destruct` the heap too.
VTL_API vtl_Status vtl_ImageProc2_recycle(vtl_ImageProc2* self);
VTL_API vtl_Status vtl_destruct_ImageProc2(vtl_ImageProc2* self);

/// Scales like vtl_ImageProc_resizeImage, into UINT8, UINT16, UINT88, INT32 or a 4:2:0 format. A UINT8 or 4:2:0
/// destination of half the size, rounded down, gets the rounded means of 2 x 2 blocks instead. Either way, the last
/// chroma column and row of an odd size repeat those before them.
///
/// Between images of one size it copies each plane that is not in place, and different formats are UNSUPPORTED, as are
/// the images that vtl_ImageProc_resizeImage refuses, rows off their samples among them. FAILURE if a plane is empty,
/// but BAD_ARGUMENT for halving into no rows, either decided before any plane is written; BAD_ARGUMENT also for images
/// of different sizes that share a byte, and for images of one size that share one other than in place, as on the pool.
VTL_API vtl_Status vtl_ImageProc2_resizeImage(vtl_ImageProc2* self, vtl_Image* dst, const vtl_Image* src);
