// The guided filter one point at a time, with none of the library's shortcuts.
#pragma once

#include <cmath>

#include "support/naive_windows.h"

namespace vtl::test {

// The constructor reduces the pixels to block moments, the fit functions turn these into
// coefficients, and apply or smoothGuide uses them. A slope `a` counts in 128ths and an offset `b`
// in pixel values, so a pixel p becomes a * p / 128 + b.
struct Model {
  struct Coefficients {
    Grid a, b;
  };

  // Stays declared before `sums` and `squares`: members are initialized in this order, and
  // blockSums reads it for both of them.
  int shrink;
  Grid guide, sums, squares;

  Model(const Grid& pixels, int numShrink)
      : shrink(numShrink), guide(pixels), sums(blockSums(pixels)), squares(blockSums(squared(pixels))) {}

  /// Every grid point has the epsilon `epsilon(x, y)`.
  template <class Epsilon>
  Coefficients fitLines(int window, Epsilon epsilon) const {
    // The window in blocks is made odd, then halved and made odd again: a window of 16 with shrink
    // 1 gives 8 | 1 = 9, then 4 | 1 = 5, so r = 2.
    const int length = (((window >> shrink) | 1) >> 1) | 1, r = length / 2;
    const int directions[][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    std::vector<Coefficients> lines;
    for (const auto& [dx, dy] : directions) {
      lines.push_back(fit(sums.lineSums(dx, dy, r), squares.lineSums(dx, dy, r), length, epsilon));
    }
    // Blends the lines centred r steps before and after the point in each of the four directions,
    // so that every one of these eight lines ends on the point itself.
    const auto combined = [&](Grid Coefficients::*which) {
      return Grid(sums.width, sums.height, [&](int x, int y) {
        int64_t total = 0, sum = 0;
        for (int i = 0; i < 8; ++i) {
          const int u = x + (i % 2 ? r : -r) * directions[i / 2][0], v = y + (i % 2 ? r : -r) * directions[i / 2][1];
          if (!sums.has(u, v)) continue;
          // Flat lines count most: a = 128 has the weight 1 and a = 0 the weight 16513. No weight
          // is 0, so one centre inside the grid is enough for a positive total.
          const int64_t c = 128 - lines[i / 2].a(u, v), weight = c * c + c + 1;
          total += weight;
          sum += weight * (lines[i / 2].*which)(u, v);
        }
        return (sum + total / 2) / total;
      });
    };
    return {combined(&Coefficients::a), combined(&Coefficients::b)};
  }

  Coefficients fitLines(int window, float epsilon) const {
    return fitLines(window, [=](int, int) { return epsilon; });
  }

  Coefficients fitSquares(int window, float epsilon) const {
    const int side = (window >> shrink) | 1, r = side / 2;
    const auto sum = [&](const Grid& grid) { return grid.lineSums(1, 0, r).lineSums(0, 1, r); };
    const auto mean = [&](const Grid& grid) { return grid.lineMeans(1, 0, r, 15).lineMeans(0, 1, r, 15); };
    // Sums along rows and then columns cover a square, hence side * side points. The coefficients
    // of all squares around a point are then averaged over a window of the same radius.
    const Coefficients raw = fit(sum(sums), sum(squares), side * side, [=](int, int) { return epsilon; });
    return {mean(raw.a), mean(raw.b)};
  }

  Coefficients fitBlocks(float epsilon) const {
    const int n = 1 << 2 * shrink;
    const Grid a(sums.width, sums.height, [&](int x, int y) {
      // This is n * n times the variance, exact in integers until the cast. Pixels 10, 10, 20, 20
      // give 4 * 1000 - 60 * 60 = 400; with epsilon 25 the slope is 400 / 800 * 128 = 64. Here the
      // slope is truncated, where fit rounds it.
      const auto v = static_cast<float>(squares(x, y) * n - sums(x, y) * sums(x, y));
      return static_cast<int>(v / (v + n * n * epsilon) * 128);
    });
    return {a, Grid(a.width, a.height,
                    [&](int x, int y) { return ((128 - a(x, y)) * ((sums(x, y) + n / 2) / n) + 64) >> 7; })};
  }

  void smoothGuide(const Coefficients& c) {
    if (shrink == 0) {
      guide = sums = apply(c);
      squares = squared(guide);
      return;
    }
    const int n = 1 << 2 * shrink;
    // With blocks, only the moments change and `guide` stays. The squares come first because they
    // need the old sums. For 10, 10, 20, 20 with a = 64 and b = 8, the outputs 13, 13, 18, 18 have
    // the squares 986 and the sum 62, as computed here.
    squares = Grid(sums.width, sums.height, [&](int x, int y) {
      const int64_t a = c.a(x, y), b = c.b(x, y);
      return b * b * n + ((((a * a + 64) >> 7) * squares(x, y) + 2 * a * b * sums(x, y) + 64) >> 7);
    });
    sums = Grid(sums.width, sums.height,
                [&](int x, int y) { return ((c.a(x, y) * sums(x, y) + 64) >> 7) + c.b(x, y) * n; });
  }

  Grid apply(const Coefficients& c) const {
    const int side = 1 << shrink;
    const auto onBorder = [&](int at, int size) { return at < side / 2 || at >= side / 2 + (size - 2) / side * side; };
    return Grid(guide.width, guide.height, [&](int x, int y) {
      // Blocks are sampled at their centres: with side 2, pixel 0 lies at -0.25, between blocks -1
      // and 0. With side 1 the fraction is 0.
      const double u = (x + 0.5) / side - 0.5, v = (y + 0.5) / side - 0.5;
      const int left = static_cast<int>(std::floor(u)), top = static_cast<int>(std::floor(v));
      const bool roundsFirst = onBorder(y, guide.height) || (side == 2 && onBorder(x, guide.width));
      const auto at = [&](const Grid& grid) {
        const auto inRow = [&](int row) {
          return grid(left, row) + (grid(left + 1, row) - grid(left, row)) * (u - left);
        };
        const double value = inRow(top) + (inRow(top + 1) - inRow(top)) * (v - top);
        return roundsFirst ? std::round(value) : value;
      };
      return std::min<int64_t>(std::lround(at(c.a) * guide(x, y) / 128 + at(c.b)), 255);
    });
  }

 private:
  static Grid squared(const Grid& grid) {
    return grid.map([](int64_t value) { return value * value; });
  }

  Grid blockSums(const Grid& grid) const {
    const int side = 1 << shrink;
    // Columns and rows that do not fill a block are dropped.
    return Grid(grid.width / side, grid.height / side, [&](int x, int y) {
      int64_t sum = 0;
      for (int i = 0; i < side * side; ++i) sum += grid(x * side + i % side, y * side + i / side);
      return sum;
    });
  }

  template <class Epsilon>
  Coefficients fit(const Grid& sum, const Grid& sumOfSquares, int points, Epsilon epsilon) const {
    const auto perPixel = static_cast<float>(1.0 / (points << 2 * shrink));
    const auto mean = [&](int x, int y) { return static_cast<float>(sum(x, y)) * perPixel; };
    const auto share = [&](int x, int y) -> double {
      const float meanSquare = static_cast<float>(sumOfSquares(x, y)) * perPixel;
      // Rounding can push the difference for a flat window below 0, which would make the share
      // negative.
      const float variance = std::max(std::fma(-mean(x, y), mean(x, y), meanSquare), 0.0f);
      return variance / (variance + epsilon(x, y));
    };
    return {Grid(sum.width, sum.height, [&](int x, int y) { return std::lround(share(x, y) * 128); }),
            Grid(sum.width, sum.height, [&](int x, int y) {
              // Uses the unrounded share, not the stored slope; adding 0.5 before the cast rounds.
              return std::min(static_cast<int>(std::fma(1 - share(x, y), double{mean(x, y)}, 0.5)), 255);
            })};
  }
};

}  // namespace vtl::test
