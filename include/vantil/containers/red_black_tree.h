// An ordered set of fixed-size elements, one heap block each.
//
// An operation runs to its end whatever its callbacks return, and ORs their statuses into its own. The compare callback
// gets the key first and a stored element second.
#pragma once

#include "vantil/containers/element_func.h"

typedef uint32_t vtl_RedBlackTreeColor;
enum { VTL_RED_BLACK_TREE_BLACK = 0, VTL_RED_BLACK_TREE_RED = 1 };

typedef struct vtl_RedBlackTreeNode {
  struct vtl_RedBlackTreeNode* parent;
  struct vtl_RedBlackTreeNode* left;
  struct vtl_RedBlackTreeNode* right;
  vtl_RedBlackTreeColor color;
  uint8_t element[4];  ///< runs on for the tree's element size; aligned to 4 bytes only
} vtl_RedBlackTreeNode;

typedef struct vtl_RedBlackTree {
  vtl_Env* env;
  int32_t count;
  vtl_RedBlackTreeNode* root;
  uint32_t elementSize;
  vtl_ElementFunc func;
  vtl_ElementCompare compare;
} vtl_RedBlackTree;

typedef struct vtl_RedBlackTreeIterator {
  const vtl_RedBlackTree* tree;
  vtl_RedBlackTreeNode* current;  ///< the node that comes next; null at the end
} vtl_RedBlackTreeIterator;

/// An empty tree. Allocates nothing.
VTL_API vtl_Status vtl_construct_RedBlackTree(vtl_RedBlackTree* tree, vtl_Env* env, uint32_t elementSize);

/// Registers the element callbacks; see vtl_ElementFunc.
VTL_API vtl_Status vtl_RedBlackTree_setElementFunc(vtl_RedBlackTree* tree, void* argument, vtl_ElementInit init,
                                                   vtl_ElementDestroy destroy, vtl_ElementCopy copy,
                                                   vtl_ElementCompare compare);

/// One operation under four names: destroys and releases every node. The tree stays usable, with its callbacks.
VTL_API vtl_Status vtl_RedBlackTree_clear(vtl_RedBlackTree* tree);
VTL_API vtl_Status vtl_RedBlackTree_init(vtl_RedBlackTree* tree);
VTL_API vtl_Status vtl_RedBlackTree_recycle(vtl_RedBlackTree* tree);
VTL_API vtl_Status vtl_destruct_RedBlackTree(vtl_RedBlackTree* tree);

/// Adds a copy of the element. An equal one that is already there is assigned from it if `replace` is not 0, and is
/// otherwise left alone. OUT_OF_MEMORY leaves the tree as it was.
VTL_API vtl_Status vtl_RedBlackTree_insert(vtl_RedBlackTree* tree, const void* element, uint32_t replace);

/// The stored element that equals the key, or null.
VTL_API void* vtl_RedBlackTree_get(const vtl_RedBlackTree* tree, const void* key);

/// Removes the element that equals the key; BAD_ARGUMENT if there is none. The element before it may move into its
/// node, which ends the life of pointers to either.
VTL_API vtl_Status vtl_RedBlackTree_delete(vtl_RedBlackTree* tree, const void* key);

/// Clears `dst`, then gives it the element size, callbacks and elements of `src`. OUT_OF_MEMORY leaves it empty.
VTL_API vtl_Status vtl_RedBlackTree_copy(vtl_RedBlackTree* dst, const vtl_RedBlackTree* src);

/// Prints nothing and gives OK.
VTL_API vtl_Status vtl_RedBlackTree_print(const vtl_RedBlackTree* tree);

/// Starts an ascending walk.
VTL_API vtl_Status vtl_RedBlackTree_iterator(const vtl_RedBlackTree* tree, vtl_RedBlackTreeIterator* iterator);

/// 1 until the walk is over, then 0.
VTL_API int32_t vtl_RedBlackTreeIterator_hasNext(const vtl_RedBlackTreeIterator* iterator);

/// The walk's next node, or null at the end.
VTL_API vtl_RedBlackTreeNode* vtl_RedBlackTreeIterator_next(vtl_RedBlackTreeIterator* iterator);
