// What the containers do to elements that they know only by size and callbacks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/scratch.h"
#include "vantil/containers/element_func.h"

namespace vtl {

/// Stands in for absent callbacks, so that no container has to ask whether there is one.
struct ElementType {
  vtl_ElementFunc func;
  uint32_t size;

  bool operator==(const ElementType& other) const {
    return size == other.size && func.argument == other.func.argument && func.init == other.func.init &&
           func.destroy == other.func.destroy && func.copy == other.func.copy;
  }

  vtl_Status init(void* slot) const { return func.init ? func.init(slot, func.argument) : VTL_STATUS_OK; }
  vtl_Status destroy(void* element) const { return func.destroy ? func.destroy(element) : VTL_STATUS_OK; }
  vtl_Status assign(void* dst, const void* src) const {
    if (func.copy) return func.copy(dst, src);
    std::memmove(dst, src, size);
    return VTL_STATUS_OK;
  }

  /// Makes a raw slot a copy of `src`.
  vtl_Status construct(void* slot, const void* src) const {
    const vtl_Status prepared = init(slot);
    return prepared | assign(slot, src);
  }

  void* at(void* array, int32_t index) const { return static_cast<uint8_t*>(array) + int64_t{index} * size; }

  /// How far into the first `count` slots of `array` the element lies, or -1 if it lies elsewhere. A container that is
  /// handed one of its own elements finds it by this again once its slots have moved.
  int64_t offsetIn(const void* array, int32_t count, const void* element) const {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(element) - reinterpret_cast<uintptr_t>(array);
    return array && count > 0 && offset < uint64_t{static_cast<uint32_t>(count)} * size ? static_cast<int64_t>(offset)
                                                                                        : -1;
  }

  /// Raw slots, or null: also for more of them than an index can count.
  void* allocateSlots(vtl_Env* env, int64_t count) const {
    return count <= INT32_MAX ? allocate<uint8_t>(env, count * size) : nullptr;
  }

  // The same steps on a run of an array's slots, in ascending order.
  void initRun(void* array, int32_t begin, int32_t end) const {
    for (int32_t i = begin; func.init && i < end; ++i) init(at(array, i));
  }
  void destroyRun(void* array, int32_t begin, int32_t end) const {
    for (int32_t i = begin; func.destroy && i < end; ++i) destroy(at(array, i));
  }
  void assignRun(void* dst, void* src, int32_t count) const {
    if (func.copy) {
      for (int32_t i = 0; i < count; ++i) assign(at(dst, i), at(src, i));
    } else if (count > 0) {
      std::memcpy(dst, src, int64_t{count} * size);
    }
  }
};

template <class Container>
ElementType elementTypeOf(const Container& container) {
  return {container.func, container.elementSize};
}

inline vtl_Status setCallbacks(vtl_ElementFunc& func, void* argument, vtl_ElementInit init, vtl_ElementDestroy destroy,
                               vtl_ElementCopy copy) {
  func = {argument ? argument : func.argument, init, destroy, copy};
  return VTL_STATUS_OK;
}

/// The order of elements of `size` bytes: the callback's, else that of their leading bytes as signed integers.
struct ElementOrder {
  vtl_ElementCompare compare;
  uint32_t size;

  int32_t operator()(const void* a, const void* b) const {
    if (compare) return compare(a, b);
    const int32_t first = rank(a);
    const int32_t second = rank(b);
    return (first > second) - (first < second);
  }

 private:
  /// The bytes of a short element go to the top of the word, where its sign belongs.
  int32_t rank(const void* element) const {
    static_assert(std::endian::native == std::endian::little);
    uint32_t word = 0;
    if (size >= sizeof word) [[likely]] {
      std::memcpy(&word, element, sizeof word);
    } else {
      for (uint32_t i = 0; i < size; ++i) word = word >> 8 | uint32_t{static_cast<const uint8_t*>(element)[i]} << 24;
    }
    return static_cast<int32_t>(word);
  }
};

constexpr int32_t kDefaultMinCapacity = 4;

/// An array container with no elements yet: its heap, the size of an element, and callbacks given the heap.
template <class Array>
vtl_Status constructArray(Array* array, vtl_Env* env, uint32_t elementSize) {
  *array = {.env = env, .minCapacity = kDefaultMinCapacity, .elementSize = elementSize, .func = {.argument = env}};
  return VTL_STATUS_OK;
}

/// Drops an array container's elements and memory with its own `clear`, and zeroes its record.
template <class Array>
vtl_Status destructArray(Array* array, vtl_Status (*clear)(Array*)) {
  clear(array);
  *array = {};
  return VTL_STATUS_OK;
}

/// The capacity that an array takes for `size` elements: the next power of two above it, or the minimum.
constexpr int64_t capacityAbove(int32_t size, int32_t minCapacity) {
  return std::max<int64_t>(int64_t{1} << std::bit_width(static_cast<uint32_t>(size)), minCapacity);
}

}  // namespace vtl

/// Defines the exported entries that the array containers `vtl_name` share: the constructor, the destructor, which
/// empties it with its own `vtl_name_clear`, and the setter of the element callbacks.
#define VTL_ARRAY_ENTRIES(name)                                                                               \
  vtl_Status vtl_construct_##name(vtl_##name* array, vtl_Env* env, uint32_t elementSize) {                    \
    return vtl::constructArray(array, env, elementSize);                                                      \
  }                                                                                                           \
  vtl_Status vtl_destruct_##name(vtl_##name* array) { return vtl::destructArray(array, vtl_##name##_clear); } \
  vtl_Status vtl_##name##_setElementFunc(vtl_##name* array, void* argument, vtl_ElementInit init,             \
                                         vtl_ElementDestroy destroy, vtl_ElementCopy copy) {                  \
    return vtl::setCallbacks(array->func, argument, init, destroy, copy);                                     \
  }
