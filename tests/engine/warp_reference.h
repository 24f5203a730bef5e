// The warps and the stretched map, one sample at a time.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "support/test_image.h"

namespace vtl::test {

using Homography = std::array<double, 9>;

// Positions are columns with 15 fraction bits, and sample centres are aligned, so the start is
// negative where the map is narrower than the image. A map 75 wide over 300 columns gives step
// 8192 and a start of -12288, so the first two outputs are copies of column 0.
inline std::vector<int> stretchedRow(const TestImage& map, int y, int width) {
  const int step = map.width * 32768 / width;
  int position = (map.width - width) * 32768 / (2 * width);
  std::vector<int> out;
  const auto next = [&] { return static_cast<int>(out.size()); };
  const auto mix = [&](int column, int f, int one) {
    return (map.clampedAt(column, y) * (one - f) + map.clampedAt(column + 1, y) * f + one / 2) / one;
  };
  for (; next() < width && position < 0; position += step) out.push_back(map.at(0, y));
  // Groups of eight share one base position and use 7-bit weights. With step 8192 the limit is 300
  // - 32 = 268, so after the two copies the groups run up to 274 samples, and the last loop makes
  // the other 26 with 15-bit weights. The two roundings differ, so the split matters.
  for (; map.width <= width && next() < width - 8 * 32768 / step; position += 8 * step) {
    for (int k = 0; k < 8; ++k) {
      const int h = ((position & 32767) >> 8) + ((128 + k * step) >> 8);
      out.push_back(mix((position >> 15) + (h >> 7), h & 127, 128));
    }
  }
  for (; next() < width; position += step) out.push_back(mix(position >> 15, position & 32767, 32768));
  return out;
}

/// Row `y` of the map when it is laid over a `width` x `height` image.
inline std::vector<int> mapRowOver(const TestImage& map, int y, int width, int height) {
  // Row centres are aligned too. For 10 map rows over 40 image rows, row 0 gives p = -12288, which
  // lies between rows -1 and 0; both clamp to row 0. fy may round up to 128, which is the lower
  // row alone.
  const int64_t p = ((2 * y + 1) * map.height - height) * int64_t{32768} / (2 * height);
  const int fy = ((p & 32767) + 128) >> 8;
  auto row = stretchedRow(map, clampIndex(p >> 15, map.height), width);
  const auto lower = stretchedRow(map, clampIndex((p >> 15) + 1, map.height), width);
  for (int x = 0; x < width; ++x) row[x] = (row[x] * (128 - fy) + lower[x] * fy + 64) >> 7;
  return row;
}

// The ratio runs from 0, which gives the sample, to 128, which keeps the target: 200 over 100 at
// ratio 32 gives 175.
inline int blended(int sample, int target, int ratio) { return (sample * (128 - ratio) + target * ratio + 64) >> 7; }

// The source is held by reference and the map by pointer, so both must outlive the object. Only
// the ends of windows of up to 256 columns get a perspective division; luma and chroma step evenly
// between them.
class ReferenceWarp {
 public:
  /// Stores without a map, and blends with one.
  ReferenceWarp(const TestImage& source, const TestImage* ratioMap, bool insideRuns)
      : src_(source), map_(ratioMap), insideRuns_(insideRuns) {}

  // The copy passed in supplies the pixels to blend with. Rows go in pairs, so the last row of an
  // odd height comes back unchanged.
  TestImage onto(TestImage dst, Homography m) {
    if (const double divisor = m[8]; std::isfinite(divisor) && divisor != 0) {
      for (double& term : m) term /= divisor;
    }
    for (int y = 0; y + 1 < dst.height; y += 2) {
      // Both rows of a pair, and their chroma row, use the ratios of the lower row.
      if (map_) ratios_ = mapRowOver(*map_, y + 1, dst.width, dst.height);
      double px = std::fma(m[1], y, m[2]), py = std::fma(m[4], y, m[5]), d = std::fma(m[7], y, m[8]);
      const auto ends = [&] {
        return std::array{Point{int(px * 32768 / d), int(py * 32768 / d)},
                          Point{int((px + m[1]) * 32768 / (d + m[7])), int((py + m[4]) * 32768 / (d + m[7]))}};
      };
      bool wasInside = false;
      for (int x = 0; x < dst.width; x += 256) {
        const int n = std::min(256, dst.width - x);
        const auto start = ends();
        px = std::fma(m[0], n, px), py = std::fma(m[3], n, py), d = std::fma(m[6], n, d);
        const auto end = ends();
        const bool isInside = inside(end[0], 0, 7) && inside(end[1], 0, 7);
        std::array<Point, 2> step;
        for (int i : {0, 1}) {
          // Division drops a remainder smaller than n, so positions drift by less than 256/32768
          // of a column before the next window starts afresh.
          step[i] = {(end[i].x - start[i].x) / n, (end[i].y - start[i].y) / n};
          luma(&dst.at(0, y + i), x, n, start[i], step[i], wasInside && isInside);
        }
        wasInside = isInside;
        if (dst.format == VTL_FORMAT_UINT8) continue;
        // The sum of two luma positions over four is their mean in chroma units. For identity at y
        // = 0 that is (0 + 32768 + 2) >> 2 = 8192, a quarter of a chroma row down.
        chroma(&dst.at(0, y / 2, 1), x, n, {(start[0].x + start[1].x + 2) >> 2, (start[0].y + start[1].y + 2) >> 2},
               {((step[0].x + step[1].x + 2) >> 2) * 2, ((step[0].y + step[1].y + 2) >> 2) * 2});
      }
    }
    return dst;
  }

 private:
  struct Point {
    int x, y;
    Point after(int steps, Point step) const { return {x + steps * step.x, y + steps * step.y}; }
  };

  bool inside(Point p, int plane, int margin) const {
    return p.x >= 0 && p.y >= 0 && p.x >> 15 < (src_.width >> plane) - margin && p.y >> 15 < (src_.height >> plane) - 1;
  }

  int across(int plane, int byte, int column, int row, int f, int one) const {
    const int x = (column << plane) + byte;
    return src_.at(x, row, plane) * (one - f) + src_.at(x + 1 + plane, row, plane) * f;
  }

  std::optional<int> single(Point p, int plane, int byte, bool fine) const {
    const int xi = p.x >> 15, yi = p.y >> 15, fx = p.x & 32767, fy = p.y & 32767;
    if (xi < 0 || yi < 0 || xi >= src_.width >> plane || yi >= src_.height >> plane) return std::nullopt;
    // In the last column or row a neighbour is lacking, so the nearest sample is taken unfiltered.
    if (!inside(p, plane, 1)) return src_.at((xi << plane) + byte, yi, plane);
    // The shift by 10 keeps the second product within an int: 255 * 32768 >> 10 is 8160, and 8160
    // * 32768 still fits.
    const auto row = [&](int y) {
      return fine ? across(plane, byte, xi, y, fx, 32768) >> 10 : across(plane, byte, xi, y, fx >> 8, 128);
    };
    return fine ? (row(yi) * (32768 - fy) + row(yi + 1) * fy) >> 20
                : (row(yi) * (128 - (fy >> 8)) + row(yi + 1) * (fy >> 8) + 8192) >> 14;
  }

  static int runX(Point p, int k, Point step) { return ((p.x + 128) >> 8) + ((128 + k * step.x) >> 8); }
  static bool staysInRow(Point p, int samples, Point step) { return (p.y + samples * step.y) >> 15 == p.y >> 15; }

  int inRun(Point p, int k, Point step, int plane, int byte) const {
    const int h = runX(p, k, step), g = (((p.y & 32767) + 128) >> 8) + ((128 + k * step.y) >> 8);
    const auto row = [&](int y) { return across(plane, byte, h >> 7, y, h & 127, 128) >> 7; };
    return (row(p.y >> 15) * (128 - g) + row((p.y >> 15) + 1) * g + 64) >> 7;
  }

  void put(uint8_t& out, std::optional<int> sample, int black, int ratioColumn) const {
    if (!map_) out = sample.value_or(black);
    if (map_ && sample) out = blended(*sample, out, ratios_[std::min<size_t>(ratioColumn, ratios_.size() - 1)]);
  }

  void luma(uint8_t* out, int x, int n, Point start, Point step, bool fast) const {
    fast |= !map_ && inside(start, 0, 15) && inside(start.after(n, step), 0, 15);
    for (int k = 0; k < n;) {
      const Point p = start.after(k, step);
      const bool run = fast ? insideRuns_ && n - k >= 8 : inside(p, 0, 8) && n - k > 8;
      // Rounding can carry a sample into the next column. From 24.999 with step 1 and a source 33
      // wide, runX of sample 7 reaches column 32, which has no right neighbour, so these eight are
      // sampled singly.
      const bool grouped =
          run && staysInRow(p, 8, step) && inside(p.after(7, step), 0, 1) && runX(p, 7, step) >> 7 < src_.width - 1;
      for (int i = 0; i < (run ? 8 : 1); ++i, ++k) {
        put(out[x + k], grouped ? inRun(p, i, step, 0, 0) : single(p.after(i, step), 0, 0, !fast && !map_), 0, x + k);
      }
    }
  }

  void chroma(uint8_t* out, int x, int n, Point start, Point step) const {
    const int pairs = (n + 1) / 2;
    const bool fast = inside(start, 1, 7) && inside(start.after(pairs, step), 1, 7);
    for (int k = 0; k < pairs; ++k) {
      const Point first = start.after(k & ~3, step);
      // Only whole blocks of 16 luma columns are grouped: n = 100 allows 48 of the 50 pairs.
      const bool grouped = fast && k < n / 16 * 8 && staysInRow(first, 4, step);
      for (int byte : {0, 1}) {
        const auto sample = grouped ? inRun(first, k & 3, step, 1, byte) : single(start.after(k, step), 1, byte, true);
        put(out[x + 2 * k + byte], sample, 128, x + 2 * k + (grouped ? byte : 0));
      }
    }
  }

  const TestImage& src_;
  const TestImage* map_;
  bool insideRuns_;
  std::vector<int> ratios_;
};

}  // namespace vtl::test
