// A small map laid over a larger image, with half-pixel centres, and the blend that a ratio map steers.
#pragma once

#include <cstdint>

namespace vtl {

/// Resizes map rows of `mapWidth` bytes to `width`; both are positive.
class RowStretcher {
 public:
  RowStretcher(int mapWidth, int width);

  void operator()(uint8_t* out, const uint8_t* row) const;

 private:
  int64_t position(int x) const { return start_ + x * step_; }

  /// Makes runs from column `x` on while their windows lie within the row, and returns the column after them.
  int windowedRuns(uint8_t* out, const uint8_t* row, int x) const;

  int mapWidth_;
  int width_;
  int64_t start_;  // Q15
  int64_t step_;   // Q15
  int runLimit_;   // no run starts at or after this column
};

/// The two map rows around an image row.
struct MapRows {
  int upper, lower;
  uint8_t lowerShare;  // Q7
};

MapRows mapRowsAt(int y, int height, int mapHeight);

/// Interpolates between two stretched rows, and cuts the result at `limit`.
void mixMapRows(uint8_t* out, const uint8_t* upper, const uint8_t* lower, uint8_t lowerShare, uint8_t limit, int count);

/// Blends `samples` into `target`, which keeps the Q7 share that `ratios` gives.
void blendRow(uint8_t* target, const uint8_t* samples, const uint8_t* ratios, int count);

}  // namespace vtl
