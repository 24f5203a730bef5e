/*
 * Aligns a set of frames jointly, with one tracker per slot and one fit over all images. Slots
 * below `baseNum` form a ring of base frames and the others a ring of recent ones, each with its
 * own position to advance. Frames are addressed by age, which is turned into a slot and then,
 * through `imageIndex`, into an image of the joint fit. Promoting a frame to a base swaps pointers
 * and indices and leaves the trackers where they are. Initialization has to come before solving,
 * output or the promotion of a base.
 */
#include "vantil/mvecdetect/multi_detector.h"

#include <bit>

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/try.h"
#include "motion/homography_moments.h"
#include "mvecdetect/multi_slots.h"

namespace vtl {
namespace {

using Aligner = vtl_MvecDetectMulti;

// Also what the buffer estimate reckons with per level, whatever `trackPoints` is set to.
constexpr int kDefaultPoints = 256;

// Shared by the joint fit and the trackers, so that both use the same kind of motion.
vtl_MILsmType fitterTypeOf(const Aligner& mdm) {
  return mdm.mode == VTL_MVEC_MULTI_RIGID ? VTL_MILSM_RIGID : VTL_MILSM_RESTRAINED_HOMOGRAPHY;
}

/// What a slot takes if its tracker works at the frame's full size, as it does for a region a little smaller.
double bytesPerSlot(int64_t area) {
  constexpr int kFewestLevelPixels = 512;
  constexpr int kPointBytes =
      sizeof(vtl_FeatTrackerBlockHybrid) + sizeof(vtl_FeatTrackerResidualStats) + 6 * sizeof(int32_t);
  constexpr int kRecordBytes = 4096;  // of a level: its fitter, its descriptors and the headers of its blocks
  // Each level has a quarter of the area of the one before, or two bits less. For 1920 x 1080,
  // 2073600 / 512 = 4050 has 12 bits, which gives (12 + 1) / 2 = 6 levels.
  const int levels = (std::bit_width<uint64_t>(area / kFewestLevelPixels) + 1) / 2;
  // The areas 1 + 1/4 + 1/16 and so on add up to no more than 4/3. Doubles keep the totals from
  // overflowing for large frames.
  const double pyramid = area * (4.0 / 3);
  return 2 * pyramid + (levels + 1) * kRecordBytes + levels * kDefaultPoints * kPointBytes + sizeof(vtl_FeatTracker);
}

/// Calls `visit` with each pointer to an array that has an entry for each slot.
template <class Visit>
void forEachSlotArray(Aligner& mdm, Visit visit) {
  // Creation and release both go through this list, so a new array per slot must be added here to
  // be allocated and freed.
  visit(mdm.trackers);
  visit(mdm.trackerStore);
  visit(mdm.imageIndex);
  visit(mdm.slotMvecs);
  visit(mdm.storedMvecs);
}

vtl_Status initTracker(const Aligner& mdm, vtl_FeatTracker& tracker) {
  vtl_construct_FeatTracker(&tracker, mdm.heap);
  tracker.fitterType = fitterTypeOf(mdm);
  tracker.fitMode = mdm.fitMode;
  // Without a target the tracker aims at a quarter of the frame's area, that is, half of each
  // side.
  tracker.targetArea = mdm.targetArea > 0 ? mdm.targetArea : saturate<int32_t>(int64_t{mdm.width} * mdm.height / 4);
  tracker.pointsPerLevel = mdm.trackPoints;
  std::copy_n(mdm.blockRadii, 2, tracker.radii);
  tracker.normalizeLevel0 = 0;
  tracker.roi = mdm.roi;
  tracker.executor = mdm.executor;
  VTL_TRY(vtl_FeatTracker_init(&tracker, mdm.width, mdm.height));

  const int rigidLevels = mdm.mode == VTL_MVEC_MULTI_FROM_TRACKED ? 2 : 1;
  // Has to follow vtl_FeatTracker_init, which provides the levels. The last levels get a rigid
  // fitter in place of the chosen one: with 5 levels, levels 3 and 4 when starting from tracked
  // motions, otherwise level 4. The maximum covers a tracker with fewer levels than that.
  for (int level = std::max(tracker.levelCount - rigidLevels, 0); level < tracker.levelCount; ++level) {
    VTL_TRY(vtl_MILsm_init(&tracker.fitters[level], VTL_MILSM_RIGID, 2));
  }
  return VTL_STATUS_OK;
}

/// Whatever a failure leaves behind, the destructor can release.
vtl_Status createSlots(Aligner& mdm) {
  bool hasAll = true;
  // Every array is attempted even after one has failed, so each pointer ends up either null or
  // valid for the destructor.
  forEachSlotArray(
      mdm, [&]<class T>(T*& array) { hasAll &= (array = allocateZeroed<T>(mdm.heap, mdm.slotNum)) != nullptr; });
  if (!hasAll) return VTL_STATUS_OUT_OF_MEMORY;

  for (int slot = 0; slot < mdm.slotNum; ++slot) {
    // Set just before the tracker is initialized. If that fails, the later entries are still null
    // and the destructor skips them.
    mdm.trackers[slot] = &mdm.trackerStore[slot];
    mdm.imageIndex[slot] = slot;
    vtl_Mvec8Real_setIdentity(&mdm.slotMvecs[slot]);
    vtl_Mvec8Real_setIdentity(&mdm.storedMvecs[slot]);
    VTL_TRY(initTracker(mdm, *mdm.trackers[slot]));
  }
  return vtl_MILsm_init(&mdm.milsm, fitterTypeOf(mdm), mdm.slotNum);
}

vtl_Status setStartingMotion(Aligner& mdm, int image) {
  vtl_Mvec8Real start;
  vtl_Mvec8Real_setIdentity(&start);
  if (mdm.mode == VTL_MVEC_MULTI_FROM_TRACKED) {
    // In this mode the starting motions come from `storedMvecs`, not from the last joint fit.
    start = mdm.storedMvecs[image];
  } else if (image != mdm.curSlot) {
    // Other images go on from the last solution. The one numbered `curSlot` starts from the
    // identity.
    VTL_TRY(vtl_MILsm_outputMvecReal(&mdm.milsm, &start, image));
  }
  return vtl_MILsm_setInitialMvecReal(&mdm.milsm, &start, image);
}

/// Both rings are counted from their newest frame backward, the recent frames first.
int slotOfFrame(const Aligner& mdm, int frame) {
  const int bases = mdm.baseNum, recent = mdm.slotNum - bases;
  // With 2 bases, 6 slots and `curSlot` 3, frames 0 to 3 are in slots 3, 2, 5 and 4. Adding
  // `recent` keeps the left side of the remainder from going negative.
  if (frame < recent) return bases + (mdm.curSlot - bases - frame + recent) % recent;
  // With `nextBaseSlot` 1, frames 4 and 5 of the same example are in slots 0 and 1. Without bases
  // no valid frame gets here, so the remainder never divides by 0.
  return (mdm.nextBaseSlot - 1 - (frame - recent) + bases) % bases;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_MvecDetectMulti_getBufferSize(int32_t width, int32_t height, int32_t slots) {
  if (std::min({width, height, slots}) < 0) return UINT32_MAX;
  // The joint fit has sums for each pair of slots, and a square of equations.
  constexpr double kPairBytes = (kHomographyMoments + kHomographyParams * kHomographyParams) * sizeof(double);
  // One slot more pays for the search for features, and for the gaps between point lists that come and go.
  return truncateTo<uint32_t>((slots + 1.0) * bytesPerSlot(int64_t{width} * height) + kPairBytes * slots * slots);
}

// Overwrites every pointer, so it must not be applied to an aligner that still owns slots. The
// joint fit is constructed last because the assignment resets it too.
vtl_Status vtl_construct_MvecDetectMulti(vtl_MvecDetectMulti* mdm, vtl_Env* heap) {
  if (!mdm) return VTL_STATUS_BAD_ARGUMENT;
  *mdm = {.heap = heap,
          .slotNum = 6,
          .fitMode = VTL_FIT_TWO_PASS,
          .targetArea = -1,
          .trackPoints = kDefaultPoints,
          .blockRadii = {3, 1},
          .outlierFactor = 4,
          .centreWeight = 1,
          .baseWeight = 1,
          .first = 1};
  return vtl_construct_MILsm(&mdm->milsm, heap);
}

vtl_Status vtl_destruct_MvecDetectMulti(vtl_MvecDetectMulti* mdm) {
  if (!mdm) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Status status = vtl_destruct_MILsm(&mdm->milsm);
  for (int slot = 0; mdm->trackers && slot < mdm->slotNum; ++slot) {
    // Goes through the pointers, not the store. Swaps only reorder them, so each tracker is still
    // destructed exactly once.
    if (mdm->trackers[slot]) status |= vtl_destruct_FeatTracker(mdm->trackers[slot]);
  }
  forEachSlotArray(*mdm, [&](auto*& array) { release(mdm->heap, array); });
  return status;
}

// Only records the number. vtl_MvecDetectMulti_init checks it against the slots and places both
// rings by it, so it has to be set before that call.
vtl_Status vtl_MvecDetectMulti_setBaseNum(vtl_MvecDetectMulti* mdm, int32_t baseNum) {
  if (!mdm || baseNum < 0) return VTL_STATUS_BAD_ARGUMENT;
  mdm->baseNum = baseNum;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetectMulti_init(vtl_MvecDetectMulti* mdm, int32_t width, int32_t height, int32_t slots) {
  if (!mdm || slots < 2 || !isValidBaseNum(mdm->baseNum, slots) || mdm->mode > VTL_MVEC_MULTI_RIGID) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // Must come before `slotNum` changes, because the destructor uses the old value to find the old
  // trackers.
  VTL_TRY(vtl_destruct_MvecDetectMulti(mdm));
  mdm->width = width;
  mdm->height = height;
  mdm->slotNum = slots;
  // With several bases slot 1 is replaced first, and slot 0 counts as the newest base. A single
  // base has only slot 0.
  mdm->nextBaseSlot = mdm->baseNum > 1 ? 1 : 0;
  mdm->curSlot = mdm->baseNum;
  mdm->first = 1;
  mdm->inlierNum = mdm->outlierNum = mdm->meanStrength = 0;
  mdm->minInlierRatio = mdm->nextBaseInlierRatio = 0;

  const vtl_Status status = createSlots(*mdm);
  return status == VTL_STATUS_OK ? status : status | vtl_destruct_MvecDetectMulti(mdm);
}

vtl_Status vtl_MvecDetectMulti_solve(vtl_MvecDetectMulti* mdm) {
  VTL_TRY(checkSlots(mdm));
  vtl_Status status = VTL_STATUS_OK;
  // Image 0 gets no starting motion. Errors are gathered, not returned at once, so the remaining
  // images are still set and the solve still runs.
  for (int image = 1; image < mdm->slotNum; ++image) status |= setStartingMotion(*mdm, image);
  status |= vtl_MILsm_solve(&mdm->milsm);
  status |= vtl_MILsm_getFailureCode(&mdm->milsm, &mdm->failureCode);
  // The code is not added to the status, so a caller has to ask vtl_MvecDetectMulti_getFailureCode
  // whether the fit succeeded.
  if (mdm->failureCode == VTL_MILSM_SOLVED) return status;

  vtl_Mvec8Real identity;
  vtl_Mvec8Real_setIdentity(&identity);
  // Replaces the starting motions of the failed fit by the identity, so that they are not carried
  // any further.
  for (int image = 1; image < mdm->slotNum; ++image) {
    status |= vtl_MILsm_setInitialMvecReal(&mdm->milsm, &identity, image);
  }
  return status;
}

vtl_Status vtl_MvecDetectMulti_getFailureCode(const vtl_MvecDetectMulti* mdm, uint32_t* code) {
  if (!mdm || !code) return VTL_STATUS_BAD_ARGUMENT;
  *code = mdm->failureCode;
  return VTL_STATUS_OK;
}

// `a` and `b` are ages, 0 being the current frame. The result chains the inverse of b's motion in
// the joint fit with a's own.
vtl_Status vtl_MvecDetectMulti_outputMvecReal(const vtl_MvecDetectMulti* mdm, vtl_Mvec8Real* out, int32_t a,
                                              int32_t b) {
  VTL_TRY(checkSlots(mdm));
  if (!out || std::min(a, b) < 0 || std::max(a, b) >= mdm->slotNum) return VTL_STATUS_BAD_ARGUMENT;

  vtl_Mvec8Real toA = {}, toB = {}, fromB = {};
  VTL_TRY(vtl_MILsm_outputMvecReal(&mdm->milsm, &toA, mdm->imageIndex[slotOfFrame(*mdm, a)]));
  VTL_TRY(vtl_MILsm_outputMvecReal(&mdm->milsm, &toB, mdm->imageIndex[slotOfFrame(*mdm, b)]));
  const vtl_Status inverted = vtl_Mvec8Real_inv(&fromB, &toB);
  // The product is formed even if the inversion failed, so `out` means something only when the
  // combined status is OK.
  return inverted | vtl_Mvec8Real_mult(out, &toA, &fromB);
}

vtl_Status vtl_MvecDetectMulti_updateIntermediateImage(vtl_MvecDetectMulti* mdm) {
  if (!mdm || !isValidBaseNum(mdm->baseNum, mdm->slotNum - 1)) return VTL_STATUS_BAD_ARGUMENT;
  // Advances the recent ring onto its oldest slot and skips the bases: with 2 bases and 6 slots it
  // runs 2, 3, 4, 5, 2.
  if (++mdm->curSlot >= mdm->slotNum) mdm->curSlot = mdm->baseNum;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetectMulti_updateBaseImage(vtl_MvecDetectMulti* mdm) {
  if (!mdm || mdm->baseNum < 1) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(checkSlots(mdm));
  std::swap(mdm->trackers[mdm->curSlot], mdm->trackers[mdm->nextBaseSlot]);
  // Index and tracker have to move together, or the joint fit would attribute a tracker's image to
  // another frame. The replaced base's tracker ends up in the current slot.
  std::swap(mdm->imageIndex[mdm->curSlot], mdm->imageIndex[mdm->nextBaseSlot]);
  if (++mdm->nextBaseSlot >= mdm->baseNum) mdm->nextBaseSlot = 0;
  return VTL_STATUS_OK;
}
