// A small map laid over a larger image, with half-pixel centres, and the blend that a ratio map steers.
#pragma once

#include <array>
#include <cstdint>

#include "image/plane.h"

namespace vtl {

/// The two map rows around an image row.
struct MapRows {
  int upper, lower;
  uint8_t lowerShare;  // Q7
};

MapRows mapRowsAt(int y, int height, int mapHeight);

/// Keeps the two map rows that the current image row lies between, resized to the image's width.
class MapCache {
 public:
  /// `rows` has room for two rows of `width` bytes. Neither the map nor the width is empty.
  MapCache(const vtl_Image& map, uint8_t* rows, int width)
      : map_(plane<const uint8_t>(map)), rows_(tightPlane(rows, width, 2)) {}

  /// The map at `count` columns from `first` on, cut at `limit`.
  void mix(uint8_t* out, MapRows at, int first, int count, uint8_t limit);

 private:
  const uint8_t* stretched(int y);

  Plane<const uint8_t> map_;
  Plane<uint8_t> rows_;
  std::array<int, 2> held_ = {-1, -1};
};

/// Blends `samples` into `target`, which keeps the Q7 share that `ratios` gives.
void blendRow(uint8_t* target, const uint8_t* samples, const uint8_t* ratios, int count);

}  // namespace vtl
