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

}  // namespace vtl
