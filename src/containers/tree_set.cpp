/*
 * Implements a set by forwarding to the red-black tree that the struct embeds, with the element's
 * size and functions kept by that tree. Statuses come back from it unchanged, and iterators are
 * handed to it as they are.
 */
#include "vantil/containers/tree_set.h"

static_assert(sizeof(vtl_TreeSet) == 80);

vtl_Status vtl_construct_TreeSet(vtl_TreeSet* set, vtl_Env* env, uint32_t elementSize) {
  return vtl_construct_RedBlackTree(&set->tree, env, elementSize);
}

vtl_Status vtl_destruct_TreeSet(vtl_TreeSet* set) {
  // The status is kept while the tree still has its fields, because the set is zeroed next, even
  // if clearing failed. After that it must be constructed again before use.
  const vtl_Status status = vtl_TreeSet_clear(set);
  *set = {};
  return status;
}

vtl_Status vtl_TreeSet_setElementFunc(vtl_TreeSet* set, void* argument, vtl_ElementInit init,
                                      vtl_ElementDestroy destroy, vtl_ElementCopy copy, vtl_ElementCompare compare) {
  return vtl_RedBlackTree_setElementFunc(&set->tree, argument, init, destroy, copy, compare);
}

vtl_Status vtl_TreeSet_clear(vtl_TreeSet* set) { return vtl_RedBlackTree_clear(&set->tree); }

vtl_Status vtl_TreeSet_init(vtl_TreeSet* set) { return vtl_RedBlackTree_init(&set->tree); }

vtl_Status vtl_TreeSet_recycle(vtl_TreeSet* set) { return vtl_RedBlackTree_recycle(&set->tree); }

vtl_Status vtl_TreeSet_add(vtl_TreeSet* set, const void* element) {
  // The flag asks the tree to leave an element alone that compares equal to the new one.
  return vtl_RedBlackTree_insert(&set->tree, element, /*replace=*/0);
}

int32_t vtl_TreeSet_contains(const vtl_TreeSet* set, const void* key) {
  return vtl_RedBlackTree_get(&set->tree, key) != nullptr;
}

vtl_Status vtl_TreeSet_remove(vtl_TreeSet* set, const void* key) { return vtl_RedBlackTree_delete(&set->tree, key); }

vtl_Status vtl_TreeSet_copy(vtl_TreeSet* dst, const vtl_TreeSet* src) {
  return vtl_RedBlackTree_copy(&dst->tree, &src->tree);
}

vtl_Status vtl_TreeSet_iterator(const vtl_TreeSet* set, vtl_TreeSetIterator* iterator) {
  return vtl_RedBlackTree_iterator(&set->tree, iterator);
}

int32_t vtl_TreeSetIterator_hasNext(const vtl_TreeSetIterator* iterator) {
  return vtl_RedBlackTreeIterator_hasNext(iterator);
}

void* vtl_TreeSetIterator_next(vtl_TreeSetIterator* iterator) {
  vtl_RedBlackTreeNode* node = vtl_RedBlackTreeIterator_next(iterator);
  // The pointer is the one the node holds, not a copy made here; null when the iterator yields no
  // node.
  return node ? node->element : nullptr;
}
