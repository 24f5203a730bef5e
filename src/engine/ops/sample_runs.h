// Runs: eight consecutive output bytes that are interpolated from the same two source rows. A run starts at its
// position rounded to Q7 and places its samples by Q7 offsets from there, which is why it rounds differently from
// single samples. It truncates to whole levels along the rows, and rounds between them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "engine/ops/line_sampler.h"

namespace vtl {

/// The Q7 offset of sample `k` of a run with a Q15 step.
constexpr int64_t runOffset(int k, int64_t step) { return roundShift(k * step, 8); }

/// runOffset for every lane of consecutive runs, modulo 2^16, where a sample has `Channels` bytes.
template <int Channels, int N>
VTL_INLINE simd::Vec<int16_t, N> runOffsets(simd::Lanes<N> lanes, int64_t step) {
  const auto k = simd::iota<uint16_t>(lanes) % kRunBytes / Channels;
  return simd::reinterpret<int16_t>(k * static_cast<uint16_t>(step >> 8) +
                                    ((k * static_cast<uint16_t>(step & 255) + 128) >> 8));
}

// ---- Whole vectors of runs, in byte lanes
//
// Between the frames of a burst the step is about one sample. Such a line slips by less than a sample within a vector,
// so each lane's left neighbour lies in one of two plain loads.

constexpr int kRunsPerVector = simd::kBytes / kRunBytes;

/// Q15: what the rounding of a run's start and that of an offset add up to.
constexpr int kRunRoundingError = 256;

template <int Channels>
bool suitsRunVectors(int64_t step) {
  return std::abs(step - kOneQ15) * (simd::kBytes / Channels) < kOneQ15 - 2 * kRunRoundingError;
}

/// One coordinate of each lane: Q7, modulo two samples.
template <int Channels>
class RunCoordinates {
 public:
  /// For the first sample at `start`; both are Q15.
  RunCoordinates(int64_t start, int64_t step) {
    const auto run = simd::iota<uint16_t>(simd::kFull<uint16_t>) / (kRunBytes / 2);
    starts_ = run * static_cast<uint16_t>(step * (kRunBytes / Channels)) + static_cast<uint16_t>(start + 128);
    const auto offsets = simd::reinterpret<uint8_t>(runOffsets<Channels>(simd::kFull<int16_t>, step));
    offsets_ = simd::permute<simd::kBytes>(offsets, offsets, [](int i) { return (i & ~15) + i % kRunBytes * 2; });
  }

  VTL_INLINE simd::Vec<uint8_t> lanes() const {
    const auto starts = simd::reinterpret<uint8_t>(starts_);
    return simd::permute<simd::kBytes>(starts, starts, [](int i) { return i | 1; }) + offsets_;
  }

  VTL_INLINE RunCoordinates movedBy(int64_t distance) const {
    RunCoordinates moved = *this;
    moved.starts_ += static_cast<uint16_t>(distance);
    return moved;
  }

 private:
  simd::Vec<uint16_t> starts_;  // Q15
  simd::Vec<uint8_t> offsets_;
};

/// Makes up to `count` vectors of a line whose step suits, all from the row of its start and the one below. It stops
/// where a load would leave the row, and returns how many it made. Out of line, so that its loop has all the registers.
template <int Channels>
[[gnu::noinline]] int makeRunVectors(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count) {
  constexpr int kSamples = simd::kBytes / Channels;
  const int64_t slip = line.dx - kOneQ15, dx = kSamples * line.dx, dy = kSamples * line.dy;
  // No lane falls further than this behind where a step of one would take it.
  const int64_t lag = kRunRoundingError - std::min<int64_t>(slip * kSamples, 0);
  int64_t x = line.start.x - lag;
  if (x < 0) return 0;
  while (count > 0 && ((x + (count - 1) * dx) >> 15) + kSamples + 2 > src.width) --count;

  const RunCoordinates<Channels> across(lag, slip);
  RunCoordinates<Channels> down(line.start.y & 32767, line.dy);
  const uint8_t *const top = src.data + line.start.row() * src.pitch, *const bottom = top + src.pitch;
  auto nextColumns = across.movedBy(x & 32767).lanes();  // a round ahead, since everything else waits for them
  for (int left = count; left > 0; --left, out += simd::kBytes, x += dx, down = down.movedBy(dy)) {
    const auto columns = std::exchange(nextColumns, across.movedBy((x + dx) & 32767).lanes());
    const auto slipped = simd::reinterpret<int8_t>(columns) < 0;
    const auto alongRow = [&](const uint8_t* row) {
      const auto at = [&](int i) { return simd::load(simd::kFull<uint8_t>, row + ((x >> 15) + i) * Channels); };
      return simd::lerpQ7<Rounding::kDown>(slipped ? at(1) : at(0), slipped ? at(2) : at(1), columns & 127);
    };
    simd::store(out, simd::lerpQ7(alongRow(top), alongRow(bottom), down.lanes()));
  }
  return count;
}

}  // namespace vtl
