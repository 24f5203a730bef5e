// The images that a tracker makes of a frame.
#pragma once

#include "image/luma_cells.h"
#include "vantil/tracking/tracker.h"

namespace vtl {

/// The band-pass level is made from the next finer one, so it needs one.
inline bool usesBandPass(const vtl_FeatTracker& tracker) { return tracker.bandPass && tracker.levelCount > 1; }

/// Gives a level owned UINT8 pixels that are all 0.
vtl_Status initBlankLevel(vtl_Image& level, int width, int height);

/// Whether a level 0 can be made of frames of `format` at the tracker's frame size.
inline bool reducesFormat(vtl_ImageFormat format) { return hasLumaShrink(format); }

/// Fills a level 0 from a frame.
vtl_Status reduceFrame(const vtl_FeatTracker& tracker, vtl_Image& level, const vtl_Image& frame);

/// Fills level 0 of the current pyramid from a frame, or from a reduced copy of one (an image of another size), and
/// notes where it starts.
vtl_Status reduceFrameOrCopy(vtl_FeatTracker& tracker, const vtl_Image& frame);

/// Evens out the brightness of level 0, builds the other levels from it and readies the last for the global search.
vtl_Status preparePyramid(vtl_FeatTracker& tracker, vtl_Image* pyramid);

/// Sets the tracker's brightness table, and the mean and deviation behind it, from a level 0.
void measureBrightnessTable(vtl_FeatTracker& tracker, const vtl_Image& level);

/// Makes `luma` a UINT8 image of a whole frame: a view if the frame has a luma plane, else a copy.
vtl_Status lumaOf(vtl_Image& luma, const vtl_Image& frame);

}  // namespace vtl
