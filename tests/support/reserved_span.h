// Address space for descriptors wider than any buffer: reserved, never readable, and never backed by memory.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "vantil/base/status.h"

namespace vtl::test {

class ReservedSpan {
 public:
  explicit ReservedSpan(size_t bytes)
      : bytes_(bytes), base_(mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ReservedSpan(const ReservedSpan&) = delete;
  ReservedSpan& operator=(const ReservedSpan&) = delete;
  ~ReservedSpan() {
    if (base_ != MAP_FAILED) munmap(base_, bytes_);
  }

  bool ok() const { return base_ != MAP_FAILED; }
  uint8_t* at(size_t offset) const { return static_cast<uint8_t*>(base_) + offset; }

 private:
  size_t bytes_;
  void* base_;
};

/// Expects `call` to return `status` without touching a byte of the span: it runs in a child process, which a touch
/// would end with a fault.
template <class Call>
void expectRefusedUntouched(vtl_Status status, Call call) {
  EXPECT_EXIT(std::_Exit(call() == status ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace vtl::test
