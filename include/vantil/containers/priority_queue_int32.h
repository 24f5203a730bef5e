// A max-heap of signed 32-bit integers whose storage grows by 4096 values at a time and never shrinks. It takes no
// lock.
#pragma once

#include "vantil/base/env.h"

typedef struct vtl_PriorityQueueInt32 {
  vtl_Env* env;
  int32_t* data;  ///< slots 2i + 1 and 2i + 2 hold nothing greater than slot i
  int32_t size;
  int32_t capacity;
} vtl_PriorityQueueInt32;

/// An empty queue. Allocates nothing.
VTL_API vtl_Status vtl_construct_PriorityQueueInt32(vtl_PriorityQueueInt32* queue, vtl_Env* env);

/// Clears the queue and zeroes the record.
VTL_API vtl_Status vtl_destruct_PriorityQueueInt32(vtl_PriorityQueueInt32* queue);

/// One operation under three names: empties the queue and releases the storage.
VTL_API vtl_Status vtl_PriorityQueueInt32_clear(vtl_PriorityQueueInt32* queue);
VTL_API vtl_Status vtl_PriorityQueueInt32_init(vtl_PriorityQueueInt32* queue);
VTL_API vtl_Status vtl_PriorityQueueInt32_recycle(vtl_PriorityQueueInt32* queue);

/// Raises the capacity to exactly `capacity` if it is lower. OUT_OF_MEMORY leaves the queue as it was.
VTL_API vtl_Status vtl_PriorityQueueInt32_setCapacity(vtl_PriorityQueueInt32* queue, int32_t capacity);

/// Adds the value. OUT_OF_MEMORY leaves the queue as it was.
VTL_API vtl_Status vtl_PriorityQueueInt32_add(vtl_PriorityQueueInt32* queue, int32_t value);

/// Removes and returns the greatest value. An empty queue gives -1; only `size` tells that from a stored -1.
VTL_API int32_t vtl_PriorityQueueInt32_remove(vtl_PriorityQueueInt32* queue);

/// Removes one occurrence of the value. NOT_FOUND if there is none; BAD_ARGUMENT for a null queue.
VTL_API vtl_Status vtl_PriorityQueueInt32_removeX(vtl_PriorityQueueInt32* queue, int32_t value);
