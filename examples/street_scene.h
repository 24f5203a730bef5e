// A stand-in for a camera.
#pragma once

#include "pictures.h"

/// Eight noisy, hand-held frames of a street at dusk, with a balloon drifting past. The first is the steadiest.
std::vector<Frame> shootStreetScene();
