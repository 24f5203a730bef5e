// Brings images of different exposure to one mean and spread.
#pragma once

#include <array>
#include <cstdint>

#include "image/plane.h"

namespace vtl {

struct Brightness {
  int mean;
  int deviation;  // at least 1
};

using BrightnessTable = std::array<uint8_t, 256>;

Brightness measureBrightness(Plane<const uint8_t> image);

/// Maps the mean to 128 and one deviation to about 64 levels.
BrightnessTable normalizingTable(Brightness brightness);

/// The low byte of each pixel's entry, into a plane of the same size, which may be the same one.
template <class Entry>
void lookUpPixels(Plane<uint8_t> out, Plane<const uint8_t> in, const Entry* table) {
  for (int y = 0; y < in.height; ++y) {
    std::transform(in.row(y), in.row(y) + in.width, out.row(y),
                   [table](uint8_t value) { return static_cast<uint8_t>(table[value]); });
  }
}

}  // namespace vtl
