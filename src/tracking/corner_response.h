// How much each place of an image looks like a corner.
#pragma once

#include "vantil/tracking/feature_points.h"

namespace vtl {

/// vtl_calcFeatImage on the threads of `executor`, which may be null.
vtl_Status cornerResponse(vtl_Image& out, const vtl_Image& src, int step, int border, int window,
                          vtl_ParallelExecutor* executor);

}  // namespace vtl
