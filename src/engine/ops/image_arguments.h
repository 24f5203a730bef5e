// What every engine operation asks of the images it is given.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "image/plane.h"

namespace vtl {

/// Whether each image that has pixels has every plane that its format uses. A null pointer stands for an image that
/// the call may go without, such as an absent map.
inline bool havePlanes(std::initializer_list<const vtl_Image*> images) {
  return std::ranges::all_of(images,
                             [](const vtl_Image* image) { return !image || isEmpty(*image) || hasPlanes(*image); });
}

/// Whether a map that is read, if there is one, shares a byte with an image that is written. Its rows are read while
/// those of the image are written, on other workers too.
inline bool meetsWritten(const vtl_Image* map, const vtl_Image& written) {
  return map && shareBytes(*map, map->format, written, written.format);
}

}  // namespace vtl
