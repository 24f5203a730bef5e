/*
 * A bounded queue for many producers and consumers that works without locks, on node numbers
 * instead of pointers. Nodes move between a free list and the queue's list, whose head is a dummy
 * node with the oldest value in its successor. Offer links a free node behind the tail and then
 * moves the tail; poll moves the head on by one and frees the old dummy. Heads, tail and links
 * carry a tag that swing raises, so that a word changed and changed back is still noticed.
 */
#include "vantil/concurrent/lock_free_queue.h"

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/shared_word.h"

namespace vtl {
namespace {

using Queue = vtl_ConcurrentLinkedQueue;

constexpr int kTagBits = 12;
constexpr uint32_t kTagMask = (1u << kTagBits) - 1;
constexpr uint32_t kNoNode = UINT32_MAX >> kTagBits;

uint32_t nodeOf(uint32_t word) { return word >> kTagBits; }
// Node 5 with tag 3 gives 5 << 12 | 3 = 20483.
uint32_t tagged(uint32_t node, uint32_t tag) { return node << kTagBits | (tag & kTagMask); }

/// Points `word` at `node` and raises its tag, unless it has changed since it was `seen`.
bool swing(uint32_t& word, uint32_t seen, uint32_t node) {
  // Adding 1 to the whole word raises the tag, and tagged masks off a carry: after node 5 with tag
  // 4095 the new tag is 0, and the node bits come from node alone.
  return std::atomic_ref(word).compare_exchange_strong(seen, tagged(node, seen + 1));
}

/// Points the link of a node that the caller owns at `next`. The tag stays.
void setLink(Queue& queue, uint32_t node, uint32_t next) {
  // Were the tag reset, an offer that read this link before the node was freed and reused could
  // match it again and attach its node in the wrong place.
  const std::atomic_ref link(queue.links[node]);
  link = tagged(next, link);
}

uint32_t popFreeNode(Queue& queue) {
  for (;;) {
    const uint32_t top = atomicLoad(queue.freeHead);
    const uint32_t node = nodeOf(top);
    // kNoNode is tested first because it is no valid index. If another thread has just taken the
    // node, its link may be stale, but the swing then fails on the raised tag.
    if (node == kNoNode || swing(queue.freeHead, top, nodeOf(atomicLoad(queue.links[node])))) return node;
  }
}

void pushFreeNode(Queue& queue, uint32_t node) {
  uint32_t top;
  do {
    top = atomicLoad(queue.freeHead);
    setLink(queue, node, nodeOf(top));
  } while (!swing(queue.freeHead, top, node));
}

/// A node that holds `value` and ends a list; none if the queue is full.
uint32_t newNode(Queue& queue, uint64_t value) {
  const uint32_t node = popFreeNode(queue);
  if (node != kNoNode) {
    // Atomic because a slow poll may still be reading the value from the node's earlier use.
    std::atomic_ref(queue.values[node]).store(value);
    setLink(queue, node, kNoNode);
  }
  return node;
}

bool isValidCapacity(uint32_t capacity) {
  return capacity >= 1 && capacity <= VTL_CONCURRENT_LINKED_QUEUE_MAX_CAPACITY;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ConcurrentLinkedQueue_getBufferSize(uint32_t capacity) {
  // The extra node is the dummy: capacity 100 needs 101 * 12 = 1212 bytes.
  return isValidCapacity(capacity) ? (capacity + 1) * (sizeof(uint64_t) + sizeof(uint32_t)) : UINT32_MAX;
}

vtl_Status vtl_construct_ConcurrentLinkedQueue(Queue* queue, vtl_Env* env) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  *queue = {env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_ConcurrentLinkedQueue_init(Queue* queue, uint32_t capacity) {
  if (!isValidCapacity(capacity)) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(vtl_ConcurrentLinkedQueue_recycle(queue));
  auto* block = allocateZeroed<uint8_t>(queue->env, vtl_ConcurrentLinkedQueue_getBufferSize(capacity));
  if (!block) return VTL_STATUS_OUT_OF_MEMORY;
  queue->capacity = capacity;
  queue->values = reinterpret_cast<uint64_t*>(block);
  queue->links = reinterpret_cast<uint32_t*>(queue->values + capacity + 1);

  queue->freeHead = tagged(kNoNode, 0);
  // Pushed from the highest down, so node 0 is popped first and becomes the dummy below.
  for (uint32_t node = capacity + 1; node-- > 0;) pushFreeNode(*queue, node);
  queue->head = queue->tail = tagged(newNode(*queue, 0), 0);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ConcurrentLinkedQueue_recycle(Queue* queue) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  release(queue->env, queue->values);
  return vtl_construct_ConcurrentLinkedQueue(queue, queue->env);
}

vtl_Status vtl_destruct_ConcurrentLinkedQueue(Queue* queue) {
  VTL_TRY(vtl_ConcurrentLinkedQueue_recycle(queue));
  *queue = {};
  return VTL_STATUS_OK;
}

int32_t vtl_ConcurrentLinkedQueue_getCapacity(const Queue* queue) {
  return queue ? static_cast<int32_t>(queue->capacity) : -1;
}

int32_t vtl_ConcurrentLinkedQueue_size(const Queue* queue) { return queue ? atomicLoad(queue->size) : -1; }

int32_t vtl_ConcurrentLinkedQueue_offer(Queue* queue, uint64_t value) {
  // 0 is refused because poll returns it for an empty queue.
  if (!queue || !queue->values || value == 0) return 0;
  const uint32_t node = newNode(*queue, value);
  if (node == kNoNode) return 0;

  for (;;) {
    const uint32_t tail = atomicLoad(queue->tail);
    uint32_t& link = queue->links[nodeOf(tail)];
    const uint32_t next = atomicLoad(link);
    if (tail != atomicLoad(queue->tail)) continue;
    if (nodeOf(next) != kNoNode) {
      swing(queue->tail, tail, nodeOf(next));  // the tail lags
    } else if (swing(link, next, node)) {
      ++std::atomic_ref(queue->size);
      swing(queue->tail, tail, node);  // fails only if another thread has done it
      return 1;
    }
  }
}

uint64_t vtl_ConcurrentLinkedQueue_poll(Queue* queue) {
  if (!queue || !queue->values) return 0;
  for (;;) {
    const uint32_t head = atomicLoad(queue->head);
    const uint32_t tail = atomicLoad(queue->tail);
    const uint32_t next = nodeOf(atomicLoad(queue->links[nodeOf(head)]));
    if (head != atomicLoad(queue->head)) continue;
    if (next == kNoNode) return 0;
    // The tail must leave this node before the head does, or it would point at a freed node. The
    // value is read before the swing, since afterwards another poll can free its node and an offer
    // can overwrite it.
    if (nodeOf(head) == nodeOf(tail)) {
      swing(queue->tail, tail, next);  // the tail lags
    } else if (const uint64_t value = atomicLoad(queue->values[next]); swing(queue->head, head, next)) {
      --std::atomic_ref(queue->size);
      pushFreeNode(*queue, nodeOf(head));
      return value;
    }
  }
}
