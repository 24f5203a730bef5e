// From one level of an image pyramid to the next, half as large.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

namespace vtl {

/// The blocks of 4 x 4 pixels overlap by half and must be whole.
constexpr int nextLevelSide(int side) { return (side - 2) >> 1; }

/// Makes `next` an owned UINT8 image of the next level. BAD_ARGUMENT unless `level` is another image, and UINT8.
vtl_Status pyramidStep(vtl_Image& next, const vtl_Image& level, vtl_ParallelExecutor* executor = nullptr);

}  // namespace vtl
