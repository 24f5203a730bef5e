// A coarsest level that keeps only the middle frequencies, with more precision than bytes have.
#pragma once

#include "vantil/image/image.h"

namespace vtl {

/// Makes `level`, at the size it has, an INT32 image: the smoothed UINT8 `finer` level, times 81, less its local mean.
vtl_Status makeBandPassLevel(vtl_Image& level, const vtl_Image& finer);

}  // namespace vtl
