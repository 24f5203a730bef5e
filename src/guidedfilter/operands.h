// What the window sums and the box blurs ask of their images.
#pragma once

#include "image/plane.h"

namespace vtl::guided {

/// Both images must be there, with rows and of one size.
inline vtl_Status checkAlike(const vtl_Image* a, const vtl_Image* b) {
  return a && b && a->height > 0 && sameSize(*a, *b) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace vtl::guided
