#include "tracking/global_search.h"

#include "base/rows.h"
#include "image/plane.h"
#include "tracking/spiral.h"
#include "vantil/tracking/motion_transform.h"

namespace vtl {
namespace {

struct Shift {
  int x = 0, y = 0;
};

struct Match {
  Shift correction;
  int64_t score = 0;
};

/// A mean, compared without dividing.
struct MeanDifference {
  uint64_t sum, area;

  bool operator<(const MeanDifference& other) const { return sum * other.area < other.sum * area; }
};

template <class T>
uint64_t sumOfDifferences(const T* a, const T* b, int count) {
  // In this form compilers use the processor's instruction for bytes.
  using Difference = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
  std::make_unsigned_t<Difference> sum = 0;
  for (int x = 0; x < count; ++x) sum += std::abs(Difference{a[x]} - b[x]);
  return sum;
}

/// Replaces `best` if the planes differ less where they overlap under `shift`.
template <class T>
bool tryShift(MeanDifference& best, Plane<const T> a, Plane<const T> b, Shift shift) {
  const Rows columns = {std::max(0, -shift.x), std::min(a.width, b.width - shift.x)};
  const Rows rows = {std::max(0, -shift.y), std::min(a.height, b.height - shift.y)};
  if (columns.empty() || rows.empty()) return false;

  MeanDifference difference = {0, uint64_t{1} * columns.size() * rows.size()};
  for (int y : rows) {
    difference.sum +=
        sumOfDifferences(&a.at(columns.first, y), &b.at(columns.first + shift.x, y + shift.y), columns.size());
    if (!(difference < best)) return false;
  }
  best = difference;
  return true;
}

/// Samples differ by less than 2^`rangeBits`. The score is the mean difference with `scoreBits` fractional bits.
template <class T>
Match findShift(const vtl_Image& a, const vtl_Image& b, Shift predicted, int radius, int rangeBits, int scoreBits) {
  const auto first = plane<const T>(a), second = plane<const T>(b);
  MeanDifference best = {uint64_t{1} << rangeBits, 1};
  Shift correction;
  forEachInSpiral(radius, [&](int dx, int dy) {
    if (tryShift(best, first, second, {predicted.x + dx, predicted.y + dy})) correction = {dx, dy};
  });
  return {correction, static_cast<int64_t>((best.sum << scoreBits) / best.area)};
}

Match findShift(const vtl_Image& a, const vtl_Image& b, Shift predicted, int radius) {
  switch (formatPair(a.format, b.format)) {
    case formatPair(VTL_FORMAT_UINT8, VTL_FORMAT_UINT8): return findShift<uint8_t>(a, b, predicted, radius, 8, 15);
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
  if (!contains(reference, center.x, center.y, 1, 1) || isBlank(reference)) return VTL_STATUS_OK;

  const int longestUseful = 2 * std::max({width, height, current.width, current.height});
  const int radius = saturate<int32_t>(int64_t{std::min(width, height)} * tracker.searchRadiusRatio >> 15);
  const Shift predicted = {center.x - width / 2, center.y - height / 2};
  const auto [correction, score] = findShift(reference, current, predicted, std::min(radius, longestUseful));
  tracker.globalShiftX = correction.x;
  tracker.globalShiftY = correction.y;

  if (score >= tracker.searchScoreLimit) {
    tracker.failureCode |= VTL_TRACKING_POOR_SEARCH;
  } else if (tracker.fitterType == VTL_MILSM_ROTATION) {
    return vtl_FeatTrackerUtil_shift8R(&motion, &motion, current.width, current.height, correction.x, correction.y,
                                       tracker.fieldOfView);
  } else {
    motion.h[2] += correction.x * motion.h[8];
    motion.h[5] += correction.y * motion.h[8];
  }
  return VTL_STATUS_OK;
}

}  // namespace vtl
