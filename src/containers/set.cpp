// The balancing is that of an AVL tree, but an erase may leave a node leaning by two levels. The height stays
// logarithmic.
#include "vantil/containers/set.h"

#include <algorithm>
#include <utility>

#include "containers/pooled_node.h"
#include "containers/search_tree.h"

static_assert(sizeof(vtl_Set) == 48 && sizeof(vtl_SetNode) == 40);

namespace vtl {
namespace {

using Node = vtl_SetNode;

Place<Node> locate(const vtl_Set& set, uint64_t key) {
  return search(set.root, [&](const Node* node) {
    return set.compare ? set.compare(key, node->key) : (key > node->key) - (key < node->key);
  });
}

int32_t heightOf(const Node* node) { return node ? node->height : 0; }

void updateHeight(Node* node) {
  if (node) node->height = 1 + std::max(heightOf(node->left), heightOf(node->right));
}

/// Rotates at a node whose subtree on the `heavy` side is at least two levels higher than the other.
void straighten(vtl_Set& set, Node* node, Side heavy) {
  Node* tall = child(node, heavy);
  const int32_t inner = heightOf(child(tall, opposite(heavy)));
  const int32_t outer = heightOf(child(tall, heavy));
  // Level grandchildren take the double rotation on the right and the single one on the left.
  if (inner > outer || (inner == outer && heavy == Side::kRight)) liftChild(set.root, tall, opposite(heavy));
  Node* top = liftChild(set.root, node, heavy);
  updateHeight(top->left);
  updateHeight(top->right);
  updateHeight(top);
}

/// Walks towards the root until a node keeps the height that it had.
void rebalance(vtl_Set& set, Node* node) {
  while (node) {
    const int32_t oldHeight = node->height;
    Node* parent = node->parent;
    updateHeight(node);
    const int32_t lean = heightOf(node->right) - heightOf(node->left);
    if (lean > 1) straighten(set, node, Side::kRight);
    if (lean < -1) straighten(set, node, Side::kLeft);
    if (node->height == oldHeight) return;
    node = parent;
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_SetFactory(vtl_Factory* factory, vtl_Env* env) { return vtl_construct_Factory(factory, env); }

vtl_Status vtl_construct_Set(vtl_Set* set, vtl_Env* env) {
  *set = {};
  return vtl_construct_Container(&set->base, env);
}

vtl_Status vtl_destruct_Set(vtl_Set* set) {
  vtl_Set_recycle(set);
  *set = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Set_clear(vtl_Set* set) {
  for (Node* node = vtl_Set_getFront(set); node;) vtl_Set_erase(set, std::exchange(node, successor(node)));
  return VTL_STATUS_OK;
}

vtl_Status vtl_Set_recycle(vtl_Set* set) {
  vtl_Set_clear(set);
  return vtl_Container_recycle(&set->base);
}

vtl_SetNode* vtl_Set_insert(vtl_Set* set, uint64_t key) {
  const Place<Node> place = locate(*set, key);
  if (place.node) {
    place.node->key = key;
    return place.node;
  }
  Node* leaf = takeNode(set->base, Node{.key = key});
  if (!leaf) return nullptr;
  attach(set->root, place, leaf);
  rebalance(*set, leaf);
  ++set->count;
  return leaf;
}

vtl_Status vtl_Set_erase(vtl_Set* set, vtl_SetNode* node) {
  Node* heir = nullptr;         // takes the node's place
  Node* lowest = node->parent;  // the deepest node whose children change
  if (node->left && node->right) {
    heir = successor(node);
    lowest = heir->parent == node ? heir : heir->parent;
    bypass(set->root, heir);
    transplant(set->root, node, heir);
    adopt(heir, Side::kLeft, node->left);
    adopt(heir, Side::kRight, node->right);
  } else {
    heir = bypass(set->root, node);
  }
  rebalance(*set, lowest);
  rebalance(*set, heir);
  --set->count;
  return vtl_Factory_free(set->base.factory, node);
}

vtl_SetNode* vtl_Set_find(const vtl_Set* set, uint64_t key) { return locate(*set, key).node; }

vtl_SetNode* vtl_Set_getFront(const vtl_Set* set) { return outermost(set->root, Side::kLeft); }

vtl_SetNode* vtl_SetIterator_getNext(vtl_SetNode* node) { return successor(node); }
