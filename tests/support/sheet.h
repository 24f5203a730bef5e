// Images laid out by hand in one block of bytes, to see what an operation makes of images that share it.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "support/operation_harness.h"

namespace vtl::test {

/// A block of random bytes.
class Sheet {
 public:
  explicit Sheet(size_t size, uint32_t seed = 7) : bytes_(size) {
    std::mt19937 random(seed);
    for (uint8_t& byte : bytes_) byte = static_cast<uint8_t>(random());
  }

  /// An external image whose plane i has its first row `offsets[i]` bytes into the sheet and rows `pitches[i]` apart;
  /// a negative pitch runs upward.
  vtl_Image image(int width, int height, vtl_ImageFormat format, std::array<ptrdiff_t, 3> offsets,
                  std::array<int32_t, 3> pitches) {
    const auto at = [&](int i) { return i < layoutOf(format).planeCount() ? bytes_.data() + offsets[i] : nullptr; };
    return {width, height, format, 1, at(0), at(1), at(2), pitches[0], pitches[1], pitches[2]};
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

enum class Outcome { kRefused, kAsApart };

/// Runs `operation` from `src` into `dst`, both in `sheet`, without and with workers. Expects either BAD_ARGUMENT and
/// no byte of the sheet changed, or OK and in `dst` the pixels that the same images in buffers of their own give.
inline void expectOnSheet(Outcome outcome, const Operation& operation, Sheet& sheet, const vtl_Image& dst,
                          const vtl_Image& src) {
  TestHeap heap;
  TestPool pool(heap.env(), 3);
  const uint32_t used = heap.used();
  const std::vector<uint8_t> before = sheet.bytes();
  TestImage apart(dst, 0);
  {
    TestImage from(src, 0);
    vtl_ImageProc proc = {heap.env()};
    ASSERT_OK(operation({heap.env(), nullptr, nullptr, &proc}, &apart, &from)) << "in buffers of their own";
  }
  for (const bool withWorkers : {false, true}) {
    SCOPED_TRACE(withWorkers ? "with workers" : "on the calling thread");
    sheet.bytes() = before;
    vtl_ImageProc proc = {heap.env(), withWorkers ? pool.get() : nullptr};
    vtl_Image to = dst, from = src;
    to.env = from.env = heap.env();
    const vtl_Status status = operation({heap.env(), proc.executor, nullptr, &proc}, &to, &from);
    if (outcome == Outcome::kRefused) {
      EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(sheet.bytes() == before) << "a refusal wrote";
    } else {
      EXPECT_OK(status);
      EXPECT_TRUE(samePixels(to, apart));
    }
  }
  EXPECT_EQ(heap.used(), used) << "bytes leaked";
}

}  // namespace vtl::test
