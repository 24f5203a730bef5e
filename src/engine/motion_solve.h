// Tracking one frame.
#pragma once

#include "vantil/engine/engine.h"

namespace vtl {

/// What tracking a frame of this format and size refuses, decided before the record changes: the tracker makes its
/// level 0 of frames of the formats that vtl_Image_toYUint8Shrink takes, others being UNSUPPORTED. For a base, and for
/// a later frame that comes after the base in the same call, the tracker's init, which refuses sizes first, is set up
/// anew; another later frame needs a base (BAD_STATE). The rest is decided on the way.
vtl_Status trackingStatus(const vtl_ImageStab4& engine, vtl_ImageFormat format, int width, int height, bool afterInit);

/// Starts the tracker afresh with `image`, a frame at any scale, as the base.
vtl_Status trackBase(vtl_ImageStab4& engine, const vtl_Image& image, int slot);

/// Measures the motion of the frame in `slot`. One that is lost gets the tracker's failure code and the identity.
vtl_Status trackFrame(vtl_ImageStab4& engine, const vtl_Image& image, int slot);

/// Whether the merge may use the motion of the frame in `slot`, one of the announced frames.
bool isUsableMotion(const vtl_ImageStab4& engine, int slot);

}  // namespace vtl
