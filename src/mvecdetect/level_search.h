// The three ways to refine a detector's `curMvec` on one level, whose images must be comparable.
#pragma once

#include "vantil/mvecdetect/detector.h"

namespace vtl {

/// Replaces the motion by the shift, near its own, under which the whole images differ least.
void searchWholeLevel(vtl_MvecDetect& md, int level);

/// Matches each feature and fits the model, then fits it again without the matches that disagree. With `refToBase`,
/// in pixels of the level, the second reference's features take part.
vtl_Status fitMatchedFeatures(vtl_MvecDetect& md, int level, const void* refToBase);

/// Adds the shift that suits all of the base's features together: for those too bunched to determine a model.
vtl_Status shiftFeaturesTogether(vtl_MvecDetect& md, int level);

}  // namespace vtl
