// A tracker's levels, and how they relate to its frames.
#pragma once

#include <array>
#include <cmath>

#include "motion/matrix3.h"
#include "vantil/tracking/motion_transform.h"
#include "vantil/tracking/tracker.h"

namespace vtl {

inline int coarsestLevel(const vtl_FeatTracker& tracker) { return tracker.levelCount - 1; }

/// What vtl_FeatTracker_init refuses frames of this size for, with its settings, decided without changing it: a region
/// outside them, or one too small for its levels, is BAD_ARGUMENT. A lack of memory and the fitters' types are not
/// looked at.
vtl_Status initStatus(const vtl_FeatTracker& tracker, int width, int height);

/// Empties every list of points.
inline void dropPoints(vtl_FeatTracker& tracker) {
  for (int i = 0; i < tracker.levelCount; ++i) vtl_FeatTrackerFPList_clear(&tracker.pointLists[i]);
  vtl_FeatTrackerFPList_clear(&tracker.fullResolutionList);
}

/// Where level 0 of a pyramid starts, in its pixels from the corner of the region.
using Origin = std::array<double, 2>;

/// Only the tracker's own current pyramid can have been made from a reduced copy; every other one, such as another
/// tracker's base, comes from a whole frame.
inline Origin originOf(const vtl_FeatTracker& tracker, const vtl_Image* pyramid) {
  if (pyramid != tracker.originPyramid) return {0, 0};
  return {tracker.currentOrigin[0], tracker.currentOrigin[1]};
}

/// Carries a motion of a level from the tracker's pixels into those of a pyramid that starts at `origin`, or with a
/// `sign` of -1 back out of them.
inline void toPyramid(vtl_Mvec8Real& motion, Origin origin, int level, int sign = 1) {
  const auto [x, y] = origin;
  if (x == 0 && y == 0) return;
  const double shift = std::ldexp(-sign, -level);
  storeMatrix(motion.h, multiply({1, 0, shift * x, 0, 1, shift * y, 0, 0, 1}, loadMatrix(motion.h)));
}

/// A motion of a level of a pyramid that starts at `origin`, in the tracker's pixels.
inline vtl_Mvec8Real inTrackerPixels(vtl_Mvec8Real motion, Origin origin, int level) {
  toPyramid(motion, origin, level, -1);
  return motion;
}

/// A motion of level 0 in pixels of the frame.
inline vtl_Status toFrameCoordinates(const vtl_FeatTracker& tracker, vtl_Mvec8Real& out, const vtl_Mvec8Real& motion) {
  return vtl_FeatTrackerUtil_similarTransform(&out, &motion, &tracker.roi, VTL_FEAT_TRACKER_TO_FRAME,
                                              tracker.shrinkRatio);
}

}  // namespace vtl
