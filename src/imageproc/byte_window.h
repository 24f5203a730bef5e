// Picks neighbouring samples out of 16 bytes of a row: how the resize and the warp gather eight outputs at once.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/simd.h"

namespace vtl {

/// The outputs that share one window, and their lanes.
constexpr simd::Lanes<8> kGroup;
using GroupLanes = simd::Vec<int16_t, kGroup>;

struct Neighbours {
  GroupLanes left, right;
};

/// For each lane, the byte at `first + offset` in a row of `length` and the one `Gap` further on; 0 beyond the row.
/// `first` lies in the row, and `offset + Gap` is at most 15.
template <int Gap = 1>
VTL_INLINE Neighbours pickNeighbours(const uint8_t* row, int length, int first, GroupLanes offsets) {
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
