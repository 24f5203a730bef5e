// A max-heap of fixed-size elements in a vtl_ArrayList. It ignores the statuses of its callbacks.
#pragma once

#include "vantil/containers/array_list.h"

typedef struct vtl_PriorityQueue {
  vtl_ArrayList heap;  ///< slots 2i + 1 and 2i + 2 hold nothing greater than slot i
  vtl_ElementCompare compare;
} vtl_PriorityQueue;

/// An empty queue. Allocates nothing.
VTL_API vtl_Status vtl_construct_PriorityQueue(vtl_PriorityQueue* queue, vtl_Env* env, uint32_t elementSize);

/// Clears the queue and zeroes its array.
VTL_API vtl_Status vtl_destruct_PriorityQueue(vtl_PriorityQueue* queue);

/// Registers the element callbacks; see vtl_ElementFunc. `copy` must accept an element that is assigned to itself.
VTL_API vtl_Status vtl_PriorityQueue_setElementFunc(vtl_PriorityQueue* queue, void* argument, vtl_ElementInit init,
                                                    vtl_ElementDestroy destroy, vtl_ElementCopy copy,
                                                    vtl_ElementCompare compare);

/// One operation under three names: destroys the elements and releases the storage. The callbacks stay.
VTL_API vtl_Status vtl_PriorityQueue_clear(vtl_PriorityQueue* queue);
VTL_API vtl_Status vtl_PriorityQueue_init(vtl_PriorityQueue* queue);
VTL_API vtl_Status vtl_PriorityQueue_recycle(vtl_PriorityQueue* queue);

/// Adds a copy of the element, which does not rise past its equals. OUT_OF_MEMORY leaves the queue as it was.
VTL_API vtl_Status vtl_PriorityQueue_add(vtl_PriorityQueue* queue, const void* element);

/// The greatest element. Look at `heap.size` first: for an empty queue the result is no element.
VTL_API void* vtl_PriorityQueue_front(const vtl_PriorityQueue* queue);

/// Removes the greatest element; BAD_STATE if there is none.
VTL_API vtl_Status vtl_PriorityQueue_pop(vtl_PriorityQueue* queue);
