#include "engine/ops/stretched_map.h"

#include <algorithm>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "engine/ops/sample_runs.h"

namespace vtl {

RowStretcher::RowStretcher(int mapWidth, int width)
    : mapWidth_(mapWidth),
      width_(width),
      start_(int64_t{mapWidth - width} * kOneQ15 / (2 * int64_t{width})),
      step_(int64_t{mapWidth} * kOneQ15 / width),
      runLimit_(mapWidth <= width && step_ > 0 ? width - static_cast<int>(kRunBytes * kOneQ15 / step_) : 0) {}

int RowStretcher::windowedRuns(uint8_t* out, const uint8_t* row, int x) const {
  constexpr int kRuns = kRunsPerVector;
  const int64_t room = int64_t{mapWidth_ - kWindowBytes + 1} * kOneQ15 - start_;
  if (runLimit_ <= 0 || room <= 0) return x;
  const int64_t limit = std::min<int64_t>(runLimit_, ceilDiv(room, step_)) - (kRuns - 1) * kRunBytes;
  RunWalker<kRuns, 1> walker(position(x), step_);
  for (; x < limit; x += kRuns * kRunBytes, walker.advance()) {
    const auto [left, right] = walker.neighbours(row);
    simd::storeSaturated(out + x, left + simd::mulRoundQ15(right - left, walker.fractions() << 8));
  }
  return x;
}

void RowStretcher::operator()(uint8_t* out, const uint8_t* row) const {
  const auto interpolate = [&](int64_t at, int bits) {
    const auto column = static_cast<int>(at >> bits);
    if (column >= mapWidth_ - 1) return row[mapWidth_ - 1];
    const auto fraction = static_cast<int>(at & ((1 << bits) - 1));
    return static_cast<uint8_t>(row[column] + roundShift((row[column + 1] - row[column]) * fraction, bits));
  };

  int x = 0;
  for (; x < width_ && position(x) < 0; ++x) out[x] = row[0];
  x = windowedRuns(out, row, x);
  for (; x < runLimit_; x += kRunBytes) {
    for (int k = 0; k < kRunBytes; ++k) out[x + k] = interpolate((position(x) >> 8) + runOffset(k, step_), 7);
  }
  for (; x < width_; ++x) out[x] = interpolate(position(x), 15);
}

MapRows mapRowsAt(int y, int height, int mapHeight) {
  const int64_t position = ((2 * int64_t{y} + 1) * mapHeight - height) * kOneQ15 / (2 * int64_t{height});
  const auto upper = static_cast<int>(position >> 15);
  return {clampIndex(upper, mapHeight), clampIndex(upper + 1, mapHeight),
          static_cast<uint8_t>(roundShift(position & 32767, 8))};
}

void mixMapRows(uint8_t* out, const uint8_t* upper, const uint8_t* lower, uint8_t lowerShare, uint8_t limit,
                int count) {
  simd::forEachVector<uint8_t>(0, count, [=](int x, auto lanes) {
    const auto mixed = simd::lerpQ7(simd::load(lanes, upper + x), simd::load(lanes, lower + x),
                                    simd::splat<uint8_t>(lanes, lowerShare));
    simd::store(out + x, simd::min(mixed, simd::splat<uint8_t>(lanes, limit)));
  });
}

void blendRow(uint8_t* target, const uint8_t* samples, const uint8_t* ratios, int count) {
  simd::forEachVector<uint8_t>(0, count, [=](int x, auto lanes) {
    simd::store(target + x, simd::lerpQ7(simd::load(lanes, samples + x), simd::load(lanes, target + x),
                                         simd::load(lanes, ratios + x)));
  });
}

}  // namespace vtl
