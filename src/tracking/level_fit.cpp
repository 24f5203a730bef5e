#include "tracking/level_fit.h"

#include <optional>

#include "base/try.h"
#include "tracking/point_geometry.h"
#include "tracking/tracker_levels.h"

namespace vtl {
namespace {

using List = vtl_FeatTrackerFPList;
using Motion = vtl_Mvec8Real;

// The fitter's images.
constexpr int kBase = 0;
constexpr int kFrame = 1;

// A point is an inlier if its squared residual against the first pass is under these.
constexpr int kTwoPassLimit = 3 * kSquarePixel;
constexpr int kLensLimit = 6 * kSquarePixel;  // its tracked positions are whole pixels
constexpr int kMultiLevelLimit = 2 * kSquarePixel;

/// Calls `visit(i)` for the tracked points, from the last to the first. Sums of doubles depend on that order.
template <class Visit>
void forEachTracked(const List& list, Visit visit) {
  for (int i = list.count - 1; i >= 0; --i) {
    if (isTracked(list, i)) visit(i);
  }
}

/// Q15, just under 1 for the strongest points.
int weightOf(int strength) { return std::clamp(strength, -127, 127) * 256; }

/// Solves with one fitter, and collects the statuses of all calls to it.
class Solver {
 public:
  explicit Solver(vtl_MILsm& fitter) : fitter_(fitter) {}

  /// Fits `result`, from `start`, to the points that `addPoints()` adds. False if the fitter found no solution.
  template <class AddPoints>
  bool solve(Motion& result, const Motion& start, AddPoints addPoints) {
    status_ |= vtl_MILsm_clear(&fitter_);
    addPoints();
    status_ |= vtl_MILsm_setInitialMvecReal(&fitter_, &start, kFrame);
    status_ |= vtl_MILsm_solve(&fitter_);
    status_ |= vtl_MILsm_outputMvecReal(&fitter_, &result, kFrame);
    vtl_MILsmFailureCode code = VTL_MILSM_NEVER_SOLVED;
    status_ |= vtl_MILsm_getFailureCode(&fitter_, &code);
    return code == VTL_MILSM_SOLVED;
  }

  /// The same for what `addPoint(i)` adds of each tracked point.
  template <class AddPoint>
  bool solve(Motion& result, const Motion& start, const List& list, AddPoint addPoint) {
    return solve(result, start, [&] { forEachTracked(list, addPoint); });
  }

  void addWholePixels(const List& list, int i) {
    status_ |= vtl_MILsm_add(&fitter_, kBase, list.baseX[i], list.baseY[i], kFrame, list.trackedX[i] >> 15,
                             list.trackedY[i] >> 15, 1);
  }

  void addQ15(PointQ15 base, PointQ15 tracked, int weight) {
    status_ |= vtl_MILsm_addF32(&fitter_, kBase, base.x, base.y, kFrame, tracked.x, tracked.y, weight);
  }

  /// The tracked position is rounded down to 1/32 pixel; then both are multiplied by `scale`.
  void addSubpixel(const List& list, int i, double weight, double scale = 1) {
    const auto subpixel = [&](int32_t q15) { return (q15 >> 10) / 32.0 * scale; };
    status_ |= vtl_MILsm_addReal(&fitter_, kBase, kFrame, list.baseX[i] * scale, list.baseY[i] * scale,
                                 subpixel(list.trackedX[i]), subpixel(list.trackedY[i]), weight);
  }

  vtl_Status status() const { return status_; }

 private:
  vtl_MILsm& fitter_;
  vtl_Status status_ = VTL_STATUS_OK;
};

// ---- The modes. Each tells whether it found a solution.

bool fitPlain(Solver& solver, const List& list, Motion& motion) {
  return solver.solve(motion, motion, list, [&](int i) { solver.addWholePixels(list, i); });
}

bool fitWeighted(Solver& solver, List& list, Motion& motion) {
  return solver.solve(motion, motion, list, [&](int i) {
    solver.addQ15(basePoint(list, i), trackedPoint(list, i), weightOf(std::max(list.strength[i], 0)));
    list.inlier[i] = 1;
  });
}

bool fitSubpixel(Solver& solver, const List& list, Motion& motion) {
  const bool hasHistory = list.updateStCount > 2;
  return solver.solve(motion, motion, list, [&](int i) {
    const vtl_FeatTrackerResidualStats stats = list.residualStats[i];
    solver.addSubpixel(list, i, hasHistory ? std::max(256 - stats.acc / std::max(stats.n, 1), 1) : 1);
  });
}

/// Draws tracked points at random, of which the list must have one.
class Sampler {
 public:
  Sampler(const List& list, uint32_t& seed) : list_(list), seed_(seed), maxRedraws_(int64_t{64} * list.count) {}

  int draw() {
    int i = drawAny();
    for (int64_t redraws = 0; !isTracked(list_, i) && redraws < maxRedraws_; ++redraws) i = drawAny();
    // The generator's numbers are odd, so of an even count it may never reach a tracked point. Then take the next.
    for (; !isTracked(list_, i); i = (i + 1) % list_.count) maxRedraws_ = 0;
    return i;
  }

 private:
  int drawAny() { return std::exchange(seed_, seed_ * (seed_ + 1) + 1) % list_.count; }

  const List& list_;
  uint32_t& seed_;
  int64_t maxRedraws_;
};

/// The tracked points that are less than a pixel from the whole pixel where `motion` puts them.
int countSupporters(const List& list, const Motion& motion) {
  int count = 0;
  forEachTracked(list, [&](int i) {
    int32_t x, y;
    vtl_Mvec8Real_trans2D(&motion, &x, &y, list.baseX[i], list.baseY[i]);
    const PointQ15 expected = {saturate<int32_t>(int64_t{x} << 15), saturate<int32_t>(int64_t{y} << 15)};
    count += squaredResidual(trackedPoint(list, i), expected) < kSquarePixel;
  });
  return count;
}

bool fitRandomSample(Solver& solver, const List& list, uint32_t& seed, Motion& motion) {
  constexpr int kRounds = 256;
  constexpr int kSampleSize = 16;
  if (std::none_of(list.trackedX, list.trackedX + list.count, [](int32_t x) { return x >= 0; })) return false;

  Sampler sampler(list, seed);
  const auto addSample = [&] {
    for (int n = std::min(kSampleSize, list.count); n > 0; --n) solver.addSubpixel(list, sampler.draw(), 1);
  };
  const Motion prediction = motion;
  int mostSupporters = 0;
  for (int round = 0; round < kRounds; ++round) {
    Motion candidate = prediction;
    if (!solver.solve(candidate, prediction, addSample)) continue;
    const int supporters = countSupporters(list, candidate);
    if (supporters <= mostSupporters) continue;
    mostSupporters = supporters;
    motion = candidate;
  }
  return mostSupporters > 0;
}

struct Match {
  PointQ15 base, tracked;
};

/// Fits every match that `matchOf(i)` gives, then those whose squared residual is under `limit`.
template <class MatchOf>
bool fitTwice(Solver& solver, List& list, int limit, Motion& motion, MatchOf matchOf) {
  const auto add = [&](int i, Match match) { solver.addQ15(match.base, match.tracked, weightOf(list.strength[i])); };
  const auto addAny = [&](int i) {
    if (const std::optional<Match> match = matchOf(i)) add(i, *match);
  };
  Motion rough = motion;
  if (!solver.solve(rough, motion, list, addAny)) return false;

  return solver.solve(motion, rough, list, [&](int i) {
    const std::optional<Match> match = matchOf(i);
    list.inlier[i] = match && squaredResidual(match->tracked, mapPoint(rough, match->base)) < limit;
    if (list.inlier[i]) add(i, *match);
  });
}

bool fitTwoPass(Solver& solver, List& list, const vtl_Image& image, Motion& motion) {
  if (!list.lensParam) {
    const auto asTracked = [&](int i) { return Match{basePoint(list, i), trackedPoint(list, i)}; };
    return fitTwice(solver, list, kTwoPassLimit, motion, asTracked);
  }
  const Lens lens(list, image);
  return fitTwice(solver, list, kLensLimit, motion, [&](int i) {
    const Match match = {truncateToQ15(lens.undistort(list.baseX[i], list.baseY[i])),
                         truncateToQ15(lens.undistort(list.trackedX[i] / kOneQ15, list.trackedY[i] / kOneQ15))};
    return isUsable(match.base, image) && isUsable(match.tracked, image) ? std::optional(match) : std::nullopt;
  });
}

bool fitMultiLevel(Solver& solver, std::span<List> levels, Motion& motion) {
  // Adds the points for which `accept(list, i, halvings)` holds, at the size of the first level.
  const auto addPoints = [&](auto accept) {
    for (int halvings = 0; halvings < std::ssize(levels); ++halvings) {
      List& list = levels[halvings];
      forEachTracked(list, [&](int i) {
        if (accept(list, i, halvings)) solver.addSubpixel(list, i, list.strength[i], 1 << halvings);
      });
    }
  };
  Motion rough = motion;
  if (!solver.solve(rough, motion, [&] { addPoints([](List&, int, int) { return true; }); })) return false;

  const auto markIfClose = [&](List& list, int i, int halvings) {
    const auto enlarged = [&](PointQ15 point) { return PointQ15{point.x << halvings, point.y << halvings}; };
    const PointQ15 expected = mapPoint(rough, enlarged(basePoint(list, i)));
    if (squaredResidual(enlarged(trackedPoint(list, i)), expected) >= kMultiLevelLimit) return false;
    list.inlier[i] = 1;
    return true;
  };
  return solver.solve(motion, motion, [&] { addPoints(markIfClose); });
}

bool fitInMode(vtl_FeatTracker& tracker, Solver& solver, const FitInput& input, Motion& motion) {
  switch (tracker.fitMode) {
    case VTL_FIT_WEIGHTED: return fitWeighted(solver, input.points, motion);
    case VTL_FIT_RANDOM_SAMPLE: return fitRandomSample(solver, input.points, tracker.sampleSeed, motion);
    case VTL_FIT_TWO_PASS: return fitTwoPass(solver, input.points, input.image, motion);
    case VTL_FIT_SUBPIXEL: return fitSubpixel(solver, input.points, motion);
    case VTL_FIT_MULTI_LEVEL: return fitMultiLevel(solver, input.levels, motion);
    default: return fitPlain(solver, input.points, motion);
  }
}

vtl_Status refitInliers(vtl_FeatTracker& tracker, vtl_MILsm& fitter, vtl_MILsmType type, Motion& out) {
  const vtl_Image& level = tracker.currentPyramid[0];
  VTL_TRY(initPairFitter(fitter, type, level.width, level.height, tracker.fieldOfView));

  const List& list = tracker.pointLists[0];
  Solver solver(fitter);
  Motion motion = tracker.estimate;
  const Origin origin = {tracker.trackedOrigin[0], tracker.trackedOrigin[1]};
  toPyramid(motion, origin, 0);
  const bool solved = solver.solve(motion, motion, list, [&](int i) {
    if (list.inlier[i]) solver.addQ15(basePoint(list, i), trackedPoint(list, i), weightOf(list.strength[i]));
  });
  if (!solved) {
    tracker.failureCode |= VTL_TRACKING_FIT_FAILED;
    return solver.status();
  }
  toPyramid(motion, origin, 0, -1);
  return solver.status() | toFrameCoordinates(tracker, out, motion);
}

}  // namespace

vtl_Status fitMotion(vtl_FeatTracker& tracker, const FitInput& input, vtl_Mvec8Real& motion) {
  Solver solver(input.fitter);
  if (!fitInMode(tracker, solver, input, motion)) tracker.failureCode |= VTL_TRACKING_FIT_FAILED;
  return solver.status() | (tracker.fitMode == VTL_FIT_RANDOM_SAMPLE ? VTL_STATUS_UNSUPPORTED : VTL_STATUS_OK);
}

vtl_Status initPairFitter(vtl_MILsm& fitter, vtl_MILsmType type, int width, int height, double fieldOfView) {
  VTL_TRY(vtl_MILsm_init(&fitter, type, 2));
  return vtl_MILsm_setCameraParam(&fitter, width, height, fieldOfView);
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTracker_recalcMvec(vtl_FeatTracker* self, vtl_Mvec8Real* out, vtl_MILsmType type) {
  if (!self || !out) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED) return VTL_STATUS_BAD_STATE;
  vtl_MILsm fitter;
  vtl_construct_MILsm(&fitter, self->env);
  const vtl_Status status = refitInliers(*self, fitter, type, *out);
  return status | vtl_destruct_MILsm(&fitter);
}
