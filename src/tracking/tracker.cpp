/*
 * Sets up and tears down a tracker's levels, and converts its motion between the reduced pixels it
 * works in and those of the frame. A tracker is constructed first; init then settles the region,
 * the shrink ratio and the number of levels, and allocates a set of arrays with one entry for each
 * level. memClear undoes this but keeps the settings, and init runs it both at its start and after
 * a failure. The state member guards the order of calls: motions can be read or set only once init
 * has succeeded.
 */
#include "vantil/tracking/tracker.h"

#include "base/scratch.h"
#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "image/rect.h"
#include "motion/matrix3.h"
#include "tracking/level_fit.h"
#include "tracking/pyramid_step.h"
#include "tracking/tracker_images.h"
#include "tracking/tracker_levels.h"
#include "vantil/image/view.h"
#include "vantil/tracking/motion_transform.h"
#include "vantil/tracking/pyramid.h"

namespace vtl {
namespace {

// Each successful init puts this into sampleSeed, so the tracker starts from the same seed every
// time.
constexpr uint32_t kFirstSampleSeed = 12345678;

/// Calls `visit` with each pointer to an array that has an entry for each level.
template <class Visit>
void forEachLevelArray(vtl_FeatTracker& tracker, Visit visit) {
  // constructLevels allocates and memClear releases what is visited here, so a new array for
  // levels has to be added to this list.
  visit(tracker.basePyramid);
  visit(tracker.currentPyramid);
  visit(tracker.pointLists);
  visit(tracker.fitters);
  visit(tracker.predicted);
  visit(tracker.results);
  visit(tracker.levelStats);
}

/// Whether the next frame size fills in the region: none has been set, or the last one was filled in and is kept.
bool fillsInRegion(const vtl_FeatTracker& tracker) {
  // After an init for 640 x 480 without a region, the region is 0, 0, 640, 480 and marked as
  // filled in; an init for 320 x 240 then replaces it. A region that the caller has set is kept
  // and only checked.
  const auto [left, top, right, bottom] = tracker.roi;
  const bool isLastFrame = left == 0 && top == 0 && right == tracker.width && bottom == tracker.height;
  return isEmpty(tracker.roi) || (tracker.roiIsFilledIn && isLastFrame);
}

bool isInside(const vtl_Rect& roi, int width, int height) {
  return roi.left >= 0 && roi.top >= 0 && roi.right <= width && roi.bottom <= height && width > 0 && height > 0;
}

/// Stores the frame size, and checks the region against it or fills it in.
vtl_Status setFrameSize(vtl_FeatTracker& tracker, int width, int height) {
  // Has to come before the new size is stored, because it compares the region with the old one.
  tracker.roiIsFilledIn = fillsInRegion(tracker);
  tracker.width = width;
  tracker.height = height;
  if (tracker.roiIsFilledIn) tracker.roi = {0, 0, width, height};
  return isInside(tracker.roi, width, height) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

/// The number of levels of a region of `width` x `height` once it is shrunk. BAD_ARGUMENT if it has none, or if one
/// of them would be empty.
vtl_Status countLevels(const vtl_FeatTracker& tracker, int width, int height, uint32_t& count) {
  VTL_TRY(vtl_FeatTrackerUtil_calcResoNum(&count, tracker.minLevelArea, width, height));
  if (count == 0) return VTL_STATUS_BAD_ARGUMENT;
  // calcResoNum halves the sides plainly, while a real level is a little smaller than half, so the
  // real sides are walked through too. With a least area of 1, 8 x 8 counts as 4 levels, but the
  // sides go 8, 3, 0 and the third level is refused.
  for (uint32_t i = 0; i < count; ++i, width = nextLevelSide(width), height = nextLevelSide(height)) {
    if (width < 1 || height < 1) return VTL_STATUS_BAD_ARGUMENT;
  }
  return VTL_STATUS_OK;
}

/// Allocates and constructs the entries of all level arrays. `levelCount` stays 0 unless they all exist.
vtl_Status constructLevels(vtl_FeatTracker& tracker, int count) {
  bool hasAll = true;
  forEachLevelArray(tracker,
                    [&]<class T>(T*& array) { hasAll &= (array = allocateZeroed<T>(tracker.env, count)) != nullptr; });
  // As levelCount is still 0, memClear will release the arrays that do exist without destructing
  // entries that were never constructed.
  if (!hasAll) return VTL_STATUS_OUT_OF_MEMORY;

  tracker.levelCount = count;
  // All entries are constructed before buildLevels takes its next step that can fail, so memClear
  // may destruct every one of them.
  for (int i = 0; i < count; ++i) {
    vtl_construct_Image(&tracker.basePyramid[i], tracker.env);
    vtl_construct_Image(&tracker.currentPyramid[i], tracker.env);
    vtl_construct_FeatTrackerFPList(&tracker.pointLists[i], tracker.env);
    vtl_construct_MILsm(&tracker.fitters[i], tracker.env);
    vtl_Mvec8Real_setIdentity(&tracker.predicted[i]);
    vtl_Mvec8Real_setIdentity(&tracker.results[i]);
  }
  return VTL_STATUS_OK;
}

vtl_Status buildLevels(vtl_FeatTracker& tracker) {
  int width = widthOf(tracker.roi), height = heightOf(tracker.roi);
  if (tracker.shrinkRatio < 1) {
    uint32_t ratio;
    VTL_TRY(vtl_FeatTrackerUtil_calcShrinkRatio(&ratio, tracker.targetArea, width, height));
    tracker.shrinkRatio = ratio;
  }
  width /= tracker.shrinkRatio;
  height /= tracker.shrinkRatio;
  uint32_t count;
  VTL_TRY(countLevels(tracker, width, height, count));
  VTL_TRY(constructLevels(tracker, count));

  // With the default settings a 640 x 480 frame gets a ratio of 2 and four levels: 320 x 240, 159
  // x 119, 78 x 58 and 38 x 28.
  for (int i = 0; i < tracker.levelCount; ++i, width = nextLevelSide(width), height = nextLevelSide(height)) {
    VTL_TRY(initBlankLevel(tracker.basePyramid[i], width, height));
    VTL_TRY(initBlankLevel(tracker.currentPyramid[i], width, height));
    VTL_TRY(initPairFitter(tracker.fitters[i], tracker.fitterType, width, height, tracker.fieldOfView));
  }
  // Gives the search for a shift since the previous frame a blank image of the right size to begin
  // with.
  VTL_TRY(vtl_Image_copy(&tracker.previousCoarsest, &tracker.basePyramid[coarsestLevel(tracker)]));
  return tracker.fullResolution ? initFullResolutionFitter(tracker) : VTL_STATUS_OK;
}

}  // namespace

// Tells whether init would accept this size, without changing the tracker. It repeats the choices
// of setFrameSize and buildLevels, so a change to their rules belongs here too. Failures to
// allocate are not foreseen.
vtl_Status initStatus(const vtl_FeatTracker& tracker, int width, int height) {
  const vtl_Rect roi = fillsInRegion(tracker) ? vtl_Rect{0, 0, width, height} : tracker.roi;
  if (!isInside(roi, width, height)) return VTL_STATUS_BAD_ARGUMENT;
  uint32_t ratio = tracker.shrinkRatio;
  if (tracker.shrinkRatio < 1) {
    VTL_TRY(vtl_FeatTrackerUtil_calcShrinkRatio(&ratio, tracker.targetArea, widthOf(roi), heightOf(roi)));
  }
  uint32_t count;
  return countLevels(tracker, widthOf(roi) / static_cast<int>(ratio), heightOf(roi) / static_cast<int>(ratio), count);
}

}  // namespace vtl

using namespace vtl;

// Members not named below start at zero. A shrinkRatio of 0 has init choose one, and null arrays
// with a levelCount of 0 let memClear run before there are any levels.
vtl_Status vtl_construct_FeatTracker(vtl_FeatTracker* self, vtl_Env* env) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  *self = {.targetArea = 320 * 240,
           .minLevelArea = 600,
           .pointsPerLevel = 256,
           .globalSearch = 1,
           .blockType = VTL_BLOCK_HYBRID2,
           .searchPrevious = 1,
           .searchRadiusRatio = kOneQ15 / 4,
           .radii = {3, 3},
           .fieldOfView = 61,
           .searchScoreLimit = 0x40000000,
           .reportFailure = 1,
           .failureCode = VTL_TRACKING_NOT_INITIALIZED,
           .fullResolutionFitterType = VTL_MILSM_ROTATION,
           .fullResolutionRadii = {3, 1},
           .normalizeLevel0 = 1,
           .inlierScale = 1,
           .env = env};
  vtl_construct_Image(&self->previousCoarsest, env);
  vtl_construct_FeatTrackerFPList(&self->fullResolutionList, env);
  return vtl_construct_MILsm(&self->fullResolutionFitter, env);
}

vtl_Status vtl_destruct_FeatTracker(vtl_FeatTracker* self) {
  VTL_TRY(vtl_FeatTracker_memClear(self));
  return vtl_destruct_Image(&self->previousCoarsest);
}

vtl_Status vtl_FeatTracker_memClear(vtl_FeatTracker* self) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  // The entries have to be destructed while the arrays that hold them still exist.
  for (int i = 0; self->basePyramid && i < self->levelCount; ++i) {
    vtl_destruct_Image(&self->basePyramid[i]);
    vtl_destruct_Image(&self->currentPyramid[i]);
    vtl_destruct_FeatTrackerFPList(&self->pointLists[i]);
    vtl_destruct_MILsm(&self->fitters[i]);
  }
  forEachLevelArray(*self, [&](auto*& array) { release(self->env, array); });
  vtl_FeatTrackerFPList_clear(&self->fullResolutionList);
  vtl_MILsm_memClear(&self->fullResolutionFitter);
  self->levelCount = 0;
  self->currentOrigin[0] = self->currentOrigin[1] = 0;
  // It may point to one of the arrays just released.
  self->originPyramid = nullptr;
  self->trackedOrigin[0] = self->trackedOrigin[1] = 0;
  self->fullResolutionValid = 0;
  self->state = VTL_FEAT_TRACKER_CONSTRUCTED;
  // This image is only emptied and stays constructed, ready for the next init; the destructor ends
  // it.
  return emptyImage(self->previousCoarsest);
}

// Needs a constructed tracker, since it releases the old levels first. After a failure the tracker
// has no levels and counts as merely constructed. After a success a ratio that was chosen stays in
// shrinkRatio, and later calls use it as if it had been set.
vtl_Status vtl_FeatTracker_init(vtl_FeatTracker* self, int32_t width, int32_t height) {
  VTL_TRY(vtl_FeatTracker_memClear(self));
  VTL_TRY(setFrameSize(*self, width, height));
  // A ratio that init chooses is kept only by an init that succeeds: a failed one leaves the setting as it was.
  const int32_t shrinkRatio = self->shrinkRatio;
  if (const vtl_Status status = buildLevels(*self); status != VTL_STATUS_OK) {
    self->shrinkRatio = shrinkRatio;
    return status | vtl_FeatTracker_memClear(self);
  }

  self->sampleSeed = kFirstSampleSeed;
  self->failureCode = 0;
  self->state = VTL_FEAT_TRACKER_INITIALIZED;
  return vtl_Mvec8Real_setIdentity(&self->estimate);
}

vtl_Status vtl_FeatTracker_getFailureCode(const vtl_FeatTracker* self, vtl_FeatTrackerFailureCode* code) {
  if (!self || !code) return VTL_STATUS_BAD_ARGUMENT;
  *code = self->reportFailure ? self->failureCode : 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTracker_outputMvecReal(const vtl_FeatTracker* self, vtl_Mvec8Real* out) {
  if (!self || !out) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED) return VTL_STATUS_BAD_STATE;
  // This motion is already in the frame's pixels, so it goes out as it is.
  if (self->fullResolutionValid) {
    *out = self->fullResolutionResult;
    return VTL_STATUS_OK;
  }
  // For rotations the output begins as a copy of the whole estimate, so whatever
  // toFrameCoordinates does not write still comes from there.
  if (self->fitterType == VTL_MILSM_ROTATION || self->fitterType == VTL_MILSM_ROTATION_FIXED_POINT)
    *out = self->estimate;
  return toFrameCoordinates(*self, *out, self->estimate);
}

// Unlike outputMvecReal it needs a base, and it gives the pyramid's estimate even if there is a
// result at full resolution. A matrix entry of 1 is stored as kOneQ15.
vtl_Status vtl_FeatTracker_outputMvec(const vtl_FeatTracker* self, vtl_Mvec8F32* out) {
  if (!self || !out) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state != VTL_FEAT_TRACKER_HAS_BASE) return VTL_STATUS_BAD_STATE;
  vtl_Mvec8Real motion;
  VTL_TRY(toFrameCoordinates(*self, motion, self->estimate));
  storeRounded(out->h, scaled(loadMatrix(motion.h), kOneQ15));
  return VTL_STATUS_OK;
}

// Sets where the next addImage starts from: the motion, turned from the frame's pixels into
// reduced ones, and optionally the image that the search treats as the previous coarsest level.
// The region and ratio used for this come from init. The motion is set even if copying the image
// fails.
vtl_Status vtl_FeatTracker_setState(vtl_FeatTracker* self, const vtl_Image* image, const vtl_Mvec8Real* mvec) {
  if (!self || !mvec) return VTL_STATUS_BAD_ARGUMENT;
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED) return VTL_STATUS_BAD_STATE;
  const vtl_Status copied = image ? vtl_Image_copy(&self->previousCoarsest, image) : VTL_STATUS_OK;
  return copied | vtl_FeatTrackerUtil_similarTransform(&self->estimate, mvec, &self->roi, VTL_FEAT_TRACKER_TO_REDUCED,
                                                       self->shrinkRatio);
}
