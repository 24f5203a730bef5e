/*
 * Gives each kind of block matcher a table of five functions, so that callers can use them all
 * alike. A hybrid picks a plain matcher by the point's strength when it is initialized, and keeps
 * that matcher's type and functions beside its data. Its other calls pass through those functions,
 * so a hybrid block must have gone through an init or `unpack` before it is aligned or packed. A
 * packed hybrid starts with the type, from which `unpack` finds the functions again.
 */
#include "vantil/tracking/block_matcher.h"

#include <cstddef>
#include <cstring>

#include "base/try.h"
#include "tracking/block_window.h"

namespace vtl {
namespace {

using Hybrid = vtl_FeatTrackerBlockHybrid;

// The 4 bytes of the type and the larger of the records, 136 bytes for ICIA7x7. A BM7x7 record
// takes only 68.
constexpr uint32_t kHybridRecordBytes = 140;

// The strengths from which the two hybrids trust gradients.
constexpr int kHybridThreshold = 31;
constexpr int kHybrid2Threshold = 51;

constexpr vtl_FeatTrackerBlockFuncTbl searchFuncs(decltype(vtl_FeatTrackerBlockFuncTbl::alignment) alignment) {
  return {vtl_FeatTrackerBlockBM7x7_init, alignment, vtl_FeatTrackerBlockBM7x7_getPackedSize,
          vtl_FeatTrackerBlockBM7x7_pack, vtl_FeatTrackerBlockBM7x7_unpack};
}

// The two hybrids differ only in how they choose, so each can unpack what the other packed.
constexpr vtl_FeatTrackerBlockFuncTbl hybridFuncs(decltype(vtl_FeatTrackerBlockFuncTbl::init) init) {
  return {init, vtl_FeatTrackerBlockHybrid_alignment, vtl_FeatTrackerBlockHybrid_getPackedSize,
          vtl_FeatTrackerBlockHybrid_pack, vtl_FeatTrackerBlockHybrid_unpack};
}

// Indexed by block type, so the order must be that of the enumeration's values.
constexpr vtl_FeatTrackerBlockFuncTbl kFuncsOfKind[] = {
    {vtl_FeatTrackerBlockICIA7x7_init, vtl_FeatTrackerBlockICIA7x7_alignment, vtl_FeatTrackerBlockICIA7x7_getPackedSize,
     vtl_FeatTrackerBlockICIA7x7_pack, vtl_FeatTrackerBlockICIA7x7_unpack},
    searchFuncs(vtl_FeatTrackerBlockBM7x7_alignment),
    hybridFuncs(vtl_FeatTrackerBlockHybrid_init),
    searchFuncs(vtl_FeatTrackerBlockBM7x7_alignmentWithRel),
    hybridFuncs(vtl_FeatTrackerBlockHybrid_init2),
};

vtl_Status choose(Hybrid& hybrid, uint32_t subType) {
  // Only plain matchers may sit inside a hybrid. `unpack` passes a number read from a record, so
  // this also keeps the index within the table.
  if (subType != VTL_BLOCK_ICIA7X7 && subType != VTL_BLOCK_BM7X7 && subType != VTL_BLOCK_BM7X7_WITH_REL) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  hybrid.subType = subType;
  hybrid.subFuncs = kFuncsOfKind[subType];
  return VTL_STATUS_OK;
}

vtl_Status initAs(uint32_t subType, void* block, const vtl_Image* baseImage, int x, int y, int strength) {
  if (!isMatchable(*baseImage)) return VTL_STATUS_BAD_ARGUMENT;
  Hybrid& hybrid = *static_cast<Hybrid*>(block);
  VTL_TRY(choose(hybrid, subType));
  return hybrid.subFuncs.init(&hybrid.subBlock, baseImage, x, y, strength);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerBlock_getFuncTbl(vtl_FeatTrackerBlockFuncTbl* table, vtl_FeatTrackerBlockType kind) {
  if (!table) return VTL_STATUS_BAD_ARGUMENT;
  *table = {};
  // The table is cleared by now, so a refused kind leaves null pointers in it.
  if (kind < VTL_BLOCK_ICIA7X7 || kind > VTL_BLOCK_HYBRID2) return VTL_STATUS_BAD_ARGUMENT;
  *table = kFuncsOfKind[kind];
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerBlockHybrid_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                           int32_t strength) {
  // A strength of 30 searches whole pixels, 31 follows gradients.
  return initAs(strength < kHybridThreshold ? VTL_BLOCK_BM7X7 : VTL_BLOCK_ICIA7X7, block, baseImage, x, y, strength);
}

vtl_Status vtl_FeatTrackerBlockHybrid_init2(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                            int32_t strength) {
  const uint32_t subType = strength < kHybrid2Threshold ? VTL_BLOCK_BM7X7_WITH_REL : VTL_BLOCK_ICIA7X7;
  return initAs(subType, block, baseImage, x, y, strength);
}

vtl_Status vtl_FeatTrackerBlockHybrid_alignment(const void* block, const vtl_Image* image, int32_t* x, int32_t* y,
                                                const int32_t* radii, int32_t* strength) {
  const Hybrid& hybrid = *static_cast<const Hybrid*>(block);
  // The matchers inside read only the first radius they are given, so a search gets a pointer to
  // the second.
  const int32_t* radius = hybrid.subType == VTL_BLOCK_ICIA7X7 ? &radii[0] : &radii[1];
  return hybrid.subFuncs.alignment(&hybrid.subBlock, image, x, y, radius, strength);
}

uint32_t vtl_FeatTrackerBlockHybrid_getPackedSize(const void*) { return kHybridRecordBytes; }

vtl_Status vtl_FeatTrackerBlockHybrid_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength) {
  Hybrid& hybrid = *static_cast<Hybrid*>(block);
  // The packed size is the same for both matchers, so the tail behind a shorter record is zeroed
  // rather than left with old bytes.
  std::memset(out, 0, kHybridRecordBytes);
  std::memcpy(out, &hybrid.subType, sizeof hybrid.subType);
  return hybrid.subFuncs.pack(&hybrid.subBlock, static_cast<std::byte*>(out) + sizeof hybrid.subType, x, y, strength);
}

vtl_Status vtl_FeatTrackerBlockHybrid_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength, const void* in) {
  Hybrid& hybrid = *static_cast<Hybrid*>(block);
  uint32_t subType;
  std::memcpy(&subType, in, sizeof subType);
  // Must come first, as it sets the function that reads the rest of the record from byte 4 on.
  VTL_TRY(choose(hybrid, subType));
  return hybrid.subFuncs.unpack(&hybrid.subBlock, x, y, strength, static_cast<const std::byte*>(in) + sizeof subType);
}
