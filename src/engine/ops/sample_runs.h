// Runs: eight consecutive output bytes that are interpolated from one 16-byte window of a source row. A run places its
// samples by Q7 offsets from its first one, which is why it rounds differently from single samples.
#pragma once

#include <cstdint>
#include <utility>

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

/// A value for each of consecutive runs, in all of the run's lanes, modulo 2^16.
template <int Runs>
class RunCounter {
 public:
  RunCounter(int64_t first, int64_t runStep)
      : values_(simd::iota<uint16_t>(kRunLanes<Runs>) / kRunBytes * static_cast<uint16_t>(runStep) +
                static_cast<uint16_t>(first)),
        stride_(static_cast<uint16_t>(Runs * runStep)) {}

  VTL_INLINE auto next() { return std::exchange(values_, values_ + stride_); }

 private:
  simd::Vec<uint16_t, Runs * kRunBytes> values_;
  uint16_t stride_;
};

/// The samples on both sides of each lane's position.
template <class V>
struct Neighbours {
  V left, right;
};

/// Walks along rows, `Runs` runs at a time. A run starts at its Q15 position cut down to Q7, and its window at the
/// sample that holds this position.
template <int Runs, int Channels>
class RunWalker {
 public:
  static constexpr int kRunSamples = kRunBytes / Channels;
  static constexpr int kWindowSamples = kWindowBytes / Channels;

  /// Whether the neighbours of all of a run's samples lie in its window, wherever it starts.
  static bool suits(int64_t step) { return step >= 0 && (runOffset(kRunSamples - 1, step) >> 7) + 2 < kWindowSamples; }

  RunWalker(int64_t start, int64_t step)
      : position_(start),
        runStep_(step * kRunSamples),
        fractions_(2 * position_, 2 * runStep_),
        offsets_(runOffsets<Runs, Channels>(step) | INT16_MIN),  // makes the shuffle clear each lane's high byte
        lanes_(nextLanes()) {}

  /// Q7, of each lane between its neighbours.
  VTL_INLINE RunLanes<Runs> fractions() const { return lanes_ & 127; }

  VTL_INLINE Neighbours<RunLanes<Runs>> neighbours(const uint8_t* row) const {
    const auto pick = [windows = windowsOf(row)](RunLanes<Runs> index) {
      return simd::reinterpret<int16_t>(simd::shuffleBytes(windows, simd::reinterpret<uint8_t>(index)));
    };
    const auto left = (lanes_ >> 7) * Channels + simd::iota<int16_t>(kRunLanes<Runs>) % Channels;
    return {pick(left), pick(left + Channels)};
  }

  VTL_INLINE void advance() {
    position_ += Runs * runStep_;
    lanes_ = nextLanes();
  }

 private:
  VTL_INLINE RunLanes<Runs> nextLanes() { return simd::reinterpret<int16_t>(fractions_.next() >> 9) + offsets_; }

  VTL_INLINE auto windowsOf(const uint8_t* row) const {
    const auto window = [&](int64_t at) {
      return simd::load(simd::Lanes<kWindowBytes>{}, row + (at >> 15) * Channels);
    };
    if constexpr (Runs == 1) {
      return window(position_);
    } else {
      return simd::concat(window(position_), window(position_ + runStep_));
    }
  }

  int64_t position_, runStep_;  // Q15
  RunCounter<Runs> fractions_;  // Q16, so that whole samples drop out
  RunLanes<Runs> offsets_;
  RunLanes<Runs> lanes_;  // Q7, from the start of each run's window
};

}  // namespace vtl
