// Images for the functions that take plane 0 in a type of their own, whatever the format says.
#pragma once

#include "imageproc/operands.h"

namespace vtl::guided {

template <class T>
Plane<T> rawPlane(const vtl_Image& image, int channels = 1) {
  return planeOfSize<T>(image, image.width * channels, image.height);
}

/// Both images must be there, with rows and of one size.
inline vtl_Status checkAlike(const vtl_Image* a, const vtl_Image* b) {
  return a && b && a->height > 0 && sameSize(*a, *b) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace vtl::guided
