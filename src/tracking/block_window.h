// The 7 x 7 pixels that a block matcher compares, as vectors.
#pragma once

#include <array>

#include "base/simd.h"
#include "image/plane.h"

namespace vtl {

constexpr int kWindowRadius = 3;
constexpr int kWindowSide = 2 * kWindowRadius + 1;
constexpr int kWindowArea = kWindowSide * kWindowSide;

/// The last lane of each row is 0.
using WindowRow = simd::Vec<int16_t, 8>;
using Window = std::array<WindowRow, kWindowSide>;

/// Whether a matcher can read the image: one of some size must have its plane of bytes.
inline bool isMatchable(const vtl_Image& image) { return isReadableAs(image, VTL_FORMAT_UINT8); }

/// Whether the image has `margin` pixels on every side of (x, y).
inline bool hasMargin(const vtl_Image& image, int64_t x, int64_t y, int64_t margin) {
  return contains(image, x - margin, y - margin, 2 * margin + 1, 2 * margin + 1);
}

/// The window around (x, y). It reads no other pixel.
VTL_INLINE Window loadWindow(Plane<const uint8_t> image, int x, int y) {
  static_assert(std::endian::native == std::endian::little);
  const auto fourAt = [](const uint8_t* at) -> uint64_t {
    return std::bit_cast<uint32_t>(simd::load(simd::Lanes<4>{}, at));
  };
  Window window;
  for (int r = 0; r < kWindowSide; ++r) {
    const uint8_t* middle = &image.at(x, y - kWindowRadius + r);
    const uint64_t pixels = fourAt(middle - kWindowRadius) | fourAt(middle) << 8 * kWindowRadius;
    window[r] = simd::convert<int16_t>(std::bit_cast<simd::Vec<uint8_t, 8>>(pixels));
  }
  return window;
}

}  // namespace vtl
