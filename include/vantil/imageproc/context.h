// The context that every vtl_ImageProc operation takes first, before its destination, sources and scalars.
//
// An operation splits its image into row bands over the context's pool and returns when all are done; the pixels are
// the same with any pool or none. Scratch memory comes from the heap and is returned before the operation returns.
// One thread at a time may drive operations on one pool.
//
// A task that the pool cannot take, as when its heap has no room left for the task, fails the operation with that
// status, OUT_OF_MEMORY there. The bands are still run by the tasks that were taken and, on a pool that does not pin
// its workers, by the calling thread, which then stands in for a worker, so such a failure may come with the
// destination written in part or in full. With `pinWorkers` 1, the pool's default, the calling thread runs no band:
// when the first task is not taken, no band runs and nothing is written.
//
// An image argument that has pixels but a null plane where its format has one is BAD_ARGUMENT, and nothing is written;
// this holds for every operation of the vtl_ImageProc headers, the enhancement rows included. So is one whose own
// format and pitches do not hold, on rows that lie apart, the bytes that the operation reads or writes in the layout
// of its own format or of one that it takes on trust: a descriptor of no format holds none, and a pitch shorter than a
// row makes rows overlap.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// It owns neither of the two.
typedef struct vtl_ImageProc {
  vtl_Env* heap;
  vtl_ParallelExecutor* executor;  ///< null: work runs on the calling thread
} vtl_ImageProc;

/// The heap bytes to set aside for the operations on an image of this size; 0xFFFFFFFF if 32 bits cannot count them.
VTL_API uint32_t vtl_ImageProc_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format);

/// A context without a pool. These four check nothing and always return OK.
VTL_API vtl_Status vtl_construct_ImageProc(vtl_ImageProc* self, vtl_Env* heap);

/// There is nothing to set up; the call is there for the common life cycle.
VTL_API vtl_Status vtl_ImageProc_init(vtl_ImageProc* self);

/// Sets the pool, which may be null.
VTL_API vtl_Status vtl_ImageProc_setParallelExecutor(vtl_ImageProc* self, vtl_ParallelExecutor* executor);

/// Forgets the pool and keeps the heap.
VTL_API vtl_Status vtl_destruct_ImageProc(vtl_ImageProc* self);
