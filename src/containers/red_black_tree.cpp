#include "vantil/containers/red_black_tree.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/scratch.h"
#include "containers/element_type.h"
#include "containers/search_tree.h"

static_assert(sizeof(vtl_RedBlackTree) == 72 && offsetof(vtl_RedBlackTreeNode, element) == 28);

namespace vtl {
namespace {

using Tree = vtl_RedBlackTree;
using Node = vtl_RedBlackTreeNode;

constexpr vtl_RedBlackTreeColor kBlack = VTL_RED_BLACK_TREE_BLACK;
constexpr vtl_RedBlackTreeColor kRed = VTL_RED_BLACK_TREE_RED;

bool isRed(const Node* node) { return node && node->color == kRed; }

Place<Node> locate(const Tree& tree, const void* key) {
  const ElementOrder order{tree.compare, tree.elementSize};
  return search(tree.root, [&](const Node* node) { return order(key, node->element); });
}

/// A new leaf with a copy of `element`, or null. The statuses are ORed into `status`.
Node* addLeaf(Tree& tree, const Place<Node>& place, vtl_RedBlackTreeColor color, const void* element,
              vtl_Status& status) {
  const int64_t bytes = std::max<int64_t>(offsetof(Node, element) + int64_t{tree.elementSize}, sizeof(Node));
  auto* leaf = reinterpret_cast<Node*>(allocate<uint8_t>(tree.env, bytes));
  if (!leaf) {
    status |= VTL_STATUS_OUT_OF_MEMORY;
    return nullptr;
  }
  leaf->color = color;
  status |= elementTypeOf(tree).construct(leaf->element, element);
  attach(tree.root, place, leaf);
  ++tree.count;
  return leaf;
}

vtl_Status dispose(Tree& tree, Node* node) {
  const vtl_Status status = elementTypeOf(tree).destroy(node->element);
  release(tree.env, node);
  --tree.count;
  return status;
}

vtl_Status disposeSubtree(Tree& tree, Node* node) {
  if (!node) return VTL_STATUS_OK;
  vtl_Status status = disposeSubtree(tree, node->left);
  status |= disposeSubtree(tree, node->right);
  return status | dispose(tree, node);
}

/// Copies a subtree with its shape and colours. False if the heap ran out on the way.
bool copySubtree(Tree& tree, const Place<Node>& place, const Node* source, vtl_Status& status) {
  if (!source) return true;
  Node* copy = addLeaf(tree, place, source->color, source->element, status);
  return copy && copySubtree(tree, {nullptr, copy, Side::kLeft}, source->left, status) &&
         copySubtree(tree, {nullptr, copy, Side::kRight}, source->right, status);
}

/// A rotation in which the two nodes exchange their colours, so that the subtree's top keeps its own.
Node* rotate(Tree& tree, Node* node, Side liftedSide) {
  Node* lifted = liftChild(tree.root, node, liftedSide);
  std::swap(node->color, lifted->color);
  return lifted;
}

/// Restores the rules after `node` has turned red, perhaps under a red parent.
void repairDoubleRed(Tree& tree, Node* node) {
  while (isRed(node->parent)) {
    Node* parent = node->parent;
    Node* grandparent = parent->parent;
    const Side side = sideOf(parent, grandparent);
    Node* uncle = child(grandparent, opposite(side));
    if (!isRed(uncle)) {
      if (sideOf(node, parent) != side) rotate(tree, parent, opposite(side));
      rotate(tree, grandparent, side);
      return;
    }
    parent->color = uncle->color = kBlack;
    grandparent->color = kRed;
    node = grandparent;
  }
  tree.root->color = kBlack;
}

/// Restores the rules after the paths through `node`, a child of `parent` that may be absent, have lost a black node.
void repairMissingBlack(Tree& tree, Node* node, Node* parent) {
  while (parent && !isRed(node)) {
    const Side far = opposite(sideOf(node, parent));
    if (isRed(child(parent, far))) rotate(tree, parent, far);
    Node* sibling = child(parent, far);
    if (isRed(sibling->left) || isRed(sibling->right)) {
      if (!isRed(child(sibling, far))) sibling = rotate(tree, sibling, opposite(far));
      child(sibling, far)->color = kBlack;
      rotate(tree, parent, far);
      return;
    }
    sibling->color = kRed;
    node = std::exchange(parent, parent->parent);
  }
  if (node) node->color = kBlack;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_RedBlackTree(vtl_RedBlackTree* tree, vtl_Env* env, uint32_t elementSize) {
  *tree = {.env = env, .elementSize = elementSize, .func = {.argument = env}};
  return VTL_STATUS_OK;
}

vtl_Status vtl_RedBlackTree_setElementFunc(vtl_RedBlackTree* tree, void* argument, vtl_ElementInit init,
                                           vtl_ElementDestroy destroy, vtl_ElementCopy copy,
                                           vtl_ElementCompare compare) {
  tree->compare = compare;
  return setCallbacks(tree->func, argument, init, destroy, copy);
}

vtl_Status vtl_RedBlackTree_clear(vtl_RedBlackTree* tree) {
  return disposeSubtree(*tree, std::exchange(tree->root, nullptr));
}

vtl_Status vtl_RedBlackTree_init(vtl_RedBlackTree* tree) { return vtl_RedBlackTree_clear(tree); }

vtl_Status vtl_RedBlackTree_recycle(vtl_RedBlackTree* tree) { return vtl_RedBlackTree_clear(tree); }

vtl_Status vtl_destruct_RedBlackTree(vtl_RedBlackTree* tree) { return vtl_RedBlackTree_clear(tree); }

vtl_Status vtl_RedBlackTree_insert(vtl_RedBlackTree* tree, const void* element, uint32_t replace) {
  const Place<Node> place = locate(*tree, element);
  if (place.node) return replace ? elementTypeOf(*tree).assign(place.node->element, element) : VTL_STATUS_OK;

  vtl_Status status = VTL_STATUS_OK;
  if (Node* leaf = addLeaf(*tree, place, kRed, element, status)) repairDoubleRed(*tree, leaf);
  return status;
}

void* vtl_RedBlackTree_get(const vtl_RedBlackTree* tree, const void* key) {
  Node* node = locate(*tree, key).node;
  return node ? node->element : nullptr;
}

vtl_Status vtl_RedBlackTree_delete(vtl_RedBlackTree* tree, const void* key) {
  Node* node = locate(*tree, key).node;
  if (!node) return VTL_STATUS_BAD_ARGUMENT;

  // A node with two children stays, and takes over the element of its predecessor, which has at most one.
  vtl_Status status = VTL_STATUS_OK;
  if (node->left && node->right) {
    Node* predecessor = outermost(node->left, Side::kRight);
    status = elementTypeOf(*tree).assign(node->element, predecessor->element);
    node = predecessor;
  }
  Node* heir = bypass(tree->root, node);
  if (!isRed(node)) repairMissingBlack(*tree, heir, node->parent);
  return status | dispose(*tree, node);
}

vtl_Status vtl_RedBlackTree_copy(vtl_RedBlackTree* dst, const vtl_RedBlackTree* src) {
  if (dst == src) return VTL_STATUS_OK;
  vtl_Status status = vtl_RedBlackTree_clear(dst);
  *dst = {.env = dst->env, .elementSize = src->elementSize, .func = src->func, .compare = src->compare};
  // Part of a tree is not balanced, so it cannot be kept.
  if (!copySubtree(*dst, {}, src->root, status)) status |= vtl_RedBlackTree_clear(dst);
  return status;
}

vtl_Status vtl_RedBlackTree_print(const vtl_RedBlackTree*) { return VTL_STATUS_OK; }

vtl_Status vtl_RedBlackTree_iterator(const vtl_RedBlackTree* tree, vtl_RedBlackTreeIterator* iterator) {
  *iterator = {tree, outermost(tree->root, Side::kLeft)};
  return VTL_STATUS_OK;
}

int32_t vtl_RedBlackTreeIterator_hasNext(const vtl_RedBlackTreeIterator* iterator) {
  return iterator->current != nullptr;
}

vtl_RedBlackTreeNode* vtl_RedBlackTreeIterator_next(vtl_RedBlackTreeIterator* iterator) {
  return iterator->current ? std::exchange(iterator->current, successor(iterator->current)) : nullptr;
}
