/*
 * Finds one shift that aligns two coarse images and works it into a motion. The motion predicts
 * where the reference's centre goes, a spiral around that prediction tries shifts, and the one
 * with the smallest mean difference wins. Its distance from the prediction is recorded in the
 * tracker and then applied to the motion, unless the score is poor.
 */
#include "tracking/global_search.h"

#include "image/plane.h"
#include "tracking/overlap.h"
#include "tracking/spiral.h"
#include "vantil/tracking/motion_transform.h"

namespace vtl {
namespace {

struct Match {
  Shift correction;
  int64_t score = 0;
};

// Compares two means without dividing: 10 over 4 is less than 9 over 3 because 30 < 36.
constexpr auto isLess = [](MeanDifference a, MeanDifference b) { return a.sum * b.area < b.sum * a.area; };

/// Samples differ by less than 2^`rangeBits`. The score is the mean difference with `scoreBits` fractional bits.
template <class T>
Match findShift(const vtl_Image& a, const vtl_Image& b, Shift predicted, int radius, int rangeBits, int scoreBits) {
  const auto first = plane<const T>(a), second = plane<const T>(b);
  // Larger than any real mean difference, so the first shift that can be measured replaces it. If
  // none can, the correction stays zero and the score is 2^(`rangeBits` + `scoreBits`).
  MeanDifference best = {uint64_t{1} << rangeBits, 1};
  Shift correction;
  forEachInSpiral(radius, [&](int dx, int dy) {
    if (tryShift(best, first, second, {predicted.x + dx, predicted.y + dy}, isLess)) correction = {dx, dy};
  });
  return {correction, static_cast<int64_t>((best.sum << scoreBits) / best.area)};
}

Match findShift(const vtl_Image& a, const vtl_Image& b, Shift predicted, int radius) {
  switch (formatPair(a.format, b.format)) {
    case formatPair(VTL_FORMAT_UINT8, VTL_FORMAT_UINT8): return findShift<uint8_t>(a, b, predicted, radius, 8, 15);
    // These scores have 8 fractional bits and those of bytes 15, so a score limit has to suit the
    // format.
    case formatPair(VTL_FORMAT_INT32, VTL_FORMAT_INT32): return findShift<int32_t>(a, b, predicted, radius, 16, 8);
    default: return {};
  }
}

/// Whether a level is as init left it. No local-contrast image is: its brightest pixel has 128 at least.
bool isBlank(const vtl_Image& level) {
  if (level.format != VTL_FORMAT_UINT8) return false;
  const auto pixels = plane<const uint8_t>(level);
  for (int y = 0; y < pixels.height; ++y) {
    if (std::any_of(pixels.row(y), pixels.row(y) + pixels.width, [](uint8_t value) { return value != 0; }))
      return false;
  }
  return true;
}

}  // namespace

vtl_Status searchGlobalShift(vtl_FeatTracker& tracker, vtl_Mvec8Real& motion, const vtl_Image& reference,
                             const vtl_Image& current) {
  const int width = reference.width, height = reference.height;
  Shift center;
  vtl_Mvec8Real_trans2D(&motion, &center.x, &center.y, width / 2, height / 2);
  // The search is skipped without an error here, and both the motion and the recorded shift keep
  // their values.
  if (!contains(reference, center.x, center.y, 1, 1) || isBlank(reference)) return VTL_STATUS_OK;

  // Keeps a large ratio from running the spiral far past the shifts at which the images still
  // overlap.
  const int longestUseful = 2 * std::max({width, height, current.width, current.height});
  // The ratio is Q15: 8192 on an 80 x 60 image gives a radius of 15.
  const int radius = saturate<int32_t>(int64_t{std::min(width, height)} * tracker.searchRadiusRatio >> 15);
  const Shift predicted = {center.x - width / 2, center.y - height / 2};
  const auto [correction, score] = findShift(reference, current, predicted, std::min(radius, longestUseful));
  tracker.globalShiftX = correction.x;
  tracker.globalShiftY = correction.y;

  // The shift stays recorded, but the motion keeps its prediction.
  if (score >= tracker.searchScoreLimit) {
    tracker.failureCode |= VTL_TRACKING_POOR_SEARCH;
  } else if (tracker.fitterType == VTL_MILSM_ROTATION) {
    return vtl_FeatTrackerUtil_shift8R(&motion, &motion, current.width, current.height, correction.x, correction.y,
                                       tracker.fieldOfView);
  } else {
    // The translation is divided by h[8] when the motion is applied, so it is scaled up first.
    // This is an exact shift where h[6] and h[7] are 0.
    motion.h[2] += correction.x * motion.h[8];
    motion.h[5] += correction.y * motion.h[8];
  }
  return VTL_STATUS_OK;
}

}  // namespace vtl
