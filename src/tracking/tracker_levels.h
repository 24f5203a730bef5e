// A tracker's levels, and how they relate to its frames.
#pragma once

#include "vantil/tracking/motion_transform.h"
#include "vantil/tracking/tracker.h"

namespace vtl {

inline int coarsestLevel(const vtl_FeatTracker& tracker) { return tracker.levelCount - 1; }

/// Empties every list of points.
inline void dropPoints(vtl_FeatTracker& tracker) {
  for (int i = 0; i < tracker.levelCount; ++i) vtl_FeatTrackerFPList_clear(&tracker.pointLists[i]);
  vtl_FeatTrackerFPList_clear(&tracker.fullResolutionList);
}

/// A motion of level 0 in pixels of the frame.
inline vtl_Status toFrameCoordinates(const vtl_FeatTracker& tracker, vtl_Mvec8Real& out, const vtl_Mvec8Real& motion) {
  return vtl_FeatTrackerUtil_similarTransform(&out, &motion, &tracker.roi, VTL_FEAT_TRACKER_TO_FRAME,
                                              tracker.shrinkRatio);
}

}  // namespace vtl
