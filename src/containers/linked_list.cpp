#include "vantil/containers/linked_list.h"

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/try.h"
#include "containers/element_type.h"

static_assert(sizeof(vtl_LinkedList) == 192 && sizeof(vtl_LinkedListNode) == 24);

namespace vtl {
namespace {

using List = vtl_LinkedList;
using Node = vtl_LinkedListNode;

constexpr int32_t kNone = -1;

ElementType typeOf(const List& list) { return {{list.env, list.init, list.destroy, list.copy}, list.elementSize}; }

Node* nodeAt(const List& list, int32_t index) {
  return static_cast<Node*>(elementTypeOf(list.nodes).at(list.nodes.data, index));
}

void* elementOf(Node* node) { return node + 1; }
const void* elementOf(const Node* node) { return node + 1; }

// The node array's element callbacks. It grows only when no node is free, so it never moves a destroyed element.

vtl_Status initNode(void* node, void* list) {
  return typeOf(*static_cast<List*>(list)).init(elementOf(static_cast<Node*>(node)));
}

vtl_Status destroyNode(void* slot) {
  auto* node = static_cast<Node*>(slot);
  return node->index == kNone ? VTL_STATUS_OK : typeOf(*node->owner).destroy(elementOf(node));
}

vtl_Status copyNode(void* dstSlot, const void* srcSlot) {
  auto* dst = static_cast<Node*>(dstSlot);
  const auto* src = static_cast<const Node*>(srcSlot);
  *dst = *src;
  return typeOf(*src->owner).assign(elementOf(dst), elementOf(src));
}

// The nodes form a ring through kNone, which stands for the two ends.

int32_t after(const List& list, int32_t index) {
  if (!list.ends) return kNone;
  return index == kNone ? list.ends->head : nodeAt(list, index)->next;
}

int32_t before(const List& list, int32_t index) {
  if (!list.ends) return kNone;
  return index == kNone ? list.ends->tail : nodeAt(list, index)->prev;
}

void join(List& list, int32_t first, int32_t second) {
  if (first == kNone) {
    list.ends->head = second;
  } else {
    nodeAt(list, first)->next = second;
  }
  if (second == kNone) {
    list.ends->tail = first;
  } else {
    nodeAt(list, second)->prev = first;
  }
}

/// The index of an unlinked node whose element has been prepared, or kNone if the heap has run out.
int32_t takeNode(List& list) {
  if (const void* oldest = vtl_ArrayDeque_getFirst(&list.freeIndices)) {
    const int32_t index = *static_cast<const int32_t*>(oldest);
    vtl_ArrayDeque_popFirst(&list.freeIndices);
    initNode(nodeAt(list, index), &list);
    return index;
  }
  const int32_t index = list.nodes.size;
  return vtl_ArrayList_resize(&list.nodes, index + 1) == VTL_STATUS_OK ? index : kNone;
}

vtl_Status insertBefore(List& list, int32_t next, const void* element) {
  if (!list.ends) return VTL_STATUS_BAD_STATE;
  // One of the list's own elements moves with the nodes.
  const int64_t own = elementTypeOf(list.nodes).offsetIn(list.nodes.data, list.nodes.size, element);
  const int32_t index = takeNode(list);
  if (index == kNone) return VTL_STATUS_OUT_OF_MEMORY;
  if (own >= 0) element = static_cast<uint8_t*>(list.nodes.data) + own;

  Node* node = nodeAt(list, index);
  *node = {.owner = &list, .index = index};
  typeOf(list).assign(elementOf(node), element);
  join(list, before(list, next), index);
  join(list, index, next);
  ++list.count;
  return VTL_STATUS_OK;
}

void releaseStorage(List& list) {
  vtl_ArrayList_clear(&list.nodes);
  vtl_ArrayDeque_clear(&list.freeIndices);
  release(list.env, list.ends);
  list.count = 0;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_LinkedList(vtl_LinkedList* list, vtl_Env* env, uint32_t elementSize) {
  *list = {.env = env, .elementSize = elementSize};
  // No heap can serve a size that has saturated.
  vtl_construct_ArrayList(&list->nodes, env, saturate<uint32_t>(uint64_t{sizeof(Node)} + elementSize));
  vtl_construct_ArrayDeque(&list->freeIndices, env, sizeof(int32_t));
  return vtl_ArrayList_setElementFunc(&list->nodes, list, initNode, destroyNode, copyNode);
}

vtl_Status vtl_destruct_LinkedList(vtl_LinkedList* list) {
  releaseStorage(*list);
  *list = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_recycle(vtl_LinkedList* list) {
  vtl_LinkedList_setElementFunc(list, nullptr, nullptr, nullptr, nullptr);
  releaseStorage(*list);
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_init(vtl_LinkedList* list) { return vtl_LinkedList_clear(list); }

vtl_Status vtl_LinkedList_clear(vtl_LinkedList* list) {
  vtl_LinkedList_recycle(list);
  list->ends = allocate<vtl_LinkedListEnds>(list->env, 1);
  if (!list->ends) return VTL_STATUS_OUT_OF_MEMORY;
  *list->ends = {kNone, kNone};
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_setElementFunc(vtl_LinkedList* list, void*, vtl_ElementInit init, vtl_ElementDestroy destroy,
                                         vtl_ElementCopy copy) {
  list->init = init;
  list->destroy = destroy;
  list->copy = copy;
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_add(vtl_LinkedList* list, const void* element) { return insertBefore(*list, kNone, element); }

vtl_Status vtl_LinkedList_insert(vtl_LinkedList* list, const vtl_LinkedListIterator* iterator, const void* element) {
  return insertBefore(*list, iterator->cursor, element);
}

vtl_Status vtl_LinkedList_erase(vtl_LinkedList* list, vtl_LinkedListIterator* iterator) {
  if (iterator->cursor == kNone) return VTL_STATUS_BAD_STATE;
  VTL_TRY(vtl_ArrayDeque_addLast(&list->freeIndices, &iterator->cursor));

  Node* node = nodeAt(*list, iterator->cursor);
  join(*list, node->prev, node->next);
  const vtl_Status status = destroyNode(node);
  node->index = kNone;
  iterator->cursor = node->prev;
  --list->count;
  return status;
}

vtl_Status vtl_LinkedList_toArray(const vtl_LinkedList* list, void* out) {
  if (list->count == 0) return VTL_STATUS_BAD_STATE;
  if (!out) return VTL_STATUS_BAD_ARGUMENT;

  const ElementType type = typeOf(*list);
  vtl_LinkedListIterator iterator{list, kNone};
  for (int32_t i = 0; i < list->count; ++i) type.assign(type.at(out, i), vtl_LinkedListIterator_next(&iterator));
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_first(const vtl_LinkedList* list, vtl_LinkedListIterator* iterator) {
  if (!iterator) return VTL_STATUS_BAD_ARGUMENT;
  *iterator = {list, kNone};
  return VTL_STATUS_OK;
}

vtl_Status vtl_LinkedList_last(const vtl_LinkedList* list, vtl_LinkedListIterator* iterator) {
  return vtl_LinkedList_first(list, iterator);
}

int32_t vtl_LinkedListIterator_hasNext(const vtl_LinkedListIterator* iterator) {
  return after(*iterator->list, iterator->cursor) != kNone;
}

int32_t vtl_LinkedListIterator_hasPrev(const vtl_LinkedListIterator* iterator) {
  return before(*iterator->list, iterator->cursor) != kNone;
}

void* vtl_LinkedListIterator_next(vtl_LinkedListIterator* iterator) {
  iterator->cursor = after(*iterator->list, iterator->cursor);
  return iterator->cursor == kNone ? nullptr : elementOf(nodeAt(*iterator->list, iterator->cursor));
}
