// The pixel work of the guided filter, in the order in which it runs. The callers have checked formats and sizes.
#pragma once

#include <cstdint>

#include "image/plane.h"
#include "vantil/concurrent/pel.h"

namespace vtl::guided {

constexpr uint32_t kMaxShrink = 2;

/// The least epsilon that filters at all; a map adds it, so that its zeros divide by no zero.
constexpr float kLeastEpsilon = 1e-12f;

/// The points of a line window of the grid for a window of `window` points.
constexpr int lineLength(int window) { return (window >> 1) | 1; }

/// Whether `apply` takes a rectangle of `height` rows: with shrinking it needs a block and two rows more, below which
/// every row would be border.
constexpr bool canApply(int height, int shrink) { return shrink == 0 || height >= (1 << shrink) + 2; }

/// a in Q7, at most 1, and b in grey levels, for each point of the grid.
struct Coefficients {
  Plane<uint8_t> a, b;
};

/// The way in which a line runs: downward, or else to the right.
struct Direction {
  int dx, dy;
};

constexpr int kDirectionCount = 4;
constexpr Direction kDirections[kDirectionCount] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};

/// Turns the sums over a window of `pixels` guide pixels into its coefficients.
struct Fit {
  double pixels;
  float epsilon;
  const vtl_Image* map = nullptr;  // if any, scales epsilon by its value / 32

  /// Row `y` of `out`. Sum is uint16_t or uint32_t.
  template <class Sum>
  void row(const Coefficients& out, int y, const Sum* sums, const uint32_t* squares) const;
};

/// Sums the guide and its squares over each block of the grid; without shrinking, only squares it.
vtl_Status sumBlocks(vtl_Pel* pel, const vtl_Image& sums, const vtl_Image& squares, Plane<const uint8_t> guide,
                     int shrink);

/// Fits each block on its own.
vtl_Status fitBlocks(vtl_Pel* pel, const Coefficients& out, Plane<const uint16_t> sums, Plane<const uint32_t> squares,
                     int shrink, float epsilon);

/// Gives each point the weighted mean of the lines that end at it. The grid must be higher than 2 * `radius`.
vtl_Status combineLines(vtl_Pel* pel, const Coefficients& out, const Coefficients (&lines)[kDirectionCount],
                        int radius);

/// Replaces the statistics of the guide I by those of a * I + b.
vtl_Status updateGuide(vtl_Pel* pel, const vtl_Image& sums, const vtl_Image& squares, const Coefficients& fitted,
                       int shrink);

/// dst = a * src + b, with the coefficients interpolated to full size. The two planes may be the same.
vtl_Status apply(vtl_Pel* pel, Plane<uint8_t> dst, Plane<const uint8_t> src, const Coefficients& fitted, int shrink);

}  // namespace vtl::guided
