// The mean of the eight lines that end at a grid point. A line that crosses an edge keeps its detail, has an a near 1
// and hardly counts, so the point is smoothed along the others.
#include <algorithm>
#include <array>

#include "base/simd.h"
#include "concurrent/bands.h"
#include "guidedfilter/stages.h"

namespace vtl::guided {
namespace {

/// The coefficients of one of the eight lines, for a run of points.
struct Candidate {
  const uint8_t *a, *b;
  int16_t mask;  // zero if its centre is off the grid
};

/// The two lines of each direction.
using Candidates = std::array<std::array<Candidate, 2>, kDirectionCount>;

/// Of the run that starts at (x, y).
Candidate candidateAt(const Coefficients& line, int x, int y, int dx, int dy) {
  const bool onGrid = x + dx >= 0 && x + dx < line.a.width && y + dy >= 0 && y + dy < line.a.height;
  if (!onGrid) return {&line.a.at(x, y), &line.b.at(x, y), 0};
  return {&line.a.at(x + dx, y + dy), &line.b.at(x + dx, y + dy), -1};
}

/// 1 for a line that keeps everything, up to 16513 for one that keeps nothing.
template <class Shorts>
VTL_INLINE Shorts weightOf(Shorts a) {
  const Shorts smoothing = kOneQ7 - a;
  return smoothing * smoothing + smoothing + 1;
}

/// The rounded quotient, exactly: floats give it or one more, and a product tells which.
template <class Ints>
VTL_INLINE Ints roundedQuotient(Ints sum, Ints total) {
  const Ints dividend = sum + (total >> 1);
  const auto reciprocal = 1.0f / simd::convert<float>(total);
  const Ints candidate = simd::convert<int32_t>(simd::convert<float>(dividend) * reciprocal + 0.5f);
  return candidate + (candidate * total > dividend);  // true is -1
}

template <int N>
VTL_INLINE auto weightedMean(simd::Wide<N> sum, simd::Wide<N> total) {
  return simd::narrow<N>({roundedQuotient(sum.first, total.first), roundedQuotient(sum.second, total.second)});
}

void combineRun(uint8_t* aRun, uint8_t* bRun, const Candidates& candidates, int length) {
  simd::forEachVector<int16_t>(0, length, [&]<int N>(int x, simd::Lanes<N> lanes) {
    const auto at = [&](const uint8_t* run) { return simd::loadAs<int16_t>(lanes, run + x); };
    simd::Wide<N> total, sumA, sumB;
    for (const auto& [before, after] : candidates) {
      const auto aBefore = at(before.a), aAfter = at(after.a);
      const auto weightBefore = weightOf(aBefore) & before.mask, weightAfter = weightOf(aAfter) & after.mask;
      total = total + simd::widen(simd::reinterpret<uint16_t>(weightBefore) + simd::reinterpret<uint16_t>(weightAfter));
      sumA = sumA + simd::mulAdd(weightBefore, aBefore, weightAfter, aAfter);
      sumB = sumB + simd::mulAdd(weightBefore, at(before.b), weightAfter, at(after.b));
    }
    simd::storeSaturated(aRun + x, weightedMean(sumA, total));
    simd::storeSaturated(bRun + x, weightedMean(sumB, total));
  });
}

}  // namespace

vtl_Status combineLines(vtl_Pel* pel, const Coefficients& out, const Coefficients (&lines)[kDirectionCount],
                        int radius) {
  // Within each of three runs of a row, the same lines are on the grid.
  const int width = out.a.width;
  const int left = std::min(radius, width), right = width - left;
  const int cuts[] = {0, std::min(left, right), std::max(left, right), width};

  return forEachItem(pel, out.a.height, [&](int y) {
    for (int run = 0; run < 3; ++run) {
      const int x = cuts[run];
      if (x == cuts[run + 1]) continue;
      Candidates candidates;
      for (int i = 0; i < kDirectionCount; ++i) {
        const int dx = kDirections[i].dx * radius, dy = kDirections[i].dy * radius;
        candidates[i] = {candidateAt(lines[i], x, y, -dx, -dy), candidateAt(lines[i], x, y, dx, dy)};
      }
      combineRun(&out.a.at(x, y), &out.b.at(x, y), candidates, cuts[run + 1] - x);
    }
  });
}

}  // namespace vtl::guided
