// What the tests of both denoisers share: their frames, and their arithmetic one pixel at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "support/scene.h"
#include "support/test_image.h"

namespace vtl::test {

using Offsets = std::vector<std::array<int, 2>>;

inline Offsets operator+(Offsets a, const Offsets& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Offsets cross(int d) { return {{-d, 0}, {d, 0}, {0, -d}, {0, d}}; }
inline Offsets corners(int d) { return {{-d, -d}, {d, -d}, {-d, d}, {d, d}}; }

/// A noisy scene with a few black and white samples, so that every threshold both accepts and rejects.
inline TestImage noisyFrame(int width, int height) {
  TestImage frame(width, height, VTL_FORMAT_YVU420_SEMIPLANAR);
  Scene{}.render(frame, {}, 6);
  std::mt19937 random(1);
  for (int index : {0, 1}) {
    const auto outlier = [&](int x, int y) { return random() % 16 ? frame.at(x, y, index) : random() % 2 * 255; };
    frame.generate(outlier, index);
  }
  return frame;
}

/// A plane of samples of `step` bytes, of which one is read, with the edges repeated.
struct Samples {
  Samples(const vtl_Image& image, int index = 0, int byte = 0)
      : bytes(plane<const uint8_t>(image, index)), step(index + 1) {
    bytes.data += byte;
  }

  int operator()(int x, int y) const { return bytes.clampedRow(y)[step * clampIndex(x, bytes.width / step)]; }

  std::array<int, 4> onAxes(int x, int y, int d) const {
    return {(*this)(x - d, y), (*this)(x + d, y), (*this)(x, y - d), (*this)(x, y + d)};
  }
  int axialSum(int x, int y, int d) const {
    const auto [a, b, c, e] = onAxes(x, y, d);
    return a + b + c + e;
  }
  int diagonalSum(int x, int y) const {
    return (*this)(x - 1, y - 1) + (*this)(x + 1, y - 1) + (*this)(x - 1, y + 1) + (*this)(x + 1, y + 1);
  }
  int binomial(int x, int y) const { return (4 * (*this)(x, y) + 2 * axialSum(x, y, 1) + diagonalSum(x, y) + 8) >> 4; }

  Plane<const uint8_t> bytes;
  int step;
};

inline int weightedMean(int sum, int weight) { return (sum + weight / 2) * (32768 / weight) >> 15; }

/// The mean of `centre` and of the samples that are less than `threshold` from `compared`.
inline int sigmaMean(const Samples& p, int x, int y, const Offsets& offsets, int centre, int weight, int compared,
                     int threshold) {
  int sum = centre * weight;
  for (const auto& [dx, dy] : offsets) {
    if (std::abs(p(x + dx, y + dy) - compared) >= threshold) continue;
    sum += p(x + dx, y + dy);
    ++weight;
  }
  return weightedMean(sum, weight);
}

using Pair = std::array<int, 2>;

/// The same for the chroma pair (x, y). `lumaIsNear(dx, dy)` is the third test of a sample.
template <class LumaTest>
Pair sigmaMean(const vtl_Image& frame, int x, int y, const Offsets& offsets, Pair centre, int weight, Pair thresholds,
               LumaTest lumaIsNear) {
  const Samples first(frame, 1, 0), second(frame, 1, 1);
  Pair sum = {centre[0] * weight, centre[1] * weight};
  for (const auto& [dx, dy] : offsets) {
    const Pair sample = {first(x + dx, y + dy), second(x + dx, y + dy)};
    if (std::abs(sample[0] - centre[0]) >= thresholds[0] || std::abs(sample[1] - centre[1]) >= thresholds[1]) continue;
    if (!lumaIsNear(dx, dy)) continue;
    sum = {sum[0] + sample[0], sum[1] + sample[1]};
    ++weight;
  }
  return {weightedMean(sum[0], weight), weightedMean(sum[1], weight)};
}

/// A pixel moved toward its neighbours' mean by a Q7 share.
inline int towardNeighbours(const Samples& p, int x, int y, int share, int rounding = 64) {
  const int mean = (p.axialSum(x, y, 1) + p.diagonalSum(x, y) + 4) >> 3;
  share = std::min(share, 128);
  return (p(x, y) * (128 - share) + mean * share + rounding) >> 7;
}

inline int withoutSpike(const Samples& p, int x, int y, int gain, bool floorsMargin) {
  const auto [min2, max2] = std::ranges::minmax(p.onAxes(x, y, 2));
  const auto [min3, max3] = std::ranges::minmax(p.onAxes(x, y, 3));
  int margin = (std::min(max2, max3) - std::max(min2, min3)) >> 2;
  if (floorsMargin) margin = std::max(margin, 0);
  const int excess = std::max({p(x, y) - std::max(max2, max3) - margin, std::min(min2, min3) - p(x, y) - margin, 0});
  return towardNeighbours(p, x, y, excess * std::min(gain, 255));
}

}  // namespace vtl::test
