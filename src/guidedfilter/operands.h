// What the window sums and the box blurs ask of their images.
#pragma once

#include <cstdint>
#include <limits>

#include "image/plane.h"

namespace vtl::guided {

/// Both images must be there, with rows, their planes and of one size.
inline vtl_Status checkAlike(const vtl_Image* a, const vtl_Image* b) {
  return a && b && a->height > 0 && sameSize(*a, *b) && havePlanes(a, b) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

/// The format whose pixels are `channels` samples of T. Only bytes come in pairs.
template <class T>
constexpr vtl_ImageFormat formatOf(int channels = 1) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
  if (channels == 2) return VTL_FORMAT_UINT88;
  return sizeof(T) == 1 ? VTL_FORMAT_UINT8 : sizeof(T) == 2 ? VTL_FORMAT_UINT16 : VTL_FORMAT_INT32;
}

/// Whether plane 0 may be read or written as `channels` samples of T for each pixel, whatever the format says: the
/// image's own format, at its size and with its pitch, holds those samples of every row, and each row starts on a T.
template <class T>
bool hasSamplesOf(const vtl_Image& image, int channels = 1) {
  const vtl_ImageFormat samples = formatOf<T>(channels);
  return holds(image, samples) && startsOnSamples(image, samples);
}

/// The widest window, an odd number of samples, whose sums of samples of T cannot overflow a Sum. A wider even window
/// takes the next odd one.
template <class Sum, class T>
constexpr int64_t widestWindow() {
  return std::numeric_limits<Sum>::max() / std::numeric_limits<T>::max();
}

}  // namespace vtl::guided
