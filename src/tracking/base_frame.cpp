// Makes a frame the one that all others are tracked against.
#include <span>

#include "base/try.h"
#include "image/look_up.h"
#include "image/scoped_image.h"
#include "tracking/grid_detector.h"
#include "tracking/tracker_images.h"
#include "tracking/tracker_levels.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

constexpr int kMinFeatures = 50;
constexpr int kFeatureBorder = 7;
constexpr int kStrengthScale = kOneQ15 / 2;

/// Under every threshold, so that a hybrid matcher searches whole pixels.
constexpr int kUnknownStrength = -1;

/// The templates must see the base as the matchers will see the frames: through the brightness table, if there is one.
vtl_Status setPoints(const vtl_FeatTracker& tracker, vtl_FeatTrackerFPList& list, const vtl_FeatPntList& features,
                     const vtl_Image& image) {
  if (!tracker.useBrightnessTable || features.count == 0) {
    return vtl_FeatTrackerFPList_set(&list, &features, &image, tracker.blockType);
  }
  const ScopedImage remapped(tracker.env, image.width, image.height, VTL_FORMAT_UINT8);
  if (!remapped) return VTL_STATUS_OUT_OF_MEMORY;
  lookUpPixels(plane<uint8_t>(remapped), plane<const uint8_t>(image), tracker.brightnessTable);
  return vtl_FeatTrackerFPList_set(&list, &features, &remapped, tracker.blockType);
}

/// Moves the features of level 0 to the middle of their cells of the frame.
vtl_Status setFullResolutionPoints(vtl_FeatTracker& tracker, vtl_FeatPntList& features, const vtl_Image* frame) {
  if (!frame) return VTL_STATUS_BAD_ARGUMENT;
  for (vtl_FeatPnt& feature : std::span(features.points, features.count)) {
    feature.x = feature.x * tracker.shrinkRatio + tracker.shrinkRatio / 2;
    feature.y = feature.y * tracker.shrinkRatio + tracker.shrinkRatio / 2;
    feature.strength = kUnknownStrength;
  }
  ScopedImage luma(tracker.env);
  VTL_TRY(lumaOf(luma, *frame));
  return setPoints(tracker, tracker.fullResolutionList, features, luma);
}

vtl_Status findLevelPoints(vtl_FeatTracker& tracker, int level, vtl_FeatPntList& features, const vtl_Image* frame) {
  const bool isCoarsest = level == coarsestLevel(tracker);
  if (isCoarsest && tracker.globalSearch && usesBandPass(tracker)) return VTL_STATUS_OK;

  const vtl_Image& image = tracker.basePyramid[level];
  const GridSettings settings = {
      .maxPoints = tracker.pointsPerLevel, .border = kFeatureBorder, .scale = kStrengthScale};
  vtl_Status status = detectGridFeatures(features, image, settings, tracker.executor);
  if (features.count < kMinFeatures && !isCoarsest) tracker.failureCode |= VTL_TRACKING_FEW_POINTS;
  status |= setPoints(tracker, tracker.pointLists[level], features, image);
  if (level == 0 && tracker.fullResolution) status |= setFullResolutionPoints(tracker, features, frame);
  return status;
}

vtl_Status findPoints(vtl_FeatTracker& tracker, const vtl_Image* frame) {
  dropPoints(tracker);  // so that no failure leaves any of the base before
  vtl_FeatPntList features;
  VTL_TRY(vtl_construct_FeatPntList(&features, tracker.pointsPerLevel, tracker.env));
  vtl_Status status = VTL_STATUS_OK;
  for (int i = 0; i < tracker.levelCount; ++i) status |= findLevelPoints(tracker, i, features, frame);
  return status | vtl_destruct_FeatPntList(&features);
}

/// Four pixels, so that the same base always gives the same samples.
uint32_t seedOf(Plane<const uint8_t> level) {
  const int x = level.width / 2, y = level.height / 2;
  return uint32_t{level.at(0, 0)} << 24 | level.at(x, 0) << 16 | level.at(0, y) << 8 | level.at(x, y);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTracker_setBaseImage(vtl_FeatTracker* self, const vtl_Image* image) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED || !self->basePyramid[0].plane0) return VTL_STATUS_BAD_STATE;

  if (image) VTL_TRY(reduceFrame(*self, self->basePyramid[0], *image));
  if (image || self->reprepareBase) {
    VTL_TRY(preparePyramid(*self, self->basePyramid));
  } else if (self->useBrightnessTable) {
    measureBrightnessTable(*self, self->basePyramid[0]);  // it may be the last frame's
  }
  self->failureCode = 0;  // a refused frame keeps the last one's

  const vtl_Status status = findPoints(*self, image);
  vtl_Mvec8Real_setIdentity(&self->estimate);
  self->fullResolutionValid = 0;
  self->sampleSeed = seedOf(plane<const uint8_t>(self->basePyramid[0]));
  self->state = VTL_FEAT_TRACKER_HAS_BASE;
  return status | vtl_Image_copy(&self->previousCoarsest, &self->basePyramid[coarsestLevel(*self)]);
}
