// A separable filter in row bands that may write over its source.
//
//   return filterThroughRings<uint16_t, 1>(heap, executor, bands, width,
//       [&](uint16_t* sums, int y) { sumAlongRow(sums, src.row(y), width); },
//       [&](int y, const RowWindow<uint16_t, 1>& window) { sumDownColumns(dst.row(y), window, width); });
//
// Each band keeps the horizontally filtered rows around the current one in a ring of its own. In a first phase every
// band filters the rows at its two borders, which its neighbours will overwrite; in the second it reads only rows of
// its own that it has not yet written. So the result depends neither on the bands nor on working in place.
//
// A ring row is whatever the two functions agree on: a filter with two kernels keeps both results side by side in one.
#pragma once

#include <algorithm>
#include <array>

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/bands.h"

namespace vtl {

/// The ring rows for the source rows y - Radius to y + Radius, with the image's first and last row repeated.
template <class T, int Radius>
using RowWindow = std::array<const T*, 2 * Radius + 1>;

/// The two phases one by one. `filterRow(T* ringRow, int y)` fills a ring row from source row y.
template <class T, int Radius>
class RowRings {
 public:
  /// Rings whose rows have `rowLength` elements. False if they could not be had.
  RowRings(vtl_Env* heap, vtl_ParallelExecutor* executor, const Bands& bands, int64_t rowLength)
      : executor_(executor),
        bands_(bands),
        rowLength_(rowLength),
        rings_(heap, std::max<int64_t>(rowLength * kRingRows * bands.count, 1)) {}

  explicit operator bool() const { return static_cast<bool>(rings_); }

  template <class FilterRow>
  vtl_Status cacheBorders(const FilterRow& filterRow) const {
    return forEachBand(executor_, bands_, [&](Rows rows, int band) {
      for (int slot = 0; slot < kRingRows; ++slot) {
        if (slot == kWindowRows - 1) continue;
        const int y = slot < kWindowRows ? rows.first - Radius + slot : rows.end + slot - kWindowRows;
        filterRow(row(band, slot), clampIndex(y, bands_.height));
      }
    });
  }

  /// Calls `writeRow(int y, const RowWindow<T, Radius>&)` for every row, in order within each band.
  template <class FilterRow, class WriteRow>
  vtl_Status slide(const FilterRow& filterRow, const WriteRow& writeRow) const {
    return forEachBand(executor_, bands_, [&](Rows rows, int band) {
      RowWindow<T, Radius> window;
      for (int slot = 0; slot + 1 < kWindowRows; ++slot) window[slot + 1] = row(band, slot);
      int oldest = kWindowRows - 1;
      for (int y : rows) {
        const int beyondBand = y + Radius - rows.end;
        T* newest = row(band, beyondBand < 0 ? oldest : kWindowRows + beyondBand);
        if (beyondBand < 0) filterRow(newest, y + Radius);
        oldest = (oldest + 1) % kWindowRows;
        std::shift_left(window.begin(), window.end(), 1);
        window.back() = newest;
        writeRow(y, window);
      }
    });
  }

 private:
  static constexpr int kWindowRows = 2 * Radius + 1;
  static constexpr int kRingRows = kWindowRows + Radius;  // the window, then the rows below the band

  T* row(int band, int slot) const { return &rings_[(int64_t{band} * kRingRows + slot) * rowLength_]; }

  vtl_ParallelExecutor* executor_;
  Bands bands_;
  int64_t rowLength_;
  Scratch<T> rings_;
};

/// Takes the rings and runs both phases.
template <class T, int Radius, class FilterRow, class WriteRow>
vtl_Status filterThroughRings(vtl_Env* heap, vtl_ParallelExecutor* executor, const Bands& bands, int64_t rowLength,
                              const FilterRow& filterRow, const WriteRow& writeRow) {
  const RowRings<T, Radius> rings(heap, executor, bands, rowLength);
  if (!rings) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(rings.cacheBorders(filterRow));
  return rings.slide(filterRow, writeRow);
}

/// Up to `count` bands, and fewer where they would be so low that their borders were most of the work.
inline Bands ringBands(int height, int count) {
  constexpr int kLeastRows = 8;
  return ceilingBands(height, std::clamp(height / kLeastRows, 1, count));
}

}  // namespace vtl
