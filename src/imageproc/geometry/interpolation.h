// What the resize and the warp share: Q15 weights, and eight outputs gathered from 16 bytes of a row.
#pragma once

#include <cstring>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "image/plane.h"

namespace vtl {

constexpr int kFractionMask = kOneQ15 - 1;

constexpr int wholePart(int64_t position) { return static_cast<int>(position >> 15); }
constexpr int fractionOf(int64_t position) { return static_cast<int>(position & kFractionMask); }

/// a and b mixed with the Q15 weight of b, still in Q15.
constexpr int64_t mix(int64_t a, int64_t b, int weight) { return a * (kOneQ15 - weight) + b * weight; }

/// Between the sample at (x, y), the one `gap` to its right and the two below them, rounding down at both stages.
/// Bytes keep five more bits after the first.
template <class T>
T interpolateAt(Plane<const T> in, int x, int y, int gap, int fractionX, int fractionY) {
  constexpr int kKeptBits = sizeof(T) == 1 ? 5 : 0;
  const auto across = [&](int row) { return mix(in.at(x, row), in.at(x + gap, row), fractionX) >> (15 - kKeptBits); };
  return static_cast<T>(mix(across(y), across(y + 1), fractionY) >> (15 + kKeptBits));
}

/// The outputs that share one window, and their lanes.
constexpr simd::Lanes<8> kGroup;
using GroupLanes = simd::Vec<int16_t, kGroup>;

struct NeighbourLanes {
  GroupLanes left, right;
};

/// For each lane, the byte at `first + offset` in a row of `length` and the one `Gap` further on; 0 beyond the row.
/// `first` lies in the row, and `offset + Gap` is at most 15.
template <int Gap = 1>
VTL_INLINE NeighbourLanes pickNeighbours(const uint8_t* row, int length, int first, GroupLanes offsets) {
  constexpr simd::Lanes<16> kWindow;
  simd::Vec<uint8_t, kWindow> window;
  if (first <= length - kWindow) [[likely]] {
    window = simd::load(kWindow, row + first);
  } else {
    uint8_t rest[kWindow] = {};
    std::memcpy(rest, row + first, length - first);
    window = simd::load(kWindow, rest);
  }
  const auto indices = simd::reinterpret<uint8_t>(offsets * 0x101 + int16_t{Gap << 8});
  const auto pairs = simd::reinterpret<uint16_t>(simd::shuffleBytes(window, indices));
  return {simd::reinterpret<int16_t>(pairs & 0xFF), simd::reinterpret<int16_t>(pairs >> 8)};
}

}  // namespace vtl
