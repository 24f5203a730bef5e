// Where the reductions of vtl_FeatTrackerUtil_shrinkImage take their samples.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

namespace vtl {

/// How far, along one side, a pixel of a reduction by a Q15 `ratio` of a source of `format` sits from where its cell
/// of ratio / 32768 source pixels starts, in source pixels. A whole ratio has one offset for every pixel; the nearest
/// sampling of another ratio falls short of the cell by a varying amount, of which this is the mean over `count`
/// pixels.
double samplingOffset(int32_t ratio, int count, vtl_ImageFormat format, const vtl_ParallelExecutor* executor);

}  // namespace vtl
