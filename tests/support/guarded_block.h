// Bytes between pages that cannot be touched, on which a stray read or write past an image stops the test.
#pragma once

#include <cstdint>

namespace vtl::test {

/// Bytes between two pages that cannot be touched, every byte of the pages between them set to a pattern that no
/// pixel copies by chance. The bytes asked for end right before the second page, or start right after the first.
class GuardedBlock {
 public:
  GuardedBlock(int64_t bytes, bool atEnd);
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  ~GuardedBlock();

  uint8_t* data() const { return data_; }  // the bytes asked for
  uint8_t* open() const { return open_; }  // the first byte of the pages between
  int64_t span() const { return span_; }   // how many bytes those pages hold

 private:
  int64_t span_;
  uint8_t* open_;
  uint8_t* data_;
};

}  // namespace vtl::test
