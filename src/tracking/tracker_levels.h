// A tracker's levels, and how they relate to its frames.
#pragma once

#include "motion/matrix3.h"
#include "vantil/tracking/motion_transform.h"
#include "vantil/tracking/tracker.h"

namespace vtl {

inline int coarsestLevel(const vtl_FeatTracker& tracker) { return tracker.levelCount - 1; }

/// Empties every list of points.
inline void dropPoints(vtl_FeatTracker& tracker) {
  for (int i = 0; i < tracker.levelCount; ++i) vtl_FeatTrackerFPList_clear(&tracker.pointLists[i]);
  vtl_FeatTrackerFPList_clear(&tracker.fullResolutionList);
}

/// Carries a motion of level 0 into the pixels of the current pyramid's level 0, which a reduced copy may start
/// between two pixels of the region, or with a `sign` of -1 back out of them.
inline void toCurrentLevel0(const vtl_FeatTracker& tracker, vtl_Mvec8Real& motion, int sign = 1) {
  const auto [x, y] = tracker.currentOrigin;
  if (x == 0 && y == 0) return;
  storeMatrix(motion.h, multiply({1, 0, -sign * x, 0, 1, -sign * y, 0, 0, 1}, loadMatrix(motion.h)));
}

/// A motion of level 0 in pixels of the frame.
inline vtl_Status toFrameCoordinates(const vtl_FeatTracker& tracker, vtl_Mvec8Real& out, const vtl_Mvec8Real& motion) {
  return vtl_FeatTrackerUtil_similarTransform(&out, &motion, &tracker.roi, VTL_FEAT_TRACKER_TO_FRAME,
                                              tracker.shrinkRatio);
}

}  // namespace vtl
