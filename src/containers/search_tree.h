// The steps that every binary search tree shares, for any node with `parent`, `left` and `right` pointers.
#pragma once

#include <cstdint>

namespace vtl {

enum class Side { kLeft, kRight };

constexpr Side opposite(Side side) { return side == Side::kLeft ? Side::kRight : Side::kLeft; }

template <class Node>
Node*& child(Node* node, Side side) {
  return side == Side::kLeft ? node->left : node->right;
}

/// The side of `parent` on which `node` hangs. A null node stands for the parent's one absent child.
template <class Node>
Side sideOf(const Node* node, const Node* parent) {
  return parent->left == node ? Side::kLeft : Side::kRight;
}

/// Where a search ended: at the equal node or, if that is null, at the place for a new one.
template <class Node>
struct Place {
  Node* node;
  Node* parent;  ///< null at the root
  Side side;
};

/// `order(node)` is negative if what is sought lies before the node, positive if after it, and 0 at it.
template <class Node, class Order>
Place<Node> search(Node* root, Order order) {
  Place<Node> place{root, nullptr, Side::kLeft};
  while (place.node) {
    const int32_t sign = order(place.node);
    if (sign == 0) break;
    const Side side = sign < 0 ? Side::kLeft : Side::kRight;
    place = {child(place.node, side), place.node, side};
  }
  return place;
}

/// Hangs a subtree, which may be empty, on one side of `parent`.
template <class Node>
void adopt(Node* parent, Side side, Node* subtree) {
  child(parent, side) = subtree;
  if (subtree) subtree->parent = parent;
}

/// Hangs a new leaf where a search found nothing.
template <class Node>
void attach(Node*& root, const Place<Node>& place, Node* leaf) {
  leaf->parent = place.parent;
  leaf->left = leaf->right = nullptr;
  (place.parent ? child(place.parent, place.side) : root) = leaf;
}

/// Hangs a subtree, which may be empty, where `node` hangs now. `node` keeps its own links.
template <class Node>
void transplant(Node*& root, const Node* node, Node* subtree) {
  Node* parent = node->parent;
  (parent ? child(parent, sideOf(node, parent)) : root) = subtree;
  if (subtree) subtree->parent = parent;
}

/// Cuts out a node with at most one child. Returns that child, which takes its place, or null.
template <class Node>
Node* bypass(Node*& root, const Node* node) {
  Node* heir = node->left ? node->left : node->right;
  transplant(root, node, heir);
  return heir;
}

/// A rotation: lifts the child on one side of `node` into its place, and returns it.
template <class Node>
Node* liftChild(Node*& root, Node* node, Side side) {
  Node* lifted = child(node, side);
  transplant(root, node, lifted);
  adopt(node, side, child(lifted, opposite(side)));
  adopt(lifted, opposite(side), node);
  return lifted;
}

/// The first or last node of a subtree; null if it is empty.
template <class Node>
Node* outermost(Node* subtree, Side side) {
  while (subtree && child(subtree, side)) subtree = child(subtree, side);
  return subtree;
}

/// The next node in ascending order, or null.
template <class Node>
Node* successor(Node* node) {
  if (node->right) return outermost(node->right, Side::kLeft);
  while (node->parent && node->parent->right == node) node = node->parent;
  return node->parent;
}

}  // namespace vtl
