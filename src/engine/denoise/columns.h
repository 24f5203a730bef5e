// How the noise filters walk a row: a vector of columns at a time, also at the image's edges and where they work in
// place, so that each filter states its arithmetic once.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "base/rows.h"
#include "base/simd.h"
#include "image/plane.h"

namespace vtl::denoise {

/// The columns of row `y` from `first` up to, not including, `end`.
struct Run {
  int y;
  int first;
  int end;
};

/// The bytes of a row.
using Line = std::span<const uint8_t>;

/// The nearest row inside the plane.
inline Line lineOf(Plane<const uint8_t> bytes, int y) {
  return {bytes.clampedRow(y), static_cast<size_t>(bytes.width)};
}

/// In place, the columns of a group are computed together, from what the row held before the group was written.
constexpr int kGroup = 8;

enum class Grouping {
  kNone,    // the filter does not read what it writes
  kGroups,  // in place; a run is a whole number of groups
  kSingly,  // in place, and each column sees its left neighbour's result
};

/// N adjoining columns from `x`, of which `count` are to be written. Only near an edge can a read leave its line, and
/// it then repeats the line's first or last entry.
template <int N, bool kNearEdge>
struct Columns {
  using Values = simd::Vec<int16_t, N>;
  using Pairs = simd::Vec<uint16_t, N>;

  int x;
  int count = N;

  VTL_INLINE static Values splat(int value) { return simd::splat<int16_t>(simd::Lanes<N>{}, value); }

  /// Column c reads byte c + dx.
  VTL_INLINE Values bytes(Line line, ptrdiff_t dx = 0) const {
    const ptrdiff_t first = x + dx;
    if (holds(line, first, N)) return simd::loadAs<int16_t>(simd::Lanes<N>{}, line.data() + first);
    return gather(line, first, 0);
  }

  /// Column c reads pair c + dx; its first byte is the lane's low one.
  VTL_INLINE Pairs pairs(Line line, ptrdiff_t dx = 0) const {
    const ptrdiff_t first = x + dx;
    return holds(line, 2 * first, 2 * N) ? loadPairs(line, first) : gatherPairs(line, first);
  }

  /// Column c reads byte 2 (c + dx) into the lane's low byte. The high byte is undefined.
  VTL_INLINE Pairs evenBytes(Line line, ptrdiff_t dx = 0) const {
    const ptrdiff_t first = x + dx;
    return holds(line, 2 * first, 2 * N) ? loadPairs(line, first) : Pairs(gather(line, first, -1));
  }

  /// Column c reads byte c >> shift, or byte 2 c for a shift of -1.
  VTL_INLINE Values scaled(Line line, int shift) const {
    if (shift == 0) return bytes(line);
    return shift < 0 ? Values(evenBytes(line) & 0xFF) : gather(line, x, shift);
  }

  /// Stores the vector that `compute()` returns, a lane for each column, calling it anew for each group.
  template <class Compute>
  VTL_INLINE void write(uint8_t* row, Grouping grouping, Compute compute) const {
    constexpr size_t kSize = sizeof(compute()) / N;
    const auto put = [&](int lane, size_t lanes) {
      const auto result = compute();
      std::memcpy(row + (x + lane) * kSize, reinterpret_cast<const uint8_t*>(&result) + lane * kSize, lanes * kSize);
    };
    if (grouping == Grouping::kNone) return put(0, kNearEdge ? count : N);
    if (grouping == Grouping::kGroups) {
      static_assert(N <= 2 * kGroup);
      put(0, kGroup);
      if (N > kGroup) put(kGroup, kGroup);
    } else {
      for (int lane = 0; lane < count; ++lane) put(lane, 1);
    }
  }

 private:
  VTL_INLINE static bool holds(Line line, ptrdiff_t first, int size) {
    return !kNearEdge || __builtin_expect(first >= 0 && first + size <= std::ssize(line), true);
  }

  VTL_INLINE static Pairs loadPairs(Line line, ptrdiff_t first) {
    return Pairs(simd::load(simd::Lanes<2 * N>{}, line.data() + 2 * first));
  }

  [[gnu::noinline]] static Values gather(Line line, int first, int shift) {
    Values values = {};
    for (int i = 0; i < N; ++i) values[i] = line[clampIndex(2 * (first + i) >> (shift + 1), line.size())];
    return values;
  }

  [[gnu::noinline]] static Pairs gatherPairs(Line line, int first) {
    Pairs values = {};
    for (int i = 0; i < N; ++i) {
      const int at = 2 * clampIndex(first + i, line.size() / 2);
      values[i] = line[at] | line[at + 1] << 8;
    }
    return values;
  }
};

/// Calls `step(columns)` along a run, for a filter that reads up to `reach` to either side in lines of `width` columns.
template <class Step>
[[gnu::flatten]] VTL_INLINE void forEachColumns(Run run, int width, int reach, Step step) {
  constexpr int kFull = simd::kFull<int16_t>;
  const int lastFull = std::min(run.end, width - reach) - kFull;
  for (int x = run.first; x < run.end; x += kGroup) {
    if (x >= reach) {
      for (; x <= lastFull; x += kFull) step(Columns<kFull, false>{x});
    }
    if (x < run.end) step(Columns<kGroup, true>{x, std::min(kGroup, run.end - x)});
  }
}

}  // namespace vtl::denoise
