// A bounded lock-free first-in first-out queue of non-zero 64-bit values, for any number of threads.
//
// It is a Michael-Scott list over one array of nodes. Each link is a tagged word: a node index in the upper 20 bits and
// a count of changes in the lower 12, by which a word that was changed and changed back is told from an untouched one.
#pragma once

#include "vantil/base/env.h"

enum { VTL_CONCURRENT_LINKED_QUEUE_MAX_CAPACITY = 0x40000 };

typedef struct vtl_ConcurrentLinkedQueue {
  vtl_Env* env;
  uint32_t capacity;
  uint64_t* values;  ///< one for each of capacity + 1 nodes; the links follow in the same block
  uint32_t* links;
  uint32_t freeHead;
  uint32_t head;  ///< a dummy node; the oldest value follows it
  uint32_t tail;
  int32_t size;
} vtl_ConcurrentLinkedQueue;

/// The heap bytes that init takes; 0xFFFFFFFF for a capacity of 0 or above the maximum.
VTL_API uint32_t vtl_ConcurrentLinkedQueue_getBufferSize(uint32_t capacity);

/// A queue without room. Allocates nothing.
VTL_API vtl_Status vtl_construct_ConcurrentLinkedQueue(vtl_ConcurrentLinkedQueue* queue, vtl_Env* env);

/// Init recycles the queue and makes room for `capacity` values. All three drop the values that are still queued.
VTL_API vtl_Status vtl_ConcurrentLinkedQueue_init(vtl_ConcurrentLinkedQueue* queue, uint32_t capacity);
VTL_API vtl_Status vtl_ConcurrentLinkedQueue_recycle(vtl_ConcurrentLinkedQueue* queue);
VTL_API vtl_Status vtl_destruct_ConcurrentLinkedQueue(vtl_ConcurrentLinkedQueue* queue);

/// How many values fit, and how many are queued, which lags behind operations under way. -1 for a null queue.
VTL_API int32_t vtl_ConcurrentLinkedQueue_getCapacity(const vtl_ConcurrentLinkedQueue* queue);
VTL_API int32_t vtl_ConcurrentLinkedQueue_size(const vtl_ConcurrentLinkedQueue* queue);

/// 1 if the value was queued; 0 if it is 0 or the queue is full.
VTL_API int32_t vtl_ConcurrentLinkedQueue_offer(vtl_ConcurrentLinkedQueue* queue, uint64_t value);

/// Removes the oldest value, or gives 0.
VTL_API uint64_t vtl_ConcurrentLinkedQueue_poll(vtl_ConcurrentLinkedQueue* queue);
