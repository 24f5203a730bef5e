// Typed blocks from the environment's heap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "vantil/base/env.h"

namespace vtl {

/// `count` uninitialised elements, or null: also for a negative count and for more bytes than 32 bits can count.
/// Form the count in 64 bits.
template <class T>
T* allocate(vtl_Env* env, int64_t count) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 16);
  if (count < 0 || static_cast<uint64_t>(count) > UINT32_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(vtl_Heap2_malloc(&env->heap, static_cast<uint32_t>(count * sizeof(T))));
}

/// The same, with every element zeroed.
template <class T>
T* allocateZeroed(vtl_Env* env, int64_t count) {
  T* block = allocate<T>(env, count);
  if (block) std::fill_n(block, count, T{});
  return block;
}

/// Returns a block to the heap and nulls the pointer. A null block needs no environment.
template <class T>
void release(vtl_Env* env, T*& block) {
  if (block) vtl_Heap2_free(&env->heap, std::exchange(block, nullptr));
}

/// Uninitialised elements that go back to the heap at the end of the scope. False if they could not be had.
template <class T>
class Scratch {
 public:
  Scratch(vtl_Env* env, int64_t count) : env_(env), data_(allocate<T>(env, count)), size_(data_ ? count : 0) {}
  ~Scratch() { release(env_, data_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  std::span<T> span() const { return {data_, size_}; }
  T& operator[](ptrdiff_t index) const { return data_[index]; }

  /// Hands the block over to a longer-lived owner, which must `release` it.
  T* keep() { return std::exchange(data_, nullptr); }

 private:
  vtl_Env* env_;
  T* data_;
  size_t size_;
};

}  // namespace vtl
