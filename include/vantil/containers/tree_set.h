// An ordered set of fixed-size elements: a vtl_RedBlackTree, with its statuses, that keeps its nodes to itself.
#pragma once

#include "vantil/containers/red_black_tree.h"

typedef struct vtl_TreeSet {
  uint64_t reserved;
  vtl_RedBlackTree tree;
} vtl_TreeSet;

typedef vtl_RedBlackTreeIterator vtl_TreeSetIterator;

/// An empty set. Allocates nothing.
VTL_API vtl_Status vtl_construct_TreeSet(vtl_TreeSet* set, vtl_Env* env, uint32_t elementSize);

/// Clears the set and zeroes the record, whatever the status.
VTL_API vtl_Status vtl_destruct_TreeSet(vtl_TreeSet* set);

/// Registers the element callbacks; see vtl_ElementFunc.
VTL_API vtl_Status vtl_TreeSet_setElementFunc(vtl_TreeSet* set, void* argument, vtl_ElementInit init,
                                              vtl_ElementDestroy destroy, vtl_ElementCopy copy,
                                              vtl_ElementCompare compare);

/// One operation under three names: destroys the elements. The callbacks stay.
VTL_API vtl_Status vtl_TreeSet_clear(vtl_TreeSet* set);
VTL_API vtl_Status vtl_TreeSet_init(vtl_TreeSet* set);
VTL_API vtl_Status vtl_TreeSet_recycle(vtl_TreeSet* set);

/// Adds a copy of the element, unless an equal one is there: that one stays, and the status is OK.
VTL_API vtl_Status vtl_TreeSet_add(vtl_TreeSet* set, const void* element);

/// 1 if an element equals the key, else 0.
VTL_API int32_t vtl_TreeSet_contains(const vtl_TreeSet* set, const void* key);

/// Removes the element that equals the key; BAD_ARGUMENT if there is none.
VTL_API vtl_Status vtl_TreeSet_remove(vtl_TreeSet* set, const void* key);

/// As vtl_RedBlackTree_copy.
VTL_API vtl_Status vtl_TreeSet_copy(vtl_TreeSet* dst, const vtl_TreeSet* src);

/// Starts an ascending walk.
VTL_API vtl_Status vtl_TreeSet_iterator(const vtl_TreeSet* set, vtl_TreeSetIterator* iterator);

/// 1 until the walk is over, then 0.
VTL_API int32_t vtl_TreeSetIterator_hasNext(const vtl_TreeSetIterator* iterator);

/// The walk's next element, in its place in the set, or null at the end.
VTL_API void* vtl_TreeSetIterator_next(vtl_TreeSetIterator* iterator);
