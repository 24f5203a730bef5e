// Finds the points of a list in a new image.
#include "image/look_up.h"
#include "image/scoped_image.h"
#include "tracking/block_window.h"
#include "tracking/point_geometry.h"
#include "tracking/work_split.h"

namespace vtl {
namespace {

using List = vtl_FeatTrackerFPList;

// The block positions that a round must try before sharing it pays: a hundred points three pixels from their
// prediction take about 0.12 ms on one thread here. A point seen through a lens counts twice.
constexpr int64_t kLeastSharedCandidates = 16'384;

constexpr PointQ15 kOutside = {VTL_TRACK_OUTSIDE, VTL_TRACK_OUTSIDE};

/// Each point starts from `predict(i)` and, if that is usable, is moved on by `refine(i, position)`.
template <class Predict, class Refine>
vtl_Status updatePoints(List& list, const vtl_Image& image, vtl_ParallelExecutor* executor, Predict predict,
                        Refine refine) {
  // Bands may run at the same time, so `predict` and `refine` must write nothing that points
  // share. Here each point writes only its own entries.
  return forEachBand(executor, sixteenBands(list.count), [&](Rows points) {
    vtl_Status status = VTL_STATUS_OK;
    for (int i : points) {
      PointQ15 position = predict(i);
      if (isUsable(position, image)) {
        // A failing status is collected but does not stop the band, and the position is stored as
        // `refine` left it.
        status |= refine(i, position);
      } else {
        position = kOutside;
      }
      list.trackedX[i] = position.x;
      list.trackedY[i] = position.y;
      // Old marks do not hold for the new position; a fit that marks inliers sets them again.
      list.inlier[i] = 0;
    }
    return status;
  });
}

auto predictBy(const List& list, const vtl_Mvec8Real& motion) {
  // Holds references to the list and the motion, so it must not outlive them.
  return [&](int i) { return mapPoint(motion, basePoint(list, i)); };
}

auto alignIn(List& list, const vtl_Image& image, const int32_t* radii) {
  // `radii` is captured by value because the parameter itself ends with this function, while the
  // list and the image belong to the caller. The matcher also writes the point's strength.
  return [&, radii](int i, PointQ15& position) {
    return list.funcs.alignment(&list.blocks[i], &image, &position.x, &position.y, radii, &list.strength[i]);
  };
}

/// How far the list's matchers can move a point.
int searchRadius(const List& list, const int32_t* radii) {
  const bool isHybrid = list.blockType == VTL_BLOCK_HYBRID || list.blockType == VTL_BLOCK_HYBRID2;
  // The second radius is read only for the hybrid types, and the larger one counts, not their sum.
  // Negative radii count as 0.
  return std::max({radii[0], isHybrid ? radii[1] : 0, 0});
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerFPList_updatePos(vtl_FeatTrackerFPList* list, const vtl_Image* image,
                                           const vtl_Mvec8Real* motion, const int32_t* radii,
                                           vtl_ParallelExecutor* executor) {
  if (!list || !image || !motion || !radii || !isMatchable(*image)) return VTL_STATUS_BAD_ARGUMENT;
  // Radius 3 gives 7 * 7 = 49 positions a point, so 334 points make 16366 candidates and 335 make
  // 16415, on either side of the limit. The cap keeps the square near 2^32, which leaves 64 bits
  // room for the count.
  const int64_t side = 2 * int64_t{std::min(searchRadius(*list, radii), 1 << 15)} + 1;
  executor = poolFor(executor, int64_t{list->count} * side * side * (list->lensParam ? 2 : 1), kLeastSharedCandidates);
  const auto align = alignIn(*list, *image, radii);
  if (!list->lensParam) return updatePoints(*list, *image, executor, predictBy(*list, *motion), align);

  // The functions are needed only with a lens, but then both are: the motion applies to
  // undistorted positions, and its result must go back to where the lens shows it in the image.
  if (!list->undistort || !list->distort) return VTL_STATUS_BAD_ARGUMENT;
  const Lens lens(*list, *image);
  const auto predictThroughLens = [&](int i) {
    RealPoint point = lens.undistort(list->baseX[i], list->baseY[i]);
    vtl_Mvec8Real_trans2DReal(motion, &point.x, &point.y, point.x, point.y);
    return truncateToQ15(lens.distort(point.x, point.y));
  };
  return updatePoints(*list, *image, executor, predictThroughLens, align);
}

vtl_Status vtl_FeatTrackerFPList_updatePos2(vtl_FeatTrackerFPList* list, const vtl_Image* image,
                                            const vtl_Mvec8Real* motion, const int32_t* radii, int32_t, int32_t,
                                            const int32_t* table) {
  if (!list || !image || !motion || !radii || !table || !isMatchable(*image)) return VTL_STATUS_BAD_ARGUMENT;
  // Room for the matcher's window when it moves by the full radius to either side.
  const int side = saturate<int32_t>(2 * int64_t{searchRadius(*list, radii)} + kWindowSide);
  const ScopedImage patch(list->env, side, side, VTL_FORMAT_UINT8);
  if (!patch) return VTL_STATUS_OUT_OF_MEMORY;

  const auto align = alignIn(*list, patch, radii);
  const auto alignInPatch = [&](int i, PointQ15& position) {
    const int left = (position.x >> 15) - side / 2, top = (position.y >> 15) - side / 2;
    // A point whose patch would cross the edge is given up as outside, which is not an error.
    if (!contains(*image, left, top, side, side)) {
      position = kOutside;
      return VTL_STATUS_OK;
    }
    // Sends only the pixels within the matcher's reach through the table, not the whole image.
    lookUpPixels(plane<uint8_t>(patch), plane<const uint8_t>(*image).crop(left, top, side, side), table);
    // The matcher sees only the patch, so the position moves to its coordinates and keeps its
    // fraction. With side 21 and x = 100.5, left is 90 and the search starts at 10.5; a result of
    // 12.25 goes back as 102.25.
    position = {position.x - (left << 15), position.y - (top << 15)};
    const vtl_Status status = align(i, position);
    // A negative x marks a lost point. Adding the patch's origin could make it look tracked.
    if (position.x >= 0) position = {wrappingAdd(position.x, left << 15), wrappingAdd(position.y, top << 15)};
    return status;
  };
  // Runs without an executor because all points share the one patch.
  return updatePoints(*list, *image, nullptr, predictBy(*list, *motion), alignInPatch);
}

vtl_Status vtl_FeatTrackerFPList_updateSt(vtl_FeatTrackerFPList* list, const vtl_Mvec8Real* motion) {
  if (!list || !motion) return VTL_STATUS_BAD_ARGUMENT;
  // Counts calls, while each point's `n` counts only those in which it was tracked. `fitSubpixel`
  // uses the statistics once this exceeds 2.
  ++list->updateStCount;
  for (int i = 0; i < list->count; ++i) {
    if (!isTracked(*list, i)) continue;
    const int64_t residual = squaredResidual(trackedPoint(*list, i), mapPoint(*motion, basePoint(*list, i)));
    vtl_FeatTrackerResidualStats& stats = list->residualStats[i];
    // The sum is in 1/32 square pixels: a point one pixel off has a residual of 32 * 32 = 1024 and
    // adds 32. It stops at the largest 32-bit value instead of wrapping.
    stats = {saturate<int32_t>(stats.acc + (residual >> 5)), stats.n + 1};
  }
  return VTL_STATUS_OK;
}
