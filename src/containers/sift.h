// The two moves that keep a binary heap in order.
//
// `Slots` has `at(index)`, `put(index, item)` and `outranks(a, b)`, which is true if `a` may stay above `b`. Its answer
// for equal items is a queue's whole tie rule.
#pragma once

#include <cstdint>

namespace vtl {

/// Puts `item` into the vacant slot `hole` or one above it, moving down the parents that do not outrank it.
template <class Slots, class Item>
void siftUp(const Slots& slots, int32_t hole, Item item) {
  while (hole > 0) {
    const int32_t parent = (hole - 1) / 2;
    if (slots.outranks(slots.at(parent), item)) break;
    slots.put(hole, slots.at(parent));
    hole = parent;
  }
  slots.put(hole, item);
}

/// Puts `item` into the vacant slot `hole` or one below it, moving up the children that it does not outrank.
template <class Slots, class Item>
void siftDown(const Slots& slots, int32_t size, int32_t hole, Item item) {
  while (hole < size / 2) {
    int32_t child = 2 * hole + 1;
    if (child + 1 < size && slots.outranks(slots.at(child + 1), slots.at(child))) ++child;
    if (slots.outranks(item, slots.at(child))) break;
    slots.put(hole, slots.at(child));
    hole = child;
  }
  slots.put(hole, item);
}

}  // namespace vtl
