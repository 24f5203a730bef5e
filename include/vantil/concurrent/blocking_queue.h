// A bounded first-in first-out queue of non-null pointers, for any number of threads.
//
// Producers share one lock and consumers another, so that the two sides do not block each other.
#pragma once

#include "vantil/concurrent/condition.h"

typedef struct vtl_LinkedBlockingQueueNode {
  void* value;
  struct vtl_LinkedBlockingQueueNode* next;
} vtl_LinkedBlockingQueueNode;

typedef struct vtl_LinkedBlockingQueue {
  vtl_Env* env;
  int32_t capacity;
  vtl_LinkedBlockingQueueNode* ring;  ///< capacity + 2 nodes, handed out in turn
  vtl_LinkedBlockingQueueNode* head;  ///< a dummy; the oldest element follows it
  vtl_LinkedBlockingQueueNode* tail;
  int32_t count;
  uint32_t ringIndex;
  vtl_Lock putLock;
  vtl_Lock takeLock;
  vtl_Condition notFull;
  vtl_Condition notEmpty;
} vtl_LinkedBlockingQueue;

/// The heap bytes that init takes; 0xFFFFFFFF if 32 bits cannot count them.
VTL_API uint32_t vtl_LinkedBlockingQueue_getBufferSize(int32_t capacity);

/// A queue without room. Allocates nothing.
VTL_API vtl_Status vtl_construct_LinkedBlockingQueue(vtl_LinkedBlockingQueue* queue, vtl_Env* env);

/// Init recycles the queue and makes room for `capacity` elements, at least 1. All three refuse a queue that still
/// holds elements with BAD_STATE.
VTL_API vtl_Status vtl_LinkedBlockingQueue_init(vtl_LinkedBlockingQueue* queue, int32_t capacity);
VTL_API vtl_Status vtl_LinkedBlockingQueue_recycle(vtl_LinkedBlockingQueue* queue);
VTL_API vtl_Status vtl_destruct_LinkedBlockingQueue(vtl_LinkedBlockingQueue* queue);

/// How many elements fit, and how many are queued. -1 for a null queue.
VTL_API int32_t vtl_LinkedBlockingQueue_getCapacity(const vtl_LinkedBlockingQueue* queue);
VTL_API int32_t vtl_LinkedBlockingQueue_size(const vtl_LinkedBlockingQueue* queue);

/// 1 if the element was queued, else 0. On a full queue put waits, offer does not, and offerMillis waits until it has
/// not been woken for `millis`.
VTL_API int32_t vtl_LinkedBlockingQueue_put(vtl_LinkedBlockingQueue* queue, void* element);
VTL_API int32_t vtl_LinkedBlockingQueue_offer(vtl_LinkedBlockingQueue* queue, void* element);
VTL_API int32_t vtl_LinkedBlockingQueue_offerMillis(vtl_LinkedBlockingQueue* queue, void* element, int32_t millis);

/// Removes the oldest element, or gives null. On an empty queue they wait as put, offer and offerMillis do.
VTL_API void* vtl_LinkedBlockingQueue_take(vtl_LinkedBlockingQueue* queue);
VTL_API void* vtl_LinkedBlockingQueue_poll(vtl_LinkedBlockingQueue* queue);
VTL_API void* vtl_LinkedBlockingQueue_pollMillis(vtl_LinkedBlockingQueue* queue, int32_t millis);
