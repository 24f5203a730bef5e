/*
 * Keeps points as parallel arrays, where entry i of each array belongs to point i, and fills them
 * from features, from another list or from packed records. Filling starts with restart, which
 * frees the old points and picks the block functions of a kind; reserve then makes room, and the
 * entries are written. Only entries below the count belong to the list. Packed records hold a
 * point's block, base position and strength, but nothing of its tracking.
 */
#include "vantil/tracking/tracked_points.h"

#include <cstddef>

#include "base/scratch.h"
#include "base/try.h"
#include "tracking/block_window.h"

namespace vtl {
namespace {

using List = vtl_FeatTrackerFPList;

/// A window, and the pixel around it that its gradients need.
constexpr int kPointMargin = kWindowRadius + 1;

/// Calls `visit` with each member that is an array with an entry for each point.
template <class Visit>
void forEachArray(Visit visit) {
  // Allocating, copying and releasing all go through this function, so an array left out here
  // would get none of them.
  for (auto array : {&List::baseX, &List::baseY, &List::trackedX, &List::trackedY, &List::strength, &List::inlier}) {
    visit(array);
  }
  visit(&List::residualStats);
  visit(&List::blocks);
}

/// Leaves the list empty, and ready for points of a kind.
vtl_Status restart(List& list, vtl_FeatTrackerBlockType kind) {
  vtl_FeatTrackerFPList_clear(&list);
  // Filled apart from the list, so that a kind without functions leaves the list empty but with
  // its old table.
  vtl_FeatTrackerBlockFuncTbl funcs;
  VTL_TRY(vtl_FeatTrackerBlock_getFuncTbl(&funcs, kind));
  list.funcs = funcs;
  list.blockType = kind;
  return VTL_STATUS_OK;
}

/// Gives an empty list room for untracked points, for one at least.
vtl_Status reserve(List& list, int capacity) {
  capacity = std::max(capacity, 1);
  bool hasAll = true;
  // The &= goes on allocating after a failure, so each member holds either a new array or null by
  // the time clear releases them.
  forEachArray(
      [&]<class T>(T* List::*array) { hasAll &= (list.*array = allocateZeroed<T>(list.env, capacity)) != nullptr; });
  if (!hasAll) return vtl_FeatTrackerFPList_clear(&list) | VTL_STATUS_OUT_OF_MEMORY;
  std::fill_n(list.trackedX, capacity, VTL_TRACK_LOST);
  std::fill_n(list.trackedY, capacity, VTL_TRACK_LOST);
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_FeatTrackerFPList(vtl_FeatTrackerFPList* list, vtl_Env* env) {
  if (!list) return VTL_STATUS_BAD_ARGUMENT;
  *list = {.env = env};
  // With a table from the start, getDumpSize can call getPackedSize even on a list that was never
  // filled.
  return vtl_FeatTrackerBlock_getFuncTbl(&list->funcs, VTL_BLOCK_HYBRID);
}

vtl_Status vtl_FeatTrackerFPList_clear(vtl_FeatTrackerFPList* list) {
  if (!list) return VTL_STATUS_BAD_ARGUMENT;
  // The environment, the functions and the kind stay, so the list can be filled again.
  list->count = 0;
  forEachArray([&](auto array) { release(list->env, list->*array); });
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_FeatTrackerFPList(vtl_FeatTrackerFPList* list) { return vtl_FeatTrackerFPList_clear(list); }

vtl_Status vtl_FeatTrackerFPList_set(vtl_FeatTrackerFPList* list, const vtl_FeatPntList* features,
                                     const vtl_Image* baseImage, vtl_FeatTrackerBlockType kind) {
  if (!list || !features || !baseImage || !isMatchable(*baseImage)) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(restart(*list, kind));
  if (features->count == 0) return VTL_STATUS_OK;
  VTL_TRY(reserve(*list, features->count));

  for (const vtl_FeatPnt& feature : std::span(features->points, features->count)) {
    // The index moves on only with the count, so a skipped feature leaves no gap: if the second of
    // three is refused, the third goes to entry 1. The list may thus end up shorter than the
    // features, or empty, and the result is still OK.
    const int i = list->count;
    if (!hasMargin(*baseImage, feature.x, feature.y, kPointMargin)) continue;
    const vtl_Status verdict = list->funcs.init(&list->blocks[i], baseImage, feature.x, feature.y, feature.strength);
    if (verdict != VTL_STATUS_OK) continue;
    list->baseX[i] = feature.x;
    list->baseY[i] = feature.y;
    list->strength[i] = feature.strength;
    ++list->count;
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerFPList_copy(vtl_FeatTrackerFPList* dst, const vtl_FeatTrackerFPList* src) {
  if (!dst || !src) return VTL_STATUS_BAD_ARGUMENT;
  // Otherwise restart would free the very arrays that are to be copied.
  if (dst == src) return VTL_STATUS_OK;
  VTL_TRY(restart(*dst, src->blockType));
  VTL_TRY(reserve(*dst, src->count));
  dst->count = src->count;
  forEachArray([&](auto array) { std::copy_n(src->*array, src->count, dst->*array); });
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerFPList_getDumpSize(const vtl_FeatTrackerFPList* list, uint32_t* size) {
  if (!list || !size) return VTL_STATUS_BAD_ARGUMENT;
  *size = list->count * list->funcs.getPackedSize(list->blocks);  // less than the matchers take, so it cannot wrap
  return VTL_STATUS_OK;
}

// The buffer needs the room that getDumpSize reports. Records follow one another without gaps, and
// a failure leaves the earlier ones written.
vtl_Status vtl_FeatTrackerFPList_dumpPacked(const vtl_FeatTrackerFPList* list, void* out) {
  if (!list || !out) return VTL_STATUS_BAD_ARGUMENT;
  auto* record = static_cast<std::byte*>(out);
  for (int i = 0; i < list->count; ++i) {
    VTL_TRY(list->funcs.pack(&list->blocks[i], record, list->baseX[i], list->baseY[i], list->strength[i]));
    record += list->funcs.getPackedSize(&list->blocks[i]);
  }
  return VTL_STATUS_OK;
}

// The data comes without a length, so it must hold `count` whole records of this kind.
vtl_Status vtl_FeatTrackerFPList_loadPacked(vtl_FeatTrackerFPList* list, int32_t count, const void* data,
                                            vtl_FeatTrackerBlockType kind) {
  if (!list || !data) return VTL_STATUS_OK;
  VTL_TRY(restart(*list, kind));
  if (count < 0) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(reserve(*list, count));

  const auto* record = static_cast<const std::byte*>(data);
  for (int i = 0; i < count; ++i) {
    const vtl_Status status =
        list->funcs.unpack(&list->blocks[i], &list->baseX[i], &list->baseY[i], &list->strength[i], record);
    // One bad record drops the points before it as well.
    if (status != VTL_STATUS_OK) return vtl_FeatTrackerFPList_clear(list) | status;
    // Asked only now, as the block has to be unpacked before its size is taken.
    record += list->funcs.getPackedSize(&list->blocks[i]);
  }
  list->count = count;
  return VTL_STATUS_OK;
}
