#include "vantil/concurrent/blocking_queue.h"

#include <algorithm>
#include <utility>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/scoped_lock.h"
#include "concurrent/shared_word.h"
#include "concurrent/waiting.h"

namespace vtl {
namespace {

using Queue = vtl_LinkedBlockingQueue;
using Node = vtl_LinkedBlockingQueueNode;

/// Nodes die in the order of their birth, and at most capacity + 1 are alive, so the ring never laps a live one.
int64_t ringSize(int32_t capacity) { return int64_t{capacity} + 2; }

Node* nextNode(Queue& queue, void* value) {
  Node* node = &queue.ring[queue.ringIndex];
  if (++queue.ringIndex == ringSize(queue.capacity)) queue.ringIndex = 0;
  *node = {value, nullptr};
  return node;
}

/// With the condition's lock held, waits until the count differs from `blockedAt`; false if it still does not.
bool waitWhileCountIs(int32_t blockedAt, Queue& queue, vtl_Condition& condition, int32_t millis) {
  // A wait that times out may still have used up a signal, which no other waiter will get, so the count decides.
  for (bool mayWait = millis != 0; atomicLoad(queue.count) == blockedAt;) {
    if (!mayWait) return false;
    mayWait = awaitSignal(condition, millis) == VTL_STATUS_OK;
  }
  return true;
}

/// Wakes a waiter of the other side. Passing through its lock ensures that it is asleep or has yet to read the count.
void wakeOtherSide(vtl_Condition& condition) {
  { const ScopedLock held(*condition.lock); }
  vtl_Condition_signal(&condition);
}

bool insert(Queue* queue, void* element, int32_t millis) {
  if (!queue || !element) return false;
  int32_t before;
  {
    const ScopedLock held(queue->putLock);
    if (held.status() != VTL_STATUS_OK) return false;
    if (!waitWhileCountIs(queue->capacity, *queue, queue->notFull, millis)) return false;
    Node* node = nextNode(*queue, element);
    std::exchange(queue->tail, node)->next = node;
    before = std::atomic_ref(queue->count)++;
  }
  if (before + 1 < queue->capacity) vtl_Condition_signal(&queue->notFull);
  if (before == 0) wakeOtherSide(queue->notEmpty);
  return true;
}

void* removeOldest(Queue* queue, int32_t millis) {
  if (!queue) return nullptr;
  void* element;
  int32_t before;
  {
    const ScopedLock held(queue->takeLock);
    if (held.status() != VTL_STATUS_OK) return nullptr;
    if (!waitWhileCountIs(0, *queue, queue->notEmpty, millis)) return nullptr;
    queue->head = queue->head->next;
    element = std::exchange(queue->head->value, nullptr);
    before = std::atomic_ref(queue->count)--;
  }
  if (before > 1) vtl_Condition_signal(&queue->notEmpty);
  if (before == queue->capacity) wakeOtherSide(queue->notFull);
  return element;
}

vtl_Status allocateParts(Queue& queue, int32_t capacity) {
  VTL_TRY(vtl_Lock_init(&queue.putLock, VTL_LOCK_REENTRANT));
  VTL_TRY(vtl_Lock_init(&queue.takeLock, VTL_LOCK_REENTRANT));
  VTL_TRY(vtl_Condition_init(&queue.notFull, &queue.putLock));
  VTL_TRY(vtl_Condition_init(&queue.notEmpty, &queue.takeLock));
  queue.ring = allocate<Node>(queue.env, ringSize(capacity));
  return queue.ring ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_LinkedBlockingQueue_getBufferSize(int32_t capacity) {
  const int64_t side = vtl_Lock_getBufferSize(VTL_LOCK_REENTRANT) + vtl_Condition_getBufferSize();
  const int64_t bytes = 2 * side + ringSize(capacity) * int64_t{sizeof(Node)};
  return std::in_range<uint32_t>(bytes) ? static_cast<uint32_t>(bytes) : UINT32_MAX;
}

vtl_Status vtl_construct_LinkedBlockingQueue(Queue* queue, vtl_Env* env) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  *queue = {env};
  return vtl_construct_Lock(&queue->putLock, env) | vtl_construct_Lock(&queue->takeLock, env) |
         vtl_construct_Condition(&queue->notFull, env) | vtl_construct_Condition(&queue->notEmpty, env);
}

vtl_Status vtl_LinkedBlockingQueue_init(Queue* queue, int32_t capacity) {
  if (capacity < 1) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(vtl_LinkedBlockingQueue_recycle(queue));
  if (const vtl_Status status = allocateParts(*queue, capacity); status != VTL_STATUS_OK) {
    return status | vtl_LinkedBlockingQueue_recycle(queue);
  }
  queue->capacity = capacity;
  queue->head = queue->tail = nextNode(*queue, nullptr);
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedBlockingQueue_recycle(Queue* queue) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Env* env = queue->env;
  VTL_TRY(vtl_destruct_LinkedBlockingQueue(queue));
  return vtl_construct_LinkedBlockingQueue(queue, env);
}

vtl_Status vtl_destruct_LinkedBlockingQueue(Queue* queue) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  if (queue->head != queue->tail) return VTL_STATUS_BAD_STATE;
  VTL_TRY(vtl_destruct_Lock(&queue->putLock));
  VTL_TRY(vtl_destruct_Lock(&queue->takeLock));
  VTL_TRY(vtl_destruct_Condition(&queue->notFull));
  VTL_TRY(vtl_destruct_Condition(&queue->notEmpty));
  release(queue->env, queue->ring);
  *queue = {};
  return VTL_STATUS_OK;
}

int32_t vtl_LinkedBlockingQueue_getCapacity(const Queue* queue) { return queue ? queue->capacity : -1; }
int32_t vtl_LinkedBlockingQueue_size(const Queue* queue) { return queue ? atomicLoad(queue->count) : -1; }

int32_t vtl_LinkedBlockingQueue_put(Queue* queue, void* element) { return insert(queue, element, kForever); }
int32_t vtl_LinkedBlockingQueue_offer(Queue* queue, void* element) { return insert(queue, element, 0); }

int32_t vtl_LinkedBlockingQueue_offerMillis(Queue* queue, void* element, int32_t millis) {
  return insert(queue, element, std::max(millis, 0));
}

void* vtl_LinkedBlockingQueue_take(Queue* queue) { return removeOldest(queue, kForever); }
void* vtl_LinkedBlockingQueue_poll(Queue* queue) { return removeOldest(queue, 0); }
void* vtl_LinkedBlockingQueue_pollMillis(Queue* queue, int32_t millis) {
  return removeOldest(queue, std::max(millis, 0));
}
