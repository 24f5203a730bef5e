#include "vantil/containers/array_list.h"

#include <algorithm>

#include "base/scratch.h"
#include "base/try.h"
#include "containers/element_type.h"

static_assert(sizeof(vtl_ElementFunc) == 32 && sizeof(vtl_ArrayList) == 64);

namespace vtl {
namespace {

/// The block shrinks only when it is this many times too large, so that a size that hovers does not keep moving it.
constexpr int64_t kShrinkFactor = 4;

/// Moves the elements to a block of `capacity` slots. False, with nothing changed, if there is none.
bool reallocate(vtl_ArrayList& list, int64_t capacity) {
  if (capacity == list.capacity) return true;
  const ElementType type = elementTypeOf(list);
  void* block = type.allocateSlots(list.env, capacity);
  if (!block) return false;

  type.initRun(block, 0, list.size);
  type.assignRun(block, list.data, list.size);
  type.destroyRun(list.data, 0, list.size);
  release(list.env, list.data);
  list.data = block;
  list.capacity = static_cast<int32_t>(capacity);
  return true;
}

vtl_Status resize(vtl_ArrayList& list, int32_t size, int32_t minCapacity) {
  const ElementType type = elementTypeOf(list);
  type.destroyRun(list.data, size, list.size);
  list.size = std::min(list.size, size);

  const bool mustGrow = size > list.capacity;
  if (mustGrow || list.capacity > kShrinkFactor * size) {
    if (!reallocate(list, capacityAbove(size, minCapacity)) && mustGrow) return VTL_STATUS_OUT_OF_MEMORY;
  }
  type.initRun(list.data, list.size, size);
  list.size = size;
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

VTL_ARRAY_ENTRIES(ArrayList)

vtl_Status vtl_ArrayList_clear(vtl_ArrayList* list) {
  elementTypeOf(*list).destroyRun(list->data, 0, list->size);
  release(list->env, list->data);
  list->size = list->capacity = 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayList_init(vtl_ArrayList* list) { return vtl_ArrayList_clear(list); }

vtl_Status vtl_ArrayList_recycle(vtl_ArrayList* list) { return vtl_ArrayList_clear(list); }

vtl_Status vtl_ArrayList_resize(vtl_ArrayList* list, int32_t size) {
  return size < 0 ? VTL_STATUS_BAD_ARGUMENT : resize(*list, size, list->minCapacity);
}

vtl_Status vtl_ArrayList_add(vtl_ArrayList* list, const void* element) {
  return vtl_ArrayList_insert(list, list->size, element);
}

vtl_Status vtl_ArrayList_insert(vtl_ArrayList* list, int32_t index, const void* element) {
  if (index < 0 || index > list->size) return VTL_STATUS_BAD_ARGUMENT;
  const ElementType type = elementTypeOf(*list);
  // One of the list's own elements moves with the block, and one slot up if it lies at or after the index.
  const int64_t own = type.offsetIn(list->data, list->size, element);
  VTL_TRY(vtl_ArrayList_resize(list, list->size + 1));

  for (int32_t i = list->size - 1; i > index; --i) type.assign(type.at(list->data, i), type.at(list->data, i - 1));
  if (own >= 0) element = static_cast<uint8_t*>(list->data) + own + (own / type.size >= index ? type.size : 0);
  type.assign(type.at(list->data, index), element);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ArrayList_erase(vtl_ArrayList* list, int32_t index) {
  if (index < 0 || index >= list->size) return VTL_STATUS_BAD_ARGUMENT;

  const ElementType type = elementTypeOf(*list);
  for (int32_t i = index; i < list->size - 1; ++i) type.assign(type.at(list->data, i), type.at(list->data, i + 1));
  return vtl_ArrayList_resize(list, list->size - 1);
}

vtl_Status vtl_ArrayList_copy(vtl_ArrayList* dst, const vtl_ArrayList* src) {
  if (dst == src) return VTL_STATUS_OK;
  const ElementType type = elementTypeOf(*src);
  if (elementTypeOf(*dst) != type) return VTL_STATUS_BAD_ARGUMENT;

  VTL_TRY(resize(*dst, src->size, src->minCapacity));
  dst->minCapacity = src->minCapacity;
  type.assignRun(dst->data, src->data, src->size);
  return VTL_STATUS_OK;
}
