// Bytes through a table of 256 entries, of which the low byte counts. `out` may be `in`.
#pragma once

#include <algorithm>

#include "image/plane.h"

namespace vtl {

template <class Entry>
void lookUpRow(uint8_t* out, const uint8_t* in, int count, const Entry* table) {
  std::transform(in, in + count, out, [table](uint8_t value) { return static_cast<uint8_t>(table[value]); });
}

/// The planes have one size.
template <class Entry>
void lookUpPixels(Plane<uint8_t> out, Plane<const uint8_t> in, const Entry* table) {
  for (int y = 0; y < in.height; ++y) lookUpRow(out.row(y), in.row(y), in.width, table);
}

}  // namespace vtl
