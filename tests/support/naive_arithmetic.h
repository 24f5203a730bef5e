// Rounding and clipping for the reference formulas, which take neither from the library.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>

namespace vtl::test {

/// Drops 15 fraction bits; a half goes up.
template <std::integral T>
T round15(T product) {
  return static_cast<T>((int64_t{product} + 16384) >> 15);
}

inline uint8_t toByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace vtl::test
