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

}  // namespace vtl
