// How the tracker shares rows or points among threads. No result depends on it.
#pragma once

#include "concurrent/bands.h"

namespace vtl {

inline Bands sixteenBands(int count) { return evenBands(count, 16); }

}  // namespace vtl
