/*
 * Finds how the frames that were taken in moved against a base frame, either by running the
 * feature tracker or, when `motionsDone` is 1, by converting motions already stored. The tracker
 * is started with the base and later frames are added to it, so the base has to come first.
 * Motions, failure codes and invalid marks are kept by slot in the engine, where validation and
 * the later query for a usable motion read them. One entry point solves the whole set and can end
 * with a zoom onto the crop; the other solves only the slot numbered `setCount` and applies no
 * zoom.
 */
#include "engine/motion_solve.h"

#include <algorithm>
#include <span>

#include "base/try.h"
#include "engine/crop.h"
#include "engine/frames.h"
#include "tracking/tracker_images.h"
#include "tracking/tracker_levels.h"
#include "vantil/engine/steps.h"
#include "vantil/tracking/motion_transform.h"

namespace vtl {
namespace {

/// Stores the tracker's estimate, in full-size pixels.
vtl_Status takeMotion(vtl_ImageStab4& engine, const vtl_Image& tracked, int slot) {
  vtl_Mvec8Real* motion = &engine.motion[slot];
  VTL_TRY(vtl_FeatTracker_outputMvecReal(&engine.featTracker, motion));
  // The factor leads from the tracked width to the full one: a frame tracked 1000 pixels wide in
  // an engine 4000 wide is scaled by 4.
  return vtl_FeatTrackerUtil_similarTransform(motion, motion, nullptr, 0,
                                              static_cast<double>(engine.width) / tracked.width);
}

/// Turns motions from frame 0 into motions from frame `base`. The base's own becomes exactly the identity, which its
/// product with its inverse would only come near.
void rebase(vtl_ImageStab4& engine, std::span<vtl_Mvec8Real> motions, int base) {
  if (base == 0) return;
  vtl_Mvec8Real toFirst;
  // Inverted before the loop, because the loop may replace the base's own motion by the identity.
  vtl_Mvec8Real_inv(&toFirst, &engine.motion[base]);
  for (vtl_Mvec8Real& motion : motions) {
    // Compared by address, so that a span of just one slot is handled like the whole array.
    if (&motion == &engine.motion[base]) {
      vtl_Mvec8Real_setIdentity(&motion);
    } else {
      vtl_Mvec8Real_mult(&motion, &motion, &toFirst);
    }
  }
}

void validate(vtl_ImageStab4& engine, int slot) {
  vtl_Rect covered;
  // `covered` is filled only by the last test, so `limitCrop` sees it only for a frame that passed
  // all three. A lost frame holds the identity, which says nothing about its real motion, hence
  // the look at its failure code.
  if (!isTakenIn(engine, slot) || engine.failureCode[slot] ||
      !vtl_ImageStab4_checkValidArea(&engine, &covered, &engine.motion[slot])) {
    engine.invalid[slot] = 1;
  } else if (engine.params.auto_scaling) {
    limitCrop(engine, covered);
  }
}

/// Makes the merge fill the whole result from the crop.
void zoomOntoCrop(vtl_ImageStab4& engine, std::span<vtl_Mvec8Real> motions) {
  vtl_Mvec8Real& zoom = engine.zoomMotion;
  vtl_Mvec8Real_setIdentity(&zoom);
  // The matrix takes x to left + scale * x: with scale 0.9 and left 50, x = 100 goes to 140.
  zoom.h[0] = zoom.h[4] = centreCrop(engine);
  zoom.h[2] = engine.cropRect.left;
  zoom.h[5] = engine.cropRect.top;
  // The motions then stay as they are, and the zoom is found only in `zoomMotion`.
  if (engine.params.zoom_separate) return;
  for (vtl_Mvec8Real& motion : motions) vtl_Mvec8Real_mult(&motion, &motion, &zoom);
}

/// The engine's configuration of its tracker.
void setUpTracker(vtl_FeatTracker& tracker, const vtl_ImageStab4& engine) {
  // The shift is 2 * `tracker_level`, so each level quarters the area: 4000 x 3000 gives 3,000,000
  // at level 1 and 750,000 at level 2. The product is formed in 64 bits, as it can exceed 32.
  tracker.targetArea = saturate<int32_t>(int64_t{engine.width} * engine.height >> 2 * engine.params.tracker_level);
  tracker.minLevelArea = 8640;
  tracker.pointsPerLevel = 96;
  tracker.fitterType = VTL_MILSM_RESTRAINED_HOMOGRAPHY;
  tracker.fitMode = VTL_FIT_TWO_PASS;
  tracker.searchRadiusRatio = 0;
  tracker.normalizeLevel0 = 0;
  tracker.executor = engine.executor;
}

}  // namespace

vtl_Status trackingStatus(const vtl_ImageStab4& engine, vtl_ImageFormat format, int width, int height, bool afterInit) {
  if (reducesFormat(format)) return VTL_STATUS_OK;
  if (!afterInit) {
    return engine.featTracker.state == VTL_FEAT_TRACKER_HAS_BASE ? VTL_STATUS_UNSUPPORTED : VTL_STATUS_BAD_STATE;
  }
  // A copy is set up, so asking leaves the engine's own tracker as it was.
  vtl_FeatTracker setUp = engine.featTracker;
  setUpTracker(setUp, engine);
  VTL_TRY(initStatus(setUp, width, height));
  return VTL_STATUS_UNSUPPORTED;
}

vtl_Status trackBase(vtl_ImageStab4& engine, const vtl_Image& image, int slot) {
  vtl_ImageStab4_setupFeatTracker(&engine);
  VTL_TRY(vtl_FeatTracker_init(&engine.featTracker, image.width, image.height));
  VTL_TRY(vtl_FeatTracker_setBaseImage(&engine.featTracker, &image));
  return takeMotion(engine, image, slot);
}

vtl_Status trackFrame(vtl_ImageStab4& engine, const vtl_Image& image, int slot) {
  VTL_TRY(vtl_FeatTracker_addImage(&engine.featTracker, &image));
  VTL_TRY(takeMotion(engine, image, slot));
  uint32_t failure;
  VTL_TRY(vtl_FeatTracker_getFailureCode(&engine.featTracker, &failure));
  // Losing a frame is not an error: the call still succeeds, and the nonzero code stored here
  // makes `validate` mark the slot invalid.
  if (failure == 0) return VTL_STATUS_OK;
  engine.failureCode[slot] = static_cast<int32_t>(failure);
  return vtl_Mvec8Real_setIdentity(&engine.motion[slot]);
}

bool isUsableMotion(const vtl_ImageStab4& engine, int slot) {
  // The area is tested anew, since the zoom may have changed the motion after it was validated.
  return !engine.invalid[slot] && vtl_ImageStab4_checkValidArea(&engine, nullptr, &engine.motion[slot]);
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4_setupFeatTracker(vtl_ImageStab4* engine) {
  setUpTracker(engine->featTracker, *engine);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_solve(vtl_ImageStab4* engine, int32_t base) {
  base = std::max(base, 0);
  if (base >= engine->frameCount) return VTL_STATUS_BAD_ARGUMENT;
  if (!isTakenIn(*engine, base)) return VTL_STATUS_BAD_STATE;

  const std::span motions(engine->motion, engine->frameCount);
  // Every frame is tracked after the base has set the tracker up, so each is looked at before it is.
  const vtl_Image& first = engine->smallFrame[base];
  // Skipped for stored motions, which need no tracker. A refusal here comes before `trackBase`
  // resets anything.
  for (int i = 0; engine->motionsDone != 1 && i < engine->frameCount; ++i) {
    if (!isTakenIn(*engine, i)) continue;
    VTL_TRY(trackingStatus(*engine, engine->smallFrame[i].format, first.width, first.height, true));
  }
  if (engine->motionsDone == 1) {
    rebase(*engine, motions, base);
  } else {
    VTL_TRY(trackBase(*engine, engine->smallFrame[base], base));
    for (int i = 0; i < engine->frameCount; ++i) {
      if (i != base && isTakenIn(*engine, i)) VTL_TRY(trackFrame(*engine, engine->smallFrame[i], i));
    }
  }
  // Must follow the tracking or rebasing of all frames and precede the zoom, which is built from
  // the crop that these calls may still limit.
  for (int i = 0; i < engine->frameCount; ++i) validate(*engine, i);
  if (engine->params.auto_scaling) zoomOntoCrop(*engine, motions);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_solve_s(vtl_ImageStab4* engine, int32_t base) {
  const int slot = engine->setCount;
  base = std::max(base, 0);
  if (!isSlot(slot) || !isSlot(base)) return VTL_STATUS_BAD_ARGUMENT;
  if (!isTakenIn(*engine, slot)) return VTL_STATUS_BAD_STATE;

  if (engine->motionsDone == 1) {
    rebase(*engine, {&engine->motion[slot], 1}, base);
  } else {
    const vtl_Image& small = engine->smallFrame[slot];
    VTL_TRY(trackingStatus(*engine, small.format, small.width, small.height, slot == base));
    // The base's slot restarts the tracker, and any other slot relies on the base set by an
    // earlier call.
    VTL_TRY((slot == base ? trackBase : trackFrame)(*engine, engine->smallFrame[slot], slot));
  }
  validate(*engine, slot);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_getMotion(vtl_ImageStab4* engine, const vtl_Mvec8Real** motion, int32_t index) {
  *motion = nullptr;
  // A negative index means the last frame. With no frames it stays at -1 and the next line refuses
  // it.
  if (index < 0) index = engine->frameCount - 1;
  if (index < 0 || index >= engine->frameCount) return VTL_STATUS_FAILURE;

  if (isUsableMotion(*engine, index)) {
    *motion = &engine->motion[index];
  } else {
    // The call still returns OK, so a caller has to look at the pointer, which stays null.
    engine->mergeStatus[index] = VTL_MERGE_STATUS_NO_MOTION;
  }
  return VTL_STATUS_OK;
}
