#include "vantil/containers/array_deque.h"

#include "base/scratch.h"
#include "base/try.h"
#include "containers/element_type.h"

static_assert(sizeof(vtl_ArrayDeque) == 72);

namespace vtl {
namespace {

bool isEmpty(const vtl_ArrayDeque& deque) { return deque.tail <= deque.head; }

/// Positions stay below twice the capacity.
void* slotAt(const vtl_ArrayDeque& deque, int32_t position) {
  return elementTypeOf(deque).at(deque.buffer, position < deque.capacity ? position : position - deque.capacity);
}

/// Moves the head by one and, if it leaves the ring, both ends by a whole turn.
void stepHead(vtl_ArrayDeque& deque, int32_t step) {
  deque.head += step;
  const int32_t turn = deque.head < 0 ? deque.capacity : deque.head == deque.capacity ? -deque.capacity : 0;
  deque.head += turn;
  deque.tail += turn;
}

/// Moves a full deque to a larger ring, in which every element keeps its position. If `element` is one of the deque's
/// own, it is pointed at its new place.
vtl_Status makeRoom(vtl_ArrayDeque& deque, const void*& element) {
  if (deque.tail - deque.head < deque.capacity) return VTL_STATUS_OK;
  const ElementType type = elementTypeOf(deque);
  const int64_t own = type.offsetIn(deque.buffer, deque.capacity, element);
  const int64_t capacity = capacityAbove(deque.capacity, deque.minCapacity);
  vtl_ArrayDeque grown = deque;
  grown.buffer = type.allocateSlots(deque.env, capacity);
  if (!grown.buffer) return VTL_STATUS_OUT_OF_MEMORY;
  grown.capacity = static_cast<int32_t>(capacity);

  for (int32_t i = deque.head; i < deque.tail; ++i) type.init(slotAt(grown, i));
  for (int32_t i = deque.head; i < deque.tail; ++i) type.assign(slotAt(grown, i), slotAt(deque, i));
  if (own >= 0) {
    const auto slot = static_cast<int32_t>(own / type.size);
    const int32_t position = slot < deque.head ? slot + deque.capacity : slot;
    element = static_cast<uint8_t*>(slotAt(grown, position)) + own % type.size;
  }
  vtl_ArrayDeque_clear(&deque);
  deque = grown;
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

VTL_ARRAY_ENTRIES(ArrayDeque)

vtl_Status vtl_ArrayDeque_clear(vtl_ArrayDeque* deque) {
  const ElementType type = elementTypeOf(*deque);
  for (int32_t i = deque->head; i < deque->tail; ++i) type.destroy(slotAt(*deque, i));
  release(deque->env, deque->buffer);
  deque->head = deque->tail = deque->capacity = 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayDeque_init(vtl_ArrayDeque* deque) { return vtl_ArrayDeque_clear(deque); }

vtl_Status vtl_ArrayDeque_recycle(vtl_ArrayDeque* deque) { return vtl_ArrayDeque_clear(deque); }

vtl_Status vtl_ArrayDeque_addFirst(vtl_ArrayDeque* deque, const void* element) {
  VTL_TRY(makeRoom(*deque, element));
  stepHead(*deque, -1);
  elementTypeOf(*deque).construct(slotAt(*deque, deque->head), element);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayDeque_addLast(vtl_ArrayDeque* deque, const void* element) {
  VTL_TRY(makeRoom(*deque, element));
  elementTypeOf(*deque).construct(slotAt(*deque, deque->tail++), element);
  return VTL_STATUS_OK;
}

void* vtl_ArrayDeque_getFirst(const vtl_ArrayDeque* deque) {
  return isEmpty(*deque) ? nullptr : slotAt(*deque, deque->head);
}

void* vtl_ArrayDeque_getLast(const vtl_ArrayDeque* deque) {
  return isEmpty(*deque) ? nullptr : slotAt(*deque, deque->tail - 1);
}

vtl_Status vtl_ArrayDeque_popFirst(vtl_ArrayDeque* deque) {
  if (isEmpty(*deque)) return VTL_STATUS_BAD_STATE;
  elementTypeOf(*deque).destroy(slotAt(*deque, deque->head));
  stepHead(*deque, 1);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayDeque_popLast(vtl_ArrayDeque* deque) {
  if (isEmpty(*deque)) return VTL_STATUS_BAD_STATE;
  elementTypeOf(*deque).destroy(slotAt(*deque, deque->tail - 1));
  --deque->tail;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayDeque_copy(vtl_ArrayDeque* dst, const vtl_ArrayDeque* src) {
  if (dst == src) return VTL_STATUS_OK;
  const ElementType type = elementTypeOf(*src);
  if (elementTypeOf(*dst) != type) return VTL_STATUS_BAD_ARGUMENT;
  void* ring = src->buffer ? type.allocateSlots(dst->env, src->capacity) : nullptr;
  if (src->buffer && !ring) return VTL_STATUS_OUT_OF_MEMORY;

  vtl_ArrayDeque_clear(dst);
  dst->buffer = ring;
  dst->capacity = src->capacity;
  dst->minCapacity = src->minCapacity;
  for (int32_t i = src->head; i < src->tail; ++i) type.construct(slotAt(*dst, dst->tail++), slotAt(*src, i));
  return VTL_STATUS_OK;
}
