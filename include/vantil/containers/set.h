// An ordered set of 64-bit keys in a height-balanced tree whose nodes come from a factory. A node keeps its address and
// its key until it is erased.
//
// Before the first insert, give `base` a factory with elements of at least sizeof(vtl_SetNode), and set `compare`.
#pragma once

#include "vantil/containers/factory.h"

typedef struct vtl_SetNode {
  uint64_t key;
  int32_t height;  ///< 1 for a leaf; after an erase it may overstate
  struct vtl_SetNode* parent;
  struct vtl_SetNode* left;
  struct vtl_SetNode* right;
} vtl_SetNode;

typedef struct vtl_Set {
  vtl_Container base;
  /// Negative if `key` orders before `stored`, positive if after, else 0. Null orders them as unsigned numbers.
  int32_t (*compare)(uint64_t key, uint64_t stored);
  vtl_SetNode* root;
  uint32_t count;
} vtl_Set;

/// The same as vtl_construct_Factory.
VTL_API vtl_Status vtl_construct_SetFactory(vtl_Factory* factory, vtl_Env* env);

/// An empty set without a factory or a `compare`.
VTL_API vtl_Status vtl_construct_Set(vtl_Set* set, vtl_Env* env);

/// Recycles the set and zeroes the record.
VTL_API vtl_Status vtl_destruct_Set(vtl_Set* set);

/// Erases every node. The factory stays attached.
VTL_API vtl_Status vtl_Set_clear(vtl_Set* set);

/// Clears the set and lets go of its factory.
VTL_API vtl_Status vtl_Set_recycle(vtl_Set* set);

/// Stores the key, over an equal one if there is one. Returns its node, or null if a new one cannot be had.
VTL_API vtl_SetNode* vtl_Set_insert(vtl_Set* set, uint64_t key);

/// Gives a node of this set back to the factory.
VTL_API vtl_Status vtl_Set_erase(vtl_Set* set, vtl_SetNode* node);

/// The node whose key equals `key`, or null.
VTL_API vtl_SetNode* vtl_Set_find(const vtl_Set* set, uint64_t key);

/// An ascending walk: the node of the least key, and the node after a given one. Null if there is none.
VTL_API vtl_SetNode* vtl_Set_getFront(const vtl_Set* set);
VTL_API vtl_SetNode* vtl_SetIterator_getNext(vtl_SetNode* node);
