#include "vantil/containers/priority_queue.h"

#include "base/try.h"
#include "containers/element_type.h"
#include "containers/sift.h"

static_assert(sizeof(vtl_PriorityQueue) == 72);

namespace vtl {
namespace {

class ElementSlots {
 public:
  explicit ElementSlots(const vtl_PriorityQueue& queue)
      : data_(queue.heap.data), type_(elementTypeOf(queue.heap)), order_{queue.compare, queue.heap.elementSize} {}

  const void* at(int32_t index) const { return type_.at(data_, index); }
  void put(int32_t index, const void* element) const { type_.assign(type_.at(data_, index), element); }
  bool outranks(const void* a, const void* b) const { return order_(a, b) >= 0; }

 private:
  void* data_;
  ElementType type_;
  ElementOrder order_;
};

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_PriorityQueue(vtl_PriorityQueue* queue, vtl_Env* env, uint32_t elementSize) {
  queue->compare = nullptr;
  return vtl_construct_ArrayList(&queue->heap, env, elementSize);
}

vtl_Status vtl_destruct_PriorityQueue(vtl_PriorityQueue* queue) { return vtl_destruct_ArrayList(&queue->heap); }

vtl_Status vtl_PriorityQueue_setElementFunc(vtl_PriorityQueue* queue, void* argument, vtl_ElementInit init,
                                            vtl_ElementDestroy destroy, vtl_ElementCopy copy,
                                            vtl_ElementCompare compare) {
  queue->compare = compare;
  return vtl_ArrayList_setElementFunc(&queue->heap, argument, init, destroy, copy);
}

vtl_Status vtl_PriorityQueue_clear(vtl_PriorityQueue* queue) { return vtl_ArrayList_clear(&queue->heap); }

vtl_Status vtl_PriorityQueue_init(vtl_PriorityQueue* queue) { return vtl_ArrayList_init(&queue->heap); }

vtl_Status vtl_PriorityQueue_recycle(vtl_PriorityQueue* queue) { return vtl_ArrayList_recycle(&queue->heap); }

vtl_Status vtl_PriorityQueue_add(vtl_PriorityQueue* queue, const void* element) {
  const int32_t hole = queue->heap.size;
  // One of the queue's own elements moves with the storage. The climb stops below its equal, so it never overwrites it.
  const int64_t own = elementTypeOf(queue->heap).offsetIn(queue->heap.data, hole, element);
  VTL_TRY(vtl_ArrayList_resize(&queue->heap, hole + 1));
  if (own >= 0) element = static_cast<uint8_t*>(queue->heap.data) + own;
  siftUp(ElementSlots(*queue), hole, element);
  return VTL_STATUS_OK;
}

void* vtl_PriorityQueue_front(const vtl_PriorityQueue* queue) { return queue->heap.data; }

vtl_Status vtl_PriorityQueue_pop(vtl_PriorityQueue* queue) {
  if (queue->heap.size <= 0) return VTL_STATUS_BAD_STATE;
  const int32_t last = queue->heap.size - 1;
  const ElementSlots slots(*queue);
  siftDown(slots, last, 0, slots.at(last));
  return vtl_ArrayList_resize(&queue->heap, last);
}
