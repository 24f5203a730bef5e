#include "tracking/tracker_images.h"

#include "base/try.h"
#include "image/look_up.h"
#include "image/member_image.h"
#include "tracking/band_pass.h"
#include "tracking/brightness.h"
#include "tracking/frame_reduction.h"
#include "tracking/pyramid_step.h"
#include "tracking/tracker_levels.h"
#include "vantil/image/clear.h"
#include "vantil/image/luma_shrink.h"
#include "vantil/image/view.h"
#include "vantil/tracking/pyramid.h"

namespace vtl {
namespace {

/// Keeps normalisation from blowing up the noise of a flat frame.
constexpr int kMinDeviation = 16;

}  // namespace

vtl_Status initBlankLevel(vtl_Image& level, int width, int height) {
  VTL_TRY(allocateImage(level, width, height, VTL_FORMAT_UINT8));
  return vtl_ImageUint8_clear(&level, 0);
}

vtl_Status reduceFrame(const vtl_FeatTracker& tracker, vtl_Image& level, const vtl_Image& frame) {
  const int32_t ratio = saturate<int32_t>(int64_t{tracker.shrinkRatio} << 15);
  return vtl_FeatTrackerUtil_shrinkImage(&level, &frame, &tracker.roi, ratio, tracker.executor);
}

/// The whole number by which both sides of the frame are divided into those of a copy, or 0.
int wholeFactorOf(const vtl_FeatTracker& tracker, const vtl_Image& copy) {
  const int factor = copy.width > 0 ? tracker.width / copy.width : 0;
  return factor > 1 && tracker.width / factor == copy.width && tracker.height / factor == copy.height ? factor : 0;
}

vtl_Status reduceFrameOrCopy(vtl_FeatTracker& tracker, const vtl_Image& frame) {
  vtl_Image& level = tracker.currentPyramid[0];
  // Where level 0 starts is noted only once it holds the frame, so that a refused frame leaves it as it was.
  const auto noteOrigin = [&](double x, double y) {
    tracker.originPyramid = tracker.currentPyramid;
    tracker.currentOrigin[0] = x;
    tracker.currentOrigin[1] = y;
  };
  if (frame.width == tracker.width && frame.height == tracker.height) {
    VTL_TRY(reduceFrame(tracker, level, frame));
    noteOrigin(0, 0);
    return VTL_STATUS_OK;
  }

  const int reducedWidth = tracker.shrinkRatio > 0 ? tracker.width / tracker.shrinkRatio : 0;
  if (reducedWidth == 0) return VTL_STATUS_BAD_ARGUMENT;  // the setting has been changed since init
  const int32_t ratio = saturate<int32_t>((int64_t{frame.width} << 15) / reducedWidth);
  // The region's corner need not fall on a pixel of the copy, and as the ratio comes from rounded sizes, the region
  // may have to move back to end inside it. Level 0 then starts at the copy's pixel before the corner, and the
  // tracker notes how far before, for the motions to make up. Besides, each pixel of the copy stands for a cell of
  // the frame and sits in its middle: a copy by a whole factor holds the means of cells of that many pixels, any
  // other copy has its pixels where a resize puts them, (x + 0.5) times its scale less 0.5. Level 0 samples the copy
  // somewhere in cells of its own, and together that need not be where the frame's own reduction, taken to read a
  // frame of the copy's kind, puts a pixel of level 0.
  const int factor = wholeFactorOf(tracker, frame);
  const auto offsetOf = [&](int32_t by, int count) {
    return samplingOffset(by, count, frame.format, tracker.executor);
  };
  double shift[2];
  const auto scaled = [&](int64_t origin, int copySide, int frameSide, int64_t levelSide, double& levelPixels) {
    const int64_t last = std::max<int64_t>(copySide - (levelSide * ratio >> 15), 0);
    const int64_t start = std::min(origin * copySide / frameSide, last);
    levelPixels = static_cast<double>(start * frameSide - origin * copySide) /
                  (static_cast<double>(copySide) * tracker.shrinkRatio);
    // How many of the frame's pixels one of the copy spans.
    const double scale = factor > 0 ? factor : static_cast<double>(frameSide) / copySide;
    const double inCopy = scale * offsetOf(ratio, static_cast<int>(levelSide)) + (scale - 1) / 2;
    levelPixels += (inCopy - offsetOf(saturate<int32_t>(int64_t{tracker.shrinkRatio} << 15), 0)) / tracker.shrinkRatio;
    return static_cast<int32_t>(start);
  };
  const vtl_Rect origin = {scaled(tracker.roi.left, frame.width, tracker.width, level.width, shift[0]),
                           scaled(tracker.roi.top, frame.height, tracker.height, level.height, shift[1])};
  VTL_TRY(vtl_FeatTrackerUtil_shrinkImage(&level, &frame, &origin, ratio, tracker.executor));
  noteOrigin(shift[0], shift[1]);
  return VTL_STATUS_OK;
}

vtl_Status preparePyramid(vtl_FeatTracker& tracker, vtl_Image* pyramid) {
  if (tracker.useBrightnessTable) {
    measureBrightnessTable(tracker, pyramid[0]);
  } else if (tracker.normalizeLevel0) {
    VTL_TRY(vtl_FeatTrackerUtil_normalizeImage(pyramid, pyramid, nullptr, nullptr, kMinDeviation, tracker.executor));
  }
  for (int i = 1; i < tracker.levelCount; ++i) VTL_TRY(pyramidStep(pyramid[i], pyramid[i - 1], tracker.executor));

  vtl_Image& coarsest = pyramid[coarsestLevel(tracker)];
  if (usesBandPass(tracker)) return makeBandPassLevel(coarsest, pyramid[coarsestLevel(tracker) - 1]);
  if (tracker.useBrightnessTable) {
    lookUpPixels(plane<uint8_t>(coarsest), plane<const uint8_t>(coarsest), tracker.brightnessTable);
  }
  return tracker.globalSearch ? vtl_ImageUint8_calcLocalY(&coarsest, &coarsest) : VTL_STATUS_OK;
}

void measureBrightnessTable(vtl_FeatTracker& tracker, const vtl_Image& level) {
  const Brightness brightness = measureBrightness(plane<const uint8_t>(level));
  const BrightnessTable table = normalizingTable(brightness);
  tracker.tableMean = brightness.mean;
  tracker.tableDeviation = brightness.deviation;
  std::copy(table.begin(), table.end(), tracker.brightnessTable);
}

vtl_Status lumaOf(vtl_Image& luma, const vtl_Image& frame) {
  if (hasLumaPlane(frame.format)) return vtl_Image_initSubImageY(&luma, &frame, 0, 0, frame.width, frame.height);
  const vtl_Rect all = boundsOf(frame);
  return vtl_Image_toYUint8Shrink(&luma, &frame, &all, 1);
}

}  // namespace vtl
