// Integer arithmetic that gives the same result on every processor, for every input.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace vtl {

constexpr int kOneQ7 = 1 << 7;
constexpr int kOneQ10 = 1 << 10;
constexpr int kOneQ15 = 1 << 15;

enum class Rounding { kDown, kNearest };

/// value / 2^bits to the nearest, halves upward, for an integer or a vector of them. `bits` is at least 1.
template <class T>
constexpr auto roundShift(T value, int bits) {
  using Promoted = decltype(+value);
  return (value + ((Promoted{} + 1) << (bits - 1))) >> bits;
}

/// value / divisor upward, for value >= 0 and divisor > 0.
template <std::integral T>
constexpr T ceilDiv(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor != 0);
}

/// The first multiple of `step` at or above value >= 0.
template <std::integral T>
constexpr T roundUp(T value, std::type_identity_t<T> step) {
  return ceilDiv(value, step) * step;
}

/// The value of To that is nearest to an integer.
template <std::integral To, std::integral From>
constexpr To saturate(From value) {
  using Limits = std::numeric_limits<To>;
  if (std::cmp_less(value, Limits::min())) return Limits::min();
  if (std::cmp_greater(value, Limits::max())) return Limits::max();
  return static_cast<To>(value);
}

/// Conversion toward zero as AArch64 does it: out-of-range values saturate and NaN gives 0.
template <std::integral To = int32_t, std::floating_point From>
constexpr To truncateTo(From value) {
  using Limits = std::numeric_limits<To>;
  if (value != value) return 0;
  if (value <= static_cast<From>(Limits::min())) return Limits::min();
  if (value >= static_cast<From>(Limits::max())) return Limits::max();
  return static_cast<To>(value);
}

/// Adds a half away from zero, in the precision of the argument, then converts as `truncateTo` does.
template <std::integral To = int32_t, std::floating_point From>
constexpr To roundTo(From value) {
  return truncateTo<To>(value < 0 ? value - From{0.5} : value + From{0.5});
}

/// Two's-complement arithmetic, for results that are meant to wrap.
template <std::integral T>
constexpr T wrappingAdd(T a, std::type_identity_t<T> b) {
  return static_cast<T>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

template <std::integral T>
constexpr T wrappingSub(T a, std::type_identity_t<T> b) {
  return static_cast<T>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

/// The square root rounded down, by Newton's method from a power of two above it.
constexpr uint32_t floorSqrt(uint32_t value) {
  if (value == 0) return 0;
  uint32_t root = 1u << (std::bit_width(value) + 1) / 2;
  for (uint32_t next = 0; (next = (value / root + root) / 2) < root;) root = next;
  return root;
}

/// An index moved into [0, size): how the filters repeat an image's edge.
constexpr int clampIndex(int index, int size) { return std::max(std::min(index, size - 1), 0); }

}  // namespace vtl
