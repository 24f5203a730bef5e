/*
 * Picks the sample offsets for a series of passes, point by point around a circle. For each point
 * `next` finds the ideal place, `cheapestNear` tries the places around it, and `costOf` prices
 * them against the pair counts, then enters the winner. The counts build up until `reset`, while
 * the tally and the chosen points start afresh in each pass. `reset` has to come before `next`,
 * which divides by the pass count.
 */
#include "engine/denoise/pattern.h"

#include <cstdlib>
#include <cstring>
#include <numbers>

#include "vantil/base/raw_double.h"

namespace vtl::denoise {
namespace {

using std::numbers::pi;

/// Every point also pairs with these.
constexpr SampleSet kFixedPoints = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

/// The angle of a line in eighths of a half turn, plus 8.
int directionOf(int dx, int dy) {
  if (dy < 0) dx = -dx, dy = -dy;
  float angle = 0;
  if (dx < 0) {
    dy = -std::exchange(dx, dy);
    angle = static_cast<float>(pi / 2);
  }
  // The tiny term keeps two coinciding points from dividing zero by zero; they count as a level
  // line.
  const auto t = static_cast<float>(dy / (dx + dy + 1e-9));
  angle += 0.8197536f * t + 2.2531283f * t * t - 1.5020854f * t * t * t;  // the arctangent of dy / dx
  // A level line gives 8 or, when it came with a negative dx, 16, which is the same modulo
  // kDirections. The 8 also keeps `direction - 1` in `costOf` from going negative.
  return static_cast<int>(angle * 8 / pi + 8.5);
}

}  // namespace

void PatternBuilder::reset(int passCount) {
  std::memset(counts_.data(), 0, sizeof(Counts));
  pass_ = 0;
  passCount_ = passCount;
}

SampleSet PatternBuilder::next(int radius, int points) {
  tally_ = {};
  chosen_ = {};
  for (int i = 0; i < points; ++i) {
    // Each four points in a row lie a quarter turn apart: 8 points take the steps 0, 2, 4, 6, 1,
    // 3, 5, 7.
    const int step = i / 4 + i % 4 * points / 4;
    const double angle = 2 * pi * (static_cast<double>(step) / points + pass_ / 8.0 / passCount_);
    const auto nearest = [&](double unit) { return static_cast<int>(vtl_RawDouble_floor(radius * unit + 0.5)); };
    const Offset point = cheapestNear({nearest(vtl_RawDouble_cos(angle)), nearest(vtl_RawDouble_sin(angle))});
    costOf(point, true);
    chosen_.add(point);
  }
  ++pass_;
  return chosen_;
}

/// Among points of equal cost the nearest wins, and then the first.
Offset PatternBuilder::cheapestNear(Offset target) {
  Offset best = target;
  double lowest = 1e100;
  for (int dy = -kSearch; dy <= kSearch; ++dy) {
    for (int dx = std::abs(dy) - kSearch; dx <= kSearch - std::abs(dy); ++dx) {
      const Offset candidate = {target.dx + dx, target.dy + dy};
      // The other costs are whole numbers and this term is at most 0.004, so it only settles ties.
      const double cost = costOf(candidate, false) + 0.001 * (std::abs(dx) + std::abs(dy));
      if (cost < lowest) lowest = cost, best = candidate;
    }
  }
  return best;
}

int PatternBuilder::costOf(Offset point, bool commit) {
  Counts& counts = counts_[0];
  Tally tally = tally_;
  int cost = 0;
  for (const Offset other : kFixedPoints + chosen_) {
    const int x = other.dx + point.dx, y = other.dy + point.dy;
    tally.x += x;
    tally.y += y;
    int32_t* const bySum[] = {&counts.bySum[kMaxSum + y][kMaxSum + x], &counts.bySumX[kMaxSum + x],
                              &counts.bySumY[kMaxSum + y]};
    const int direction = directionOf(other.dx - point.dx, other.dy - point.dy);
    for (int i = 0; i < 3; ++i) {
      const int weight = i == 1 ? 2 : 1;  // a pair counts for its direction, and half as much for the two beside it
      int32_t& byDirection = counts.byDirection[(direction + i - 1) % kDirections];
      cost += 2 * *bySum[i] + 2 * weight * byDirection;
      tally.highest[i] = std::max(tally.highest[i], *bySum[i] + 1);
      if (commit) ++*bySum[i], byDirection += weight;
    }
  }
  if (commit) tally_ = tally;

  for (const int highest : tally.highest) cost += highest * highest;
  // The fourth point of a group also pays for how far the pair sums are off balance, which draws
  // the pattern back to its centre.
  const bool completesFour = chosen_.size() % 4 == 3;
  return completesFour ? cost + std::abs(tally.x) + std::abs(tally.y) : cost;
}

}  // namespace vtl::denoise
