// Tracking one frame.
#pragma once

#include "vantil/engine/engine.h"

namespace vtl {

/// Starts the tracker afresh with `image`, a frame at any scale, as the base.
vtl_Status trackBase(vtl_ImageStab4& engine, const vtl_Image& image, int slot);

/// Measures the motion of the frame in `slot`. One that is lost gets the tracker's failure code and the identity.
vtl_Status trackFrame(vtl_ImageStab4& engine, const vtl_Image& image, int slot);

/// Whether the merge may use the motion of the frame in `slot`, one of the announced frames.
bool isUsableMotion(const vtl_ImageStab4& engine, int slot);

}  // namespace vtl
