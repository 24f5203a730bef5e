// Fits a motion to the tracked points of one image, in the tracker's fit mode.
#pragma once

#include <span>

#include "vantil/tracking/tracker.h"

namespace vtl {

struct FitInput {
  vtl_MILsm& fitter;
  vtl_FeatTrackerFPList& points;
  const vtl_Image& image;  // in which they were tracked
  /// What the multi-level mode takes instead of `points`: a list for this size, then one for each halving of it.
  std::span<vtl_FeatTrackerFPList> levels;
};

/// `motion` comes as the prediction and leaves as the result. A fit that fails sets the tracker's failure bit.
vtl_Status fitMotion(vtl_FeatTracker& tracker, const FitInput& input, vtl_Mvec8Real& motion);

constexpr bool marksInliers(vtl_FeatTrackerFitMode mode) {
  return mode == VTL_FIT_WEIGHTED || mode == VTL_FIT_TWO_PASS || mode == VTL_FIT_MULTI_LEVEL;
}

/// Makes a constructed fitter one for two images of this size.
vtl_Status initPairFitter(vtl_MILsm& fitter, vtl_MILsmType type, int width, int height, double fieldOfView);

inline vtl_Status initFullResolutionFitter(vtl_FeatTracker& tracker) {
  return initPairFitter(tracker.fullResolutionFitter, tracker.fullResolutionFitterType, tracker.width, tracker.height,
                        tracker.fieldOfView);
}

}  // namespace vtl
