#include "vantil/containers/list.h"

#include <utility>

#include "containers/pooled_node.h"

static_assert(sizeof(vtl_List) == 48 && sizeof(vtl_ListNode) == 24);

namespace vtl {
namespace {

/// Makes two nodes neighbours. Null stands for the list's end on that side.
void join(vtl_List& list, vtl_ListNode* first, vtl_ListNode* second) {
  (first ? first->next : list.head) = second;
  (second ? second->prev : list.tail) = first;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_ListFactory(vtl_Factory* factory, vtl_Env* env) { return vtl_construct_Factory(factory, env); }

vtl_Status vtl_construct_List(vtl_List* list, vtl_Env* env) {
  *list = {};
  return vtl_construct_Container(&list->base, env);
}

vtl_Status vtl_destruct_List(vtl_List* list) {
  vtl_List_clear(list);
  return vtl_destruct_Container(&list->base);
}

vtl_Status vtl_List_clear(vtl_List* list) {
  while (list->head) vtl_List_erase(list, list->head);
  return VTL_STATUS_OK;
}

vtl_Status vtl_List_recycle(vtl_List* list) {
  vtl_List_clear(list);
  return vtl_Container_recycle(&list->base);
}

vtl_ListNode* vtl_List_insert(vtl_List* list, uint64_t value, vtl_ListNode* before) {
  vtl_ListNode* node = takeNode(list->base, vtl_ListNode{.value = value});
  if (!node) return nullptr;
  join(*list, before ? before->prev : list->tail, node);
  join(*list, node, before);
  ++list->count;
  return node;
}

vtl_Status vtl_List_erase(vtl_List* list, vtl_ListNode* node) {
  join(*list, node->prev, node->next);
  --list->count;
  return vtl_Factory_free(list->base.factory, node);
}

vtl_ListNode* vtl_List_find(const vtl_List* list, uint64_t value) {
  vtl_ListNode* node = list->head;
  while (node && node->value != value) node = node->next;
  return node;
}

vtl_Status vtl_List_swap(vtl_List* a, vtl_List* b) {
  std::swap(a->head, b->head);
  std::swap(a->tail, b->tail);
  std::swap(a->count, b->count);
  return VTL_STATUS_OK;
}
