/*
 * Picks a limited number of corners spread over an 8-bit image. One response image serves the
 * whole detection: a grid of square cells first yields the strongest sample of each cell that has
 * one, and the list is sorted and cut to the maximum. With subdivision on, cells are then split
 * from the strongest down until the list is full or a pass adds nothing.
 */
#include "tracking/grid_detector.h"

#include "base/fixed_point.h"
#include "base/try.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "tracking/corner_response.h"
#include "vantil/base/integer_math.h"

namespace vtl {
namespace {

constexpr int kMinImageSide = 24;
constexpr int kMinCellSide = 4;

/// Splits cell after cell, strongest first, for as long as that adds points.
vtl_Status divideCells(vtl_FeatPntList& list, const vtl_Image& response, int step, const GridSettings& settings) {
  while (list.count < settings.maxPoints) {
    // Fixed for the pass, so that quadrants added at the end wait until the list has been sorted
    // again.
    const int countBefore = list.count;
    for (int i = 0; i < countBefore && list.count < settings.maxPoints; ++i) {
      vtl_FeatPntList_div(&list, i, &response, step, settings.scale);  // a cell that is too small stays whole
    }
    // With one place left, four quadrants for one cell exceed the maximum by two, which are cut
    // here.
    VTL_TRY(vtl_FeatPntList_strip(&list, settings.maxPoints));
    // Without growth another pass could repeat forever.
    if (list.count == countBefore) break;
  }
  return VTL_STATUS_OK;
}

}  // namespace

vtl_Status detectGridFeatures(vtl_FeatPntList& list, const vtl_Image& image, const GridSettings& settings,
                              vtl_ParallelExecutor* executor) {
  if (!isReadableAs(image, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  list.count = 0;
  // Too small an image gives an empty list, not an error. A maximum of 0 has to leave here, as it
  // is a divisor below.
  if (settings.maxPoints == 0 || std::min(image.width, image.height) < kMinImageSide) return VTL_STATUS_OK;

  const int cellArea = saturate<int32_t>(int64_t{image.width} * image.height / settings.maxPoints);
  // For 640 x 480 and 300 points the area is 1024, the side 32 and the step 8, which makes 20 x 15
  // cells of 4 x 4 samples.
  const int side = std::max(vtl_isqrt(cellArea), kMinCellSide);
  const int step = std::clamp(side / 4, 2, 8);
  ScopedImage response(list.heap);
  VTL_TRY(cornerResponse(response, image, step, settings.border, settings.window, executor));

  for (int y = 0; y < image.height; y += side) {
    for (int x = 0; x < image.width; x += side) {
      // Cells at the right and bottom are cut off at the image's edge.
      const vtl_Rect cell = {x, y, std::min(x + side, image.width), std::min(y + side, image.height)};
      // Weak points are rejected only when subdivision can fill their places from stronger cells.
      vtl_FeatPntList_addFeatPnt(&list, &cell, &response, step, settings.subdivide, settings.scale);  // may have none
    }
  }
  VTL_TRY(vtl_FeatPntList_strip(&list, settings.maxPoints));
  return settings.subdivide ? divideCells(list, response, step, settings) : VTL_STATUS_OK;
}

int64_t maxUndividedCells(const vtl_Image& image) {
  // The grid's cells are at least 4 pixels wide, so no grid has more of them than this.
  return int64_t{ceilDiv(image.width, kMinCellSide)} * ceilDiv(image.height, kMinCellSide);
}

}  // namespace vtl

vtl_Status vtl_FeatTrackerFeatPntList_calc(vtl_FeatPntList* list, const vtl_Image* src, int32_t max, int32_t border,
                                           int32_t subdivide, int32_t scale, int32_t window,
                                           vtl_ParallelExecutor* executor) {
  if (!list || !src) return VTL_STATUS_BAD_ARGUMENT;
  return vtl::detectGridFeatures(*list, *src, {max, border, subdivide != 0, scale, window}, executor);
}
