// What every engine operation asks of the images it is given.
#pragma once

#include "image/plane.h"

namespace vtl {

/// Whether a map that is read, if there is one, shares a byte with an image that is written. Its rows are read while
/// those of the image are written, on other workers too.
inline bool meetsWritten(const vtl_Image* map, const vtl_Image& written) {
  return map && shareBytes(*map, map->format, written, written.format);
}

}  // namespace vtl
