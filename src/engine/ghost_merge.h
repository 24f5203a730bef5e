// The merge's step for one frame.
#pragma once

#include "vantil/engine/steps.h"

namespace vtl {

/// As vtl_ImageStab4_compose, but a base fills the target with its part `baseArea`. That must be the crop if the
/// motions zoom onto it and otherwise the whole frame, or the later frames will not meet the base.
vtl_Status composeFrame(const vtl_ImageStab4MergeRecord& record, const vtl_Rect& baseArea);

}  // namespace vtl
