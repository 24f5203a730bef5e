// Tells AddressSanitizer which bytes of a region are out of bounds. In other builds these do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VTL_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTL_ADDRESS_SANITIZER
#endif
#endif

#ifdef VTL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

/// Marks a function whose memory accesses the sanitizers must not judge.
#define VTL_UNSANITIZED __attribute__((no_sanitize("address", "thread")))

namespace vtl {

inline void poison([[maybe_unused]] const void* begin, [[maybe_unused]] size_t bytes) {
#ifdef VTL_ADDRESS_SANITIZER
  __asan_poison_memory_region(begin, bytes);
#endif
}

inline void unpoison([[maybe_unused]] const void* begin, [[maybe_unused]] size_t bytes) {
#ifdef VTL_ADDRESS_SANITIZER
  __asan_unpoison_memory_region(begin, bytes);
#endif
}

}  // namespace vtl
