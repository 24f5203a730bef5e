// Large blocks whose overruns and late uses AddressSanitizer reports, without the cost of fresh pages for each.
#pragma once

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vtl::test {

/// `bytes` of memory with any content. A huge block, as for a huge pitch, is only address space and has no guards.
inline std::shared_ptr<uint8_t> guardedMemory(size_t bytes) {
  constexpr size_t kLargest = 128 << 20, kGuard = 64 << 10;
  const auto reserve = [](size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return static_cast<uint8_t*>(pages);
  };
  if (bytes > kLargest) return {reserve(bytes), [bytes](uint8_t* block) { munmap(block, bytes); }};

  static std::vector<uint8_t*> idle;
  if (idle.empty()) idle.push_back(reserve(kGuard + kLargest + kGuard) + kGuard);
  uint8_t* block = idle.back();
  idle.pop_back();
  ASAN_POISON_MEMORY_REGION(block - kGuard, kGuard + bytes + kGuard);
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
  return {block, [bytes](uint8_t* released) {
            ASAN_POISON_MEMORY_REGION(released, bytes);
            idle.push_back(released);
          }};
}

}  // namespace vtl::test
