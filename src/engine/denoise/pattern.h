// Sampling patterns near a circle. Each point goes where its pairs with the points before it least repeat the midpoints
// and directions of earlier pairs, those of earlier passes included, so that the passes leave no common texture.
#pragma once

#include "base/scratch.h"
#include "engine/denoise/sample_set.h"

namespace vtl::denoise {

class PatternBuilder {
 public:
  static constexpr int kMaxRadius = 21;
  static constexpr int kMaxPoints = 24;

  /// Whether `next` can make such a pattern. The points come in fours, one for each quarter turn.
  static bool accepts(int radius, int points) {
    return radius >= 0 && radius <= kMaxRadius && points >= 0 && points <= kMaxPoints && points % 4 == 0;
  }

  /// False if its tables could not be had.
  explicit PatternBuilder(vtl_Env* env) : counts_(env, 1) {}
  explicit operator bool() const { return static_cast<bool>(counts_); }

  /// Forgets all pairs, for a new series of passes.
  void reset(int passCount);

  SampleSet next(int radius, int points);

 private:
  static constexpr int kSearch = 4;  // how many steps a point may lie from the circle
  static constexpr int kMaxSum = 2 * (kMaxRadius + kSearch);
  static constexpr int kSums = 2 * kMaxSum + 1;
  static constexpr int kDirections = 8;

  /// Of the pairs so far, by the sum of their two points and by their direction.
  struct Counts {
    int32_t bySum[kSums][kSums], bySumX[kSums], bySumY[kSums];
    int32_t byDirection[kDirections];
  };

  /// Of the pairs of one pass: the total of their sums, and the highest counts that they have brought about.
  struct Tally {
    int x = 0, y = 0;
    std::array<int, 3> highest = {};
  };

  Offset cheapestNear(Offset target);
  int costOf(Offset point, bool commit);

  Scratch<Counts> counts_;
  int pass_ = 0, passCount_ = 0;
  Tally tally_;
  SampleSet chosen_;
};

}  // namespace vtl::denoise
