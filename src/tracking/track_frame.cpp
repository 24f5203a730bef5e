// Follows the base's points into a frame, from the coarsest level to the finest.
#include "base/try.h"
#include "image/scoped_image.h"
#include "tracking/global_search.h"
#include "tracking/level_fit.h"
#include "tracking/point_geometry.h"
#include "tracking/tracker_images.h"
#include "tracking/tracker_levels.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

using Motion = vtl_Mvec8Real;

constexpr int kMinTrackedPoints = 16;
constexpr int kMinMeanStrength = 3;
constexpr double kMinInlierShare = 0.2;
// Shifted by the 7 fractional bits of a mean strength this is 2^29, which fits int32_t even for a
// single point.
constexpr int64_t kMaxStrengthSum = 1 << 22;

struct Tally {
  int tracked = 0;
  int valid = 0;  // predicted inside the level, tracked or not
  int inliers = 0;
  int64_t strength = 0;  // of the tracked points
};

Tally tallyOf(const vtl_FeatTrackerFPList& list) {
  Tally tally;
  for (int i = 0; i < list.count; ++i) {
    // A point that was looked for and lost is not tracked but still valid, so it lowers the
    // tracked share of the valid points.
    tally.tracked += isTracked(list, i);
    tally.valid += list.trackedX[i] != VTL_TRACK_OUTSIDE;
    tally.inliers += list.inlier[i] != 0;
    tally.strength += isTracked(list, i) ? list.strength[i] : 0;
  }
  return tally;
}

/// With `bits` fractional bits; a whole of 0 counts as 1.
int32_t quotient(int64_t part, int whole, int bits) { return saturate<int32_t>((part << bits) / std::max(whole, 1)); }

vtl_Status moveToLevel(const vtl_FeatTracker& tracker, Motion& motion, int from, int to) {
  // The base's pyramid gives the sizes for both, as buildLevels makes the two pyramids alike.
  const vtl_Image &a = tracker.basePyramid[from], &b = tracker.basePyramid[to];
  return vtl_FeatTrackerUtil_scaleMvec(&motion, &motion, a.width, a.height, from, b.width, b.height, to,
                                       tracker.fitterType, tracker.fieldOfView);
}

// Corrects the motion on the coarsest level by a shift, found either straight from the base or,
// with searchPrevious, from the image kept in previousCoarsest. The latter covers only the step
// since that image, so it is multiplied onto the motion so far.
vtl_Status correctByGlobalSearch(vtl_FeatTracker& tracker, Motion& motion) {
  const vtl_Image& current = tracker.currentPyramid[coarsestLevel(tracker)];
  if (!tracker.searchPrevious) {
    return searchGlobalShift(tracker, motion, tracker.basePyramid[coarsestLevel(tracker)], current);
  }
  Motion sincePrevious;
  vtl_Mvec8Real_setIdentity(&sincePrevious);
  const vtl_Status status = searchGlobalShift(tracker, sincePrevious, tracker.previousCoarsest, current);
  vtl_Mvec8Real_mult(&motion, &motion, &sincePrevious);
  // The current level takes the previous one's place only after the search has read that one, and
  // does so even if the search fails.
  return status | vtl_Image_copy(&tracker.previousCoarsest, &current);
}

vtl_Status alignPoints(const vtl_FeatTracker& tracker, vtl_FeatTrackerFPList& list, const vtl_Image& image,
                       const Motion& prediction, const int32_t* radii) {
  // Copied anew for each call, so that a change of the tracker's settings reaches every list
  // before it is used.
  list.lensParam = tracker.lensParam;
  list.undistort = tracker.undistort;
  list.distort = tracker.distort;
  if (!tracker.useBrightnessTable) {
    return vtl_FeatTrackerFPList_updatePos(&list, &image, &prediction, radii, tracker.executor);
  }
  return vtl_FeatTrackerFPList_updatePos2(&list, &image, &prediction, radii, tracker.tableMean, tracker.tableDeviation,
                                          tracker.brightnessTable);
}

/// Refines `motion` if enough points are found, and judges the evidence.
vtl_Status trackLevel(vtl_FeatTracker& tracker, int level, Motion& motion) {
  vtl_FeatTrackerFPList& list = tracker.pointLists[level];
  const vtl_Image& image = tracker.currentPyramid[level];
  vtl_Status status = alignPoints(tracker, list, image, motion, tracker.radii);

  const Tally found = tallyOf(list);
  vtl_FeatTrackerLevelStats& stats = tracker.levelStats[level];
  stats = {quotient(found.tracked, list.count, 15), quotient(found.tracked, found.valid, 15),
           quotient(std::min(found.strength, kMaxStrengthSum), found.tracked, 7)};
  // With fewer than 16 points the prediction stands as this level's result, and the next finer
  // level starts from it.
  if (found.tracked < kMinTrackedPoints) {
    tracker.failureCode |= VTL_TRACKING_FEW_POINTS;
    return status;
  }

  // The lists of this level and the coarser ones, without the coarsest: if that is 3, level 1
  // passes lists 1 and 2. They lie side by side because pointLists is one array.
  const std::span upToCoarsest(&list, coarsestLevel(tracker) - level);
  status |= fitMotion(tracker, {tracker.fitters[level], list, image, upToCoarsest}, motion);
  // Tallied again to get the flags as they are after the fit; the other counts are those from
  // before it.
  const int inliers = tallyOf(list).inliers;
  stats.inlierFraction = quotient(inliers, found.valid, 15);

  // With an inlierScale of 1, 100 valid points need 20 inliers.
  const bool hasFewInliers = static_cast<double>(inliers) / found.valid < kMinInlierShare * tracker.inlierScale;
  // A failure noted here does not take back the fit: the finer levels go on from the refined
  // motion, and only failureCode tells of the doubt.
  if (found.strength < int64_t{kMinMeanStrength} * found.tracked || (hasFewInliers && marksInliers(tracker.fitMode))) {
    tracker.failureCode |= VTL_TRACKING_FEW_POINTS;
  }
  if (stats.meanStrength < tracker.strengthLimit) tracker.failureCode |= VTL_TRACKING_WEAK_POINTS;
  return status;
}

vtl_Status trackPyramid(vtl_FeatTracker& tracker) {
  // The motion is worked on in place, so this frame's result is the next one's prediction unless
  // resetPrediction is set. Statuses are gathered instead of returned at once, so that the loop
  // gets down to level 0 and the change of origin is undone at the end.
  Motion& motion = tracker.estimate;
  if (tracker.resetPrediction) vtl_Mvec8Real_setIdentity(&motion);
  // The points follow the pyramid's pixels; what the tracker tells is in its own.
  const Origin origin = originOf(tracker, tracker.currentPyramid);
  std::copy(origin.begin(), origin.end(), tracker.trackedOrigin);
  toPyramid(motion, origin, 0);

  const int coarsest = coarsestLevel(tracker);
  vtl_Status status = VTL_STATUS_OK;
  for (int level = coarsest; level >= 0; --level) {
    // Between frames the estimate is in the scale of level 0. With a coarsest level of 3 the moves
    // are therefore 0 to 3, 3 to 2, 2 to 1 and 1 to 0.
    status |= moveToLevel(tracker, motion, level == coarsest ? 0 : level + 1, level);
    tracker.predicted[level] = inTrackerPixels(motion, origin, level);
    // On the coarsest level globalSearch decides: a negative value tracks points, a positive one
    // searches for a shift, and 0 keeps the prediction. If there is just one level, it is the
    // coarsest, so its points are followed only with a negative value.
    if (level < coarsest || tracker.globalSearch < 0) {
      status |= trackLevel(tracker, level, motion);
    } else if (tracker.globalSearch > 0) {
      status |= correctByGlobalSearch(tracker, motion);
    }
    tracker.results[level] = inTrackerPixels(motion, origin, level);
  }
  toPyramid(motion, origin, 0, -1);
  return status;
}

vtl_Status trackAtFullResolution(vtl_FeatTracker& tracker, const vtl_Image& frame) {
  constexpr int kNoLevel = -1;
  ScopedImage luma(tracker.env);
  VTL_TRY(lumaOf(luma, frame));

  const vtl_Image& level = tracker.currentPyramid[0];
  vtl_FeatTrackerFPList& list = tracker.fullResolutionList;
  // Starts from the pyramid's estimate, scaled from the size of level 0 to that of the frame, and
  // leaves the estimate itself alone.
  Motion& motion = tracker.fullResolutionResult;
  vtl_Status status =
      vtl_FeatTrackerUtil_scaleMvec(&motion, &tracker.estimate, level.width, level.height, kNoLevel, frame.width,
                                    frame.height, kNoLevel, tracker.fullResolutionFitterType, tracker.fieldOfView);
  status |= alignPoints(tracker, list, luma, motion, tracker.fullResolutionRadii);
  status |= fitMotion(tracker, {tracker.fullResolutionFitter, list, luma, {&list, 1}}, motion);
  // From here on outputMvecReal hands out this motion instead of the estimate. addImage has
  // cleared the mark before, so an early return above leaves it at 0.
  tracker.fullResolutionValid = 1;
  return status | vtl_Mvec8Real_estimateRotationAngle(&motion.angle[0], &motion.angle[1], &motion.angle[2], &motion,
                                                      frame.width, frame.height, tracker.fieldOfView);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// Without an image it tracks once more in the pyramid it already holds, and leaves out the full
// resolution, which needs the frame itself.
vtl_Status vtl_FeatTracker_addImage(vtl_FeatTracker* self, const vtl_Image* image) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state != VTL_FEAT_TRACKER_HAS_BASE) return VTL_STATUS_BAD_STATE;
  if (self->lensParam && (!self->undistort || !self->distort)) return VTL_STATUS_BAD_ARGUMENT;
  if (image) {
    VTL_TRY(reduceFrameOrCopy(*self, *image));
    VTL_TRY(preparePyramid(*self, self->currentPyramid));
  }
  self->failureCode = 0;  // a refused frame keeps the last one's
  const vtl_Status status = trackPyramid(*self);
  self->fullResolutionValid = 0;
  return image && self->fullResolution ? status | trackAtFullResolution(*self, *image) : status;
}
