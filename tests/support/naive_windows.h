// Window sums and means by their definitions, to check the fast ones against.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/test_image.h"

namespace vtl::test {

/// Whole numbers, wide enough for any sum.
struct Grid {
  int width, height;
  std::vector<int64_t> values;

  template <class Value>
  Grid(int columns, int rows, Value value) : width(columns), height(rows) {
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) values.push_back(value(x, y));
    }
  }

  bool has(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  int64_t operator()(int x, int y) const { return values[clampIndex(y, height) * width + clampIndex(x, width)]; }

  /// `change(value)` for every value.
  template <class Change>
  Grid map(Change change) const {
    return Grid(width, height, [&](int x, int y) { return change((*this)(x, y)); });
  }

  /// The sums of `radius` steps of (dx, dy) either way. A step that would leave the grid is not taken.
  Grid lineSums(int dx, int dy, int radius) const {
    return Grid(width, height, [&](int x, int y) {
      int64_t sum = (*this)(x, y);
      for (const int sign : {-1, 1}) {
        for (int step = 0, u = x, v = y; step < radius; ++step) {
          if (has(u + sign * dx, v + sign * dy)) u += sign * dx, v += sign * dy;
          sum += (*this)(u, v);
        }
      }
      return sum;
    });
  }

  /// Those sums times the truncated reciprocal of their length, which has `bits` fraction bits.
  Grid lineMeans(int dx, int dy, int radius, int bits, bool rounded = true) const {
    const int64_t one = int64_t{1} << bits, reciprocal = one / (2 * radius + 1);
    return lineSums(dx, dy, radius).map([&](int64_t sum) {
      return (sum * reciprocal + (rounded ? one / 2 : 0)) >> bits;
    });
  }
};

/// The samples of a plane; those of a pixel lie side by side.
template <class T = uint8_t>
Grid gridOf(const vtl_Image& image, int planeIndex = 0) {
  const auto samples = plane<const T>(image, planeIndex);
  return Grid(samples.width, samples.height, [&](int x, int y) { return samples.at(x, y); });
}

/// Sample (x, y) of a plane of `channels` interleaved channels under a Gaussian in doubles.
template <class T = uint8_t>
double gaussAt(const TestImage& image, int x, int y, double sigma, int radius, int channels = 1, int planeIndex = 0) {
  const auto samples = plane<const T>(image, planeIndex);
  std::vector<double> weights;
  for (int k = 0; k <= radius; ++k) weights.push_back(std::exp(-k * k / (2 * sigma * sigma)));
  double sum = 0, total = 0;
  for (int j = -radius; j <= radius; ++j) {
    for (int i = -radius; i <= radius; ++i) {
      const double weight = weights[std::abs(i)] * weights[std::abs(j)];
      const int column = clampIndex(x / channels + i, samples.width / channels) * channels + x % channels;
      sum += weight * samples.clampedRow(y + j)[column];
      total += weight;
    }
  }
  return sum / total;
}

}  // namespace vtl::test
