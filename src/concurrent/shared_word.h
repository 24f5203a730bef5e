// Atomic access to the plain words of public records.
#pragma once

#include <atomic>

namespace vtl {

/// Reads a word that other threads may be changing. (std::atomic_ref cannot refer to a constant.)
template <class T>
T atomicLoad(const T& word) {
  return std::atomic_ref(const_cast<T&>(word)).load();
}

}  // namespace vtl
