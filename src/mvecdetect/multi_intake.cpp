// Tracks every slot of the joint aligner into a new frame, and hands the points that agree to the joint fitter.
#include <cmath>
#include <limits>
#include <utility>

#include "base/fixed_point.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "image/plane.h"
#include "mvecdetect/multi_slots.h"

namespace vtl {
namespace {

using Aligner = vtl_MvecDetectMulti;

/// Calls `step(slot)` for every slot but the current one, and ORs the statuses.
template <class Step>
vtl_Status forEachOtherSlot(const Aligner& mdm, vtl_ParallelExecutor* executor, Step step) {
  return forEachTask(executor, mdm.slotNum - 1, [&](int task) { return step(task + (task >= mdm.curSlot)); });
}

/// The new frame's pyramid is built once, as the current slot's base, and lent to every other tracker.
vtl_Status trackSlot(const Aligner& mdm, int slot) {
  vtl_FeatTracker& tracker = *mdm.trackers[slot];
  vtl_Image* const own = std::exchange(tracker.currentPyramid, mdm.trackers[mdm.curSlot]->basePyramid);
  const vtl_Status status = vtl_FeatTracker_addImage(&tracker, nullptr);
  tracker.currentPyramid = own;
  return status | vtl_FeatTracker_outputMvecReal(&tracker, &mdm.slotMvecs[slot]);
}

/// The pool runs the trackers side by side or, if there is only one to run, that tracker's points.
vtl_Status trackOtherSlots(const Aligner& mdm) {
  const auto track = [&](int slot) { return trackSlot(mdm, slot); };
  if (mdm.slotNum == 2) return forEachOtherSlot(mdm, nullptr, track);

  const auto lendPool = [&](vtl_ParallelExecutor* executor) {
    for (int slot = 0; slot < mdm.slotNum; ++slot) mdm.trackers[slot]->executor = executor;
  };
  lendPool(nullptr);
  const vtl_Status status = forEachOtherSlot(mdm, mdm.executor, track);
  lendPool(mdm.executor);
  return status;
}

int pairWeight(const Aligner& mdm, int slot, double x, double y, int strength) {
  if (mdm.mode != VTL_MVEC_MULTI_WEIGHTED) return strength;
  const double fromCentre = std::max(std::fabs(x - mdm.width / 2), std::fabs(y - mdm.height / 2));
  const double gain = std::max(fromCentre * mdm.centreWeight / std::max(mdm.width, mdm.height) * 0.5, 1.0);
  const int weight = truncateTo(gain * strength + 0.5);
  return slot < mdm.baseNum ? truncateTo(mdm.baseWeight * weight + 0.5) : weight;
}

struct Tally {
  int accepted = 0, all = 0;
};

/// Adds those of a slot's inliers that lie near its tracked motion, in pixels of the frame.
vtl_Status addPairs(Aligner& mdm, int slot, Tally& tally) {
  const vtl_FeatTracker& tracker = *mdm.trackers[slot];
  const vtl_FeatTrackerFPList& points = tracker.pointLists[0];
  const double ratio = tracker.shrinkRatio, left = tracker.roi.left, top = tracker.roi.top;
  tally.all = points.count;
  for (int i = 0; i < points.count; ++i) {
    if (points.trackedX[i] < 0 || points.trackedY[i] < 0 || !points.inlier[i]) continue;
    const double x = left + ratio * points.baseX[i], y = top + ratio * points.baseY[i];
    const double toX = left + ratio * points.trackedX[i] / kOneQ15, toY = top + ratio * points.trackedY[i] / kOneQ15;
    double fittedX, fittedY;
    vtl_Mvec8Real_trans2DReal(&mdm.slotMvecs[slot], &fittedX, &fittedY, x, y);
    const double dx = toX - fittedX, dy = toY - fittedY;
    if (dx * dx + dy * dy < mdm.outlierFactor * (ratio * ratio)) {
      VTL_TRY(vtl_MILsm_addReal(&mdm.milsm, mdm.imageIndex[slot], mdm.imageIndex[mdm.curSlot], x, y, toX, toY,
                                pairWeight(mdm, slot, x, y, points.strength[i])));
      ++tally.accepted;
    }
  }
  return VTL_STATUS_OK;
}

void addToStatistics(Aligner& mdm, int slot, Tally tally) {
  const double share =
      tally.all > 0 ? static_cast<double>(tally.accepted) / tally.all : std::numeric_limits<double>::quiet_NaN();
  mdm.inlierNum += tally.accepted;
  mdm.outlierNum += tally.all - tally.accepted;
  mdm.meanStrength += mdm.trackers[slot]->levelStats[0].meanStrength;
  if (share < mdm.minInlierRatio) mdm.minInlierRatio = share;
  if (slot == mdm.nextBaseSlot) mdm.nextBaseInlierRatio = share;
}

/// Replaces what the fitter knows of a slot and the frame that was in the current one.
vtl_Status collectSlot(Aligner& mdm, int slot) {
  const int image = mdm.imageIndex[slot], newImage = mdm.imageIndex[mdm.curSlot];
  if (image == 0) mdm.storedMvecs[newImage] = mdm.slotMvecs[slot];

  vtl_FeatTrackerFailureCode failure;
  vtl_FeatTracker_getFailureCode(mdm.trackers[slot], &failure);
  mdm.failureCode |= failure;

  Tally tally;
  vtl_Status status = vtl_MILsm_clearBlock(&mdm.milsm, newImage, image);
  if (failure == 0) status |= addPairs(mdm, slot, tally);
  addToStatistics(mdm, slot, tally);
  return status;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_MvecDetectMulti_addImage(vtl_MvecDetectMulti* mdm, const vtl_Image* image) {
  VTL_TRY(checkSlots(mdm));
  if (!image || !(isEmpty(*image) || hasPlanes(*image))) return VTL_STATUS_BAD_ARGUMENT;

  // The current slot takes the frame first: a frame that its tracker refuses, one of the wrong size say, then
  // changes nothing, neither the other slots nor what the last frame found.
  const auto takeFrame = [&](int slot) { return vtl_FeatTracker_setBaseImage(mdm->trackers[slot], image); };
  VTL_TRY(takeFrame(mdm->curSlot));
  if (mdm->first) VTL_TRY(forEachOtherSlot(*mdm, nullptr, takeFrame));
  mdm->first = 0;
  mdm->failureCode = 0;
  vtl_Status status = trackOtherSlots(*mdm);

  mdm->inlierNum = mdm->outlierNum = mdm->meanStrength = 0;
  mdm->minInlierRatio = 1;
  mdm->nextBaseInlierRatio = 0;
  status |= forEachOtherSlot(*mdm, nullptr, [&](int slot) { return collectSlot(*mdm, slot); });
  mdm->meanStrength /= mdm->slotNum - 1;
  return status;
}
