// What the window sums and the box blurs ask of their images.
#pragma once

#include <cstdint>

#include "image/plane.h"

namespace vtl::guided {

/// Both images must be there, with rows, their planes and of one size.
inline vtl_Status checkAlike(const vtl_Image* a, const vtl_Image* b) {
  return a && b && a->height > 0 && sameSize(*a, *b) && havePlanes(a, b) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

/// The format whose samples are a T.
template <class T>
constexpr vtl_ImageFormat formatOf() {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
  return sizeof(T) == 1 ? VTL_FORMAT_UINT8 : sizeof(T) == 2 ? VTL_FORMAT_UINT16 : VTL_FORMAT_INT32;
}

/// Whether plane 0, read as T whatever the format says, is there if the image has pixels, and starts each row on a
/// whole T.
template <class T>
bool hasSamplesOf(const vtl_Image& image) {
  return hasPlanesFor(image, formatOf<T>()) && startsOnSamples(image, formatOf<T>());
}

}  // namespace vtl::guided
