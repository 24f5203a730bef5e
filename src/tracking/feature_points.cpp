/*
 * Manages a list of feature points with a fixed capacity, where a point is the strongest corner
 * response in its cell. Cells and points are in pixels, while a response image has one sample per
 * `step` pixels, so coordinates are divided by `step` to search and multiplied by it to store.
 * Points are added cell by cell, a cell can be replaced by its quadrants, and stripping sorts by
 * strength and cuts the list.
 */
#include "vantil/tracking/feature_points.h"

#include <array>
#include <numeric>

#include "base/scratch.h"
#include "image/plane.h"
#include "image/rect.h"
#include "vantil/base/integer_math.h"

static_assert(sizeof(vtl_FeatPnt) == 44);

namespace vtl {
namespace {

constexpr int kMaxStrength = 255;
constexpr int kMinStrongStrength = 6;

struct Peak {
  int32_t response = 0;
  int column = 0, row = 0;
};

/// The last of the largest responses in a rectangle of samples.
Peak findPeak(Plane<const int32_t> response, const vtl_Rect& samples) {
  // Starting from a response of 0 keeps negative samples from winning. A result of 0 means that no
  // sample was positive.
  Peak peak;
  for (int row = samples.top; row < samples.bottom; ++row) {
    const int32_t* values = response.row(row);
    for (int column = samples.left; column < samples.right; ++column) {
      if (values[column] >= peak.response) peak = {values[column], column, row};
    }
  }
  return peak;
}

/// The samples of a response with `step` pixels between them that lie in a rectangle of pixels.
vtl_Rect samplesOf(const vtl_Rect& pixels, int step) {
  // Both ends round down, so cells that share an edge take no sample twice. With step 4, a cell
  // from 0 to 10 has samples 0 and 1, and one from 10 to 20 has samples 2 to 4.
  return {pixels.left / step, pixels.top / step, pixels.right / step, pixels.bottom / step};
}

/// Whether the INT32 response has all of those samples, with a plane wherever it has any.
bool hasResponses(const vtl_Image& response, const vtl_Rect& samples) {
  const int64_t columns = int64_t{samples.right} - samples.left, rows = int64_t{samples.bottom} - samples.top;
  return isReadableAs(response, VTL_FORMAT_INT32) &&
         canAccess(response, VTL_FORMAT_INT32, samples.left, samples.top, std::max<int64_t>(columns, 0),
                   std::max<int64_t>(rows, 0));
}

/// 0 for the strongest.
int rankOf(const vtl_FeatPnt& point) { return kMaxStrength - std::clamp(point.strength, 0, kMaxStrength); }

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_FeatPntList(vtl_FeatPntList* list, int32_t capacity, vtl_Env* heap) {
  if (!list || capacity < 0) return VTL_STATUS_BAD_ARGUMENT;
  *list = {.capacity = capacity, .heap = heap};
  // A list without capacity is valid but has no array, and adding to it fails.
  if (capacity == 0) return VTL_STATUS_OK;
  list->points = allocate<vtl_FeatPnt>(heap, capacity);
  return list->points ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY;
}

vtl_Status vtl_destruct_FeatPntList(vtl_FeatPntList* list) {
  if (list) release(list->heap, list->points);
  return vtl_FeatPntList_init(list);
}

vtl_Status vtl_FeatPntList_init(vtl_FeatPntList* list) {
  if (!list) return VTL_STATUS_BAD_ARGUMENT;
  list->count = 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatPntList_add(vtl_FeatPntList* list, const vtl_FeatPnt* record) {
  if (!list || !record) return VTL_STATUS_BAD_ARGUMENT;
  // The array is also null after a failed allocation, although the capacity is set by then.
  if (!list->points || list->count >= list->capacity) return VTL_STATUS_BAD_STATE;
  list->points[list->count] = *record;
  // Success returns the new count rather than VTL_STATUS_OK.
  return ++list->count;
}

vtl_Status vtl_FeatPntList_addFeatPnt(vtl_FeatPntList* list, const vtl_Rect* cell, const vtl_Image* response,
                                      int32_t step, int32_t rejectWeak, int32_t scale) {
  if (!list || !cell || !response || step < 1 || response->format != VTL_FORMAT_INT32) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Rect samples = samplesOf(*cell, step);
  if (isEmpty(samples) || !hasResponses(*response, samples)) return VTL_STATUS_BAD_ARGUMENT;

  const Peak peak = findPeak(plane<const int32_t>(*response), samples);
  // The fourth root brings the wide range of responses down to a byte, and `scale` is Q15. At a
  // scale of 32768 a response of 100,000,000 gives 100, and INT32_MAX gives 215.
  const int64_t strength = int64_t{vtl_isqrt(vtl_isqrt(peak.response))} * scale >> 15;
  // At a scale of 32768 the limit of 6 rejects responses below 6^4 = 1296.
  if (peak.response == 0 || (rejectWeak && strength < kMinStrongStrength)) return VTL_STATUS_BAD_STATE;

  vtl_FeatPnt point = {cell->left, cell->top, cell->right, cell->bottom, peak.column * step, peak.row * step};
  point.strength = saturate<uint8_t>(strength);
  return vtl_FeatPntList_add(list, &point);
}

// Orders the points from strongest to weakest and keeps at most `max`. Points of equal strength
// stay in their order.
vtl_Status vtl_FeatPntList_strip(vtl_FeatPntList* list, int32_t max) {
  if (!list || max < 1) return VTL_STATUS_BAD_ARGUMENT;
  if (list->count == 0) return VTL_STATUS_OK;
  const Scratch<vtl_FeatPnt> unsorted(list->heap, list->count);
  if (!unsorted) return VTL_STATUS_OUT_OF_MEMORY;
  std::copy_n(list->points, list->count, unsorted.data());

  // A counting sort, which is stable.
  std::array<int, kMaxStrength + 1> nextPlace = {};
  for (const vtl_FeatPnt& point : unsorted.span()) ++nextPlace[rankOf(point)];
  // Turns the counts per rank into the first place of each rank: counts of 2, 0, 3 become 0, 2, 2.
  // The loop below then moves a rank's place on with each point it puts there.
  std::exclusive_scan(nextPlace.begin(), nextPlace.end(), nextPlace.begin(), 0);
  for (const vtl_FeatPnt& point : unsorted.span()) list->points[nextPlace[rankOf(point)]++] = point;

  list->count = std::min(list->count, max);
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatPntList_div(vtl_FeatPntList* list, int32_t index, const vtl_Image* response, int32_t step,
                               int32_t scale) {
  if (!list || !response || response->format != VTL_FORMAT_INT32 || index < 0 || index >= list->count || step < 1) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // The reference stays valid while quadrants are added, because adding never moves the array.
  vtl_FeatPnt& point = list->points[index];
  const int left = point.cellLeft, top = point.cellTop, right = point.cellRight, bottom = point.cellBottom;
  // Each quadrant's samples lie among the cell's.
  if (!hasResponses(*response, samplesOf({left, top, right, bottom}, step))) return VTL_STATUS_BAD_ARGUMENT;
  // Quadrants narrower than one step could fall between the samples. With step 4, a cell 7 pixels
  // wide is refused and one of 8 is split.
  if (std::min(int64_t{right} - left, int64_t{bottom} - top) / 2 < step) return VTL_STATUS_BAD_STATE;

  const int x = std::midpoint(left, right), y = std::midpoint(top, bottom);
  const vtl_Rect quadrants[] = {{left, top, x, y}, {x, top, right, y}, {left, y, x, bottom}, {x, y, right, bottom}};
  // The results are ignored: a quadrant that is weak, or finds the list full, simply adds no
  // point. All four need four free places.
  for (const vtl_Rect& quadrant : quadrants) vtl_FeatPntList_addFeatPnt(list, &quadrant, response, step, true, scale);
  // The last point takes the place of the divided one. Ten points with four quadrants added become
  // 14, then 13.
  point = list->points[--list->count];
  return VTL_STATUS_OK;
}
