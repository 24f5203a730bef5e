// The crop of automatic scaling: the part of the base that every valid frame covers.
#pragma once

#include "vantil/engine/engine.h"

namespace vtl {

/// Starts from the centred crop that the parameters ask for.
void resetCrop(vtl_ImageStab4& engine);

/// Shrinks the crop to what a frame covers.
void limitCrop(vtl_ImageStab4& engine, const vtl_Rect& covered);

/// Gives the crop the frame's aspect ratio, about its centre. Returns its size as a share of the frame's.
double centreCrop(vtl_ImageStab4& engine);

}  // namespace vtl
