// The merge's step for one frame.
#pragma once

#include <optional>

#include "vantil/engine/steps.h"

namespace vtl {

/// As vtl_ImageStab4_compose, but a base fills the target with its part `baseArea`. That must be the crop if the
/// motions zoom onto it and otherwise the whole frame, or the later frames will not meet the base.
vtl_Status composeFrame(const vtl_ImageStab4MergeRecord& record, const vtl_Rect& baseArea);

/// Everything that the step refuses of `record` before it changes anything, the formats of its analysis included.
vtl_Status checkComposition(const vtl_ImageStab4MergeRecord& record);

/// What the making of a frame's analysis image in `analysis` from its small copy of format `small` gives, as far as
/// the formats decide it: UNSUPPORTED for a copy that the warp does not take (only luma and semiplanar 4:2:0),
/// BAD_ARGUMENT for a luma analysis of a luma copy, which has no chroma to blur, and OK for semiplanar 4:2:0 of the
/// copy's own format. None where the copy is converted into another format on the way, which decides there.
std::optional<vtl_Status> analysisStatus(vtl_ImageFormat small, vtl_ImageFormat analysis);

}  // namespace vtl
