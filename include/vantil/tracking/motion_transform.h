// The same motion in other coordinates. `out` may be `in`; a null one is BAD_ARGUMENT.
#pragma once

#include "vantil/image/image.h"
#include "vantil/motion/multi_fitter.h"

typedef int32_t vtl_FeatTrackerDirection;
enum { VTL_FEAT_TRACKER_TO_FRAME = 0, VTL_FEAT_TRACKER_TO_REDUCED = 1 };

/// Converts between a frame and a copy of it that starts at the corner of `roi`, which may be null, and is reduced by
/// `ratio`. The result is normalised; the angles of `out` are not written.
VTL_API vtl_Status vtl_FeatTrackerUtil_similarTransform(vtl_Mvec8Real* out, const vtl_Mvec8Real* in,
                                                        const vtl_Rect* roi, vtl_FeatTrackerDirection direction,
                                                        double ratio);

/// Carries a motion from one pyramid level to another, by a power of two, or by the ratio of the widths if a level is
/// negative. A motion of the camera-rotation `type` is instead rebuilt as a rotation at the second size, with the
/// diagonal field of view `fov` in degrees; FAILURE if it is singular.
VTL_API vtl_Status vtl_FeatTrackerUtil_scaleMvec(vtl_Mvec8Real* out, const vtl_Mvec8Real* in, int32_t w1, int32_t h1,
                                                 int32_t level1, int32_t w2, int32_t h2, int32_t level2,
                                                 vtl_MILsmType type, double fov);

/// Turns the camera rotation `in` further, so that a `w` x `h` image moves by about (dx, dy). The angles of `out`
/// become 0. FAILURE if `in` is singular.
VTL_API vtl_Status vtl_FeatTrackerUtil_shift8R(vtl_Mvec8Real* out, const vtl_Mvec8Real* in, int32_t w, int32_t h,
                                               double dx, double dy, double fov);
