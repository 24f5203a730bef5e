// Finds a large shift by comparing two coarse images as a whole.
#pragma once

#include "vantil/tracking/tracker.h"

namespace vtl {

/// Corrects `motion`, from `reference` to `current`, by the best shift near the one it predicts. It records that
/// correction, and a poor score, in the tracker.
vtl_Status searchGlobalShift(vtl_FeatTracker& tracker, vtl_Mvec8Real& motion, const vtl_Image& reference,
                             const vtl_Image& current);

}  // namespace vtl
