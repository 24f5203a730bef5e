// Runs: eight consecutive output bytes that are interpolated from one 16-byte window of a source row. A run places its
// samples by Q7 offsets from its first one, which is why it rounds differently from single samples.
#pragma once

#include <cstdint>

#include "base/simd.h"

namespace vtl {

constexpr int kRunBytes = 8;
constexpr int kWindowBytes = 16;

/// How many runs a vector of 16-bit lanes holds.
constexpr int kRunsPerVector = simd::kFull<int16_t> / kRunBytes;

template <int Runs>
using RunLanes = simd::Vec<int16_t, Runs * kRunBytes>;

template <int Runs>
constexpr simd::Lanes<Runs * kRunBytes> kRunLanes;

/// The Q7 offset of sample `k` of a run with a Q15 step.
constexpr int64_t runOffset(int k, int64_t step) { return (128 + k * step) >> 8; }

/// runOffset for every lane, modulo 2^16, where a sample has `Channels` bytes.
template <int Runs, int Channels>
VTL_INLINE RunLanes<Runs> runOffsets(int64_t step) {
  const auto k = simd::iota<uint16_t>(kRunLanes<Runs>) % kRunBytes / Channels;
  return simd::reinterpret<int16_t>(k * static_cast<uint16_t>(step >> 8) +
                                    ((k * static_cast<uint16_t>(step & 255) + 128) >> 8));
}

/// The fractions of the Q15 positions at which consecutive runs start, each in all lanes of its run.
template <int Runs>
class RunFractions {
 public:
  RunFractions(int64_t first, int64_t runStep)
      : positions_(simd::iota<uint16_t>(kRunLanes<Runs>) / kRunBytes * static_cast<uint16_t>(runStep) +
                   static_cast<uint16_t>(first)),
        stride_(static_cast<uint16_t>(Runs * runStep)) {}

  VTL_INLINE RunLanes<Runs> next() {
    const auto fractions = simd::reinterpret<int16_t>(positions_ & 32767);
    positions_ += stride_;
    return fractions;
  }

 private:
  simd::Vec<uint16_t, Runs * kRunBytes> positions_;
  uint16_t stride_;
};

/// The samples on both sides of each lane's position.
template <class V>
struct Neighbours {
  V left, right;
};

/// Reads the neighbours for consecutive runs, the first of which starts at the Q15 position `x` of a row. `offsets`
/// are Q7 from the start of the sample that holds a run's position, and must keep both neighbours within its window.
template <int Runs, int Channels>
VTL_INLINE Neighbours<RunLanes<Runs>> pickNeighbours(const uint8_t* row, int64_t x, int64_t runStep,
                                                     RunLanes<Runs> offsets) {
  const auto window = [&](int64_t at) { return simd::load(simd::Lanes<kWindowBytes>{}, row + (at >> 15) * Channels); };
  const auto windows = [&] {
    if constexpr (Runs == 1) {
      return window(x);
    } else {
      return simd::concat(window(x), window(x + runStep));
    }
  }();
  const auto pick = [&](RunLanes<Runs> index) {
    return simd::reinterpret<int16_t>(simd::shuffleBytes(windows, simd::reinterpret<uint8_t>(index)));
  };
  // The sign bit makes the shuffle clear a lane's high byte.
  const auto channel = simd::iota<int16_t>(kRunLanes<Runs>) % Channels + INT16_MIN;
  const auto left = (offsets >> 7) * Channels + channel;
  return {pick(left), pick(left + Channels)};
}

}  // namespace vtl
