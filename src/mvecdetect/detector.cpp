/*
 * Prepares a detector for use and releases what it owns. The calls build on each other:
 * construction sets defaults, the input parameters give the work size and crop, the resolution
 * parameters derive the levels from that size, and vtl_MvecDetect_begin allocates motions,
 * pyramids and feature lists for those levels. The model picks two tables of functions, one for
 * motions and one for the fitter, through which other code works without knowing their types. A
 * non-null `inputImages` marks a detector as begun.
 */
#include "vantil/mvecdetect/detector.h"

#include "base/scratch.h"
#include "base/try.h"
#include "motion/slot.h"
#include "mvecdetect/detector_state.h"
#include "tracking/pyramid_step.h"
#include "vantil/base/integer_math.h"

namespace vtl {
namespace {

// Returned by vtl_MvecDetect_setResoParam when a side of the work image is below one pixel.
constexpr vtl_Status kNoWorkSize = 0xFFFFFFFF;

// Motions are held as void pointers, so the table that created one must also be used for every
// later operation on it, its destruction included.
constexpr vtl_MvecOps kAffineOps = {.create = slot<vtl_create_Mvec6F32>,
                                    .destroy = slot<vtl_destroy_Mvec6F32>,
                                    .copy = slot<vtl_Mvec6F32_copy>,
                                    .setIdentity = slot<vtl_Mvec6F32_setIdentity>,
                                    .shift = slot<vtl_Mvec6F32_shift>,
                                    .trans = slot<vtl_Mvec6F32_trans>,
                                    .changeOrigin = slot<vtl_Mvec6F32_changeOrigin>,
                                    .scale = slot<vtl_Mvec6F32_scale>};

constexpr vtl_MvecOps kRollingOps = {.create = slot<vtl_create_MvecRolling>,
                                     .destroy = slot<vtl_destroy_MvecRolling>,
                                     .copy = slot<vtl_MvecRolling_copy>,
                                     .setIdentity = slot<vtl_MvecRolling_setIdentity>,
                                     .shift = slot<vtl_MvecRolling_shift>,
                                     .trans = slot<vtl_MvecRolling_trans>,
                                     .changeOrigin = slot<vtl_MvecRolling_changeOrigin>,
                                     .scale = slot<vtl_MvecRolling_scale>};

// The members are filled by position: the template arguments must stay in the order init, add,
// solve, solveLowerDOF.
template <auto... kOperations>
vtl_LsmOps fitter(void* state) {
  return {state, slot<kOperations>...};
}

/// Empty for an unknown model.
vtl_LsmOps fitterOf(vtl_MvecDetect& md) {
  // The fitter's state lies inside the detector itself, so a begun detector must not be copied or
  // moved to another address.
  auto& states = md.lsmStates;
  switch (md.model) {
    case VTL_MVEC_MODEL_NONE:
      // This model passes the address of all the states, which is not null, so
      // vtl_MvecDetect_begin does not take it for an unknown one.
      return fitter<vtl_Lsm0_init, vtl_Lsm0_add, vtl_Lsm0_solve, vtl_Lsm0_solveLowerDOF>(&states);
    case VTL_MVEC_MODEL_TRANSLATION:
      return fitter<vtl_Lsm2_init, vtl_Lsm2_add, vtl_Lsm2_solve, vtl_Lsm2_solveLowerDOF>(&states.translation);
    case VTL_MVEC_MODEL_RIGID:
      return fitter<vtl_Lsm3R_init, vtl_Lsm3R_add, vtl_Lsm3R_solve, vtl_Lsm3R_solveLowerDOF>(&states.rigid);
    case VTL_MVEC_MODEL_SCALE:
      return fitter<vtl_Lsm3S_init, vtl_Lsm3S_add, vtl_Lsm3S_solve, vtl_Lsm3S_solveLowerDOF>(&states.scale);
    case VTL_MVEC_MODEL_SIMILARITY:
      return fitter<vtl_Lsm4_init, vtl_Lsm4_add, vtl_Lsm4_solve, vtl_Lsm4_solveLowerDOF>(&states.similarity);
    case VTL_MVEC_MODEL_AFFINE:
      return fitter<vtl_Lsm6_init, vtl_Lsm6_add, vtl_Lsm6_solve, vtl_Lsm6_solveLowerDOF>(&states.affine);
    case VTL_MVEC_MODEL_ROLLING_SHUTTER:
      return fitter<vtl_LsmRolling_init, vtl_LsmRolling_add, vtl_LsmRolling_solve, vtl_LsmRolling_solveLowerDOF>(
          &states.rollingShutter);
    default: return {};
  }
}

// These three yield the addresses of the detector's own pointers, so that createParts can fill
// them and vtl_MvecDetect_end can walk the same set to clear up.
auto motionsOf(vtl_MvecDetect& md) { return std::array{&md.outMvec, &md.curMvec}; }
auto pyramidsOf(vtl_MvecDetect& md) { return std::array{&md.baseImages, &md.refImages, &md.inputImages}; }
auto listsOf(vtl_MvecDetect& md) { return std::array{&md.baseLists, &md.refLists}; }

/// Whatever a failure leaves behind, vtl_MvecDetect_end can release.
vtl_Status createParts(vtl_MvecDetect& md) {
  for (void** motion : motionsOf(md)) {
    *motion = md.mvecOps.create(md.heap);
    if (!*motion) return VTL_STATUS_OUT_OF_MEMORY;
    md.mvecOps.setIdentity(*motion);
  }
  for (vtl_Image** pyramid : pyramidsOf(md)) {
    *pyramid = allocate<vtl_Image>(md.heap, md.levelNum);
    if (!*pyramid) return VTL_STATUS_OUT_OF_MEMORY;
    // No return lies between the allocation and this loop, so a pyramid that is not null has all
    // its images constructed and can be destructed whole.
    for (int i = 0; i < md.levelNum; ++i) vtl_construct_Image(*pyramid + i, md.heap);
  }
  for (vtl_FeatPntList** lists : listsOf(md)) {
    *lists = allocateZeroed<vtl_FeatPntList>(md.heap, md.levelNum);
    // Zeroed, because a failure at one level leaves the lists after it unconstructed, and
    // vtl_MvecDetect_end still passes them to the destructor.
    if (!*lists) return VTL_STATUS_OUT_OF_MEMORY;
    for (int i = 0; i < md.levelNum; ++i) {
      // Each list has room for twice the points asked for; the doubling is done in 64 bits and
      // saturated.
      VTL_TRY(vtl_construct_FeatPntList(*lists + i, saturate<int32_t>(int64_t{2} * md.pointNum[i]), md.heap));
    }
  }
  return vtl_Mvec6F32_setIdentity(&md.result);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// The assignment overwrites the whole struct, pointers included. On a begun detector it would lose
// the parts, so vtl_MvecDetect_end has to come first.
vtl_Status vtl_construct_MvecDetect(vtl_MvecDetect* md, vtl_Env* heap) {
  if (!md) return VTL_STATUS_BAD_ARGUMENT;
  *md = {.featWindow = 4,
         .blockSize = 15,
         .model = VTL_MVEC_MODEL_AFFINE,
         .minPoints = 4,
         .normalize = 1,
         .subdivide = 1,
         .strengthScale = kOneQ15,
         .minShrinkFactor = 2,
         .featSpread = VTL_MVEC_UNMEASURED,
         .heap = heap};
  return VTL_STATUS_OK;
}

int32_t vtl_MvecDetect_setInputImageParam(vtl_MvecDetect* md, int32_t targetSide, int32_t frameWidth,
                                          int32_t frameHeight) {
  if (!md) return 0;
  // The 1 keeps the divisions below from a divisor of 0 when the frame is empty.
  const int longSide = std::max({frameWidth, frameHeight, 1});
  // A frame of 1920 x 1080 with a target of 500 gives the factor 1920 / 500 = 3. The work image is
  // 500 x 281, and the crop runs from 210 to 1710 across and from 118 to 961 down. A target of 0
  // or less gives an empty work image.
  const int factor = std::max({targetSide > 0 ? longSide / targetSide : 0, md->minShrinkFactor, 1});
  const int64_t workSide = std::clamp(targetSide, 0, longSide / factor);
  const auto fit = [&](int frameSide, int32_t& side, int32_t& cropFirst, int32_t& cropEnd) {
    side = static_cast<int32_t>(workSide * std::max(frameSide, 0) / longSide);
    // The crop is an exact multiple of the factor, and what is left over is split between the two
    // borders.
    cropFirst = (frameSide - side * factor) >> 1;
    cropEnd = cropFirst + side * factor;
  };
  fit(frameWidth, md->workWidth, md->cropRect.left, md->cropRect.right);
  fit(frameHeight, md->workHeight, md->cropRect.top, md->cropRect.bottom);
  return factor;
}

// Reads the work size, so it has to be called again after vtl_MvecDetect_setInputImageParam
// changes that.
vtl_Status vtl_MvecDetect_setResoParam(vtl_MvecDetect* md, int32_t minSide, int32_t maxPoints, int32_t minPointNum,
                                       int32_t radius, int32_t coarsePercent) {
  if (!md) return VTL_STATUS_BAD_ARGUMENT;
  int width = md->workWidth, height = md->workHeight;
  if (width < 1 || height < 1) return kNoWorkSize;

  int level = 0;
  for (int points = maxPoints; std::min(width, height) > minSide && level < VTL_MVEC_MAX_LEVELS - 1; ++level) {
    md->pointNum[level] = points;
    md->searchRadius[level] = radius;
    // A limit of 200 points with a minimum of 60 gives 200, 100, 60, 60 and so on.
    points = std::max(points >> 1, minPointNum);
    width = nextLevelSide(width);
    height = nextLevelSide(height);
  }
  // The coarsest radius is a percentage of the side of a square of equal area. For 60 x 34 that
  // side is 45, and 20 percent of it is a radius of 9.
  const int64_t meanSide = vtl_isqrt(saturate<int32_t>(int64_t{width} * height));
  // No points on the coarsest level: this is what makes the detection search it as a whole image.
  md->pointNum[level] = 0;
  md->searchRadius[level] = saturate<int32_t>(meanSide * coarsePercent / 100);
  md->levelNum = level + 1;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetect_begin(vtl_MvecDetect* md) {
  if (!md) return VTL_STATUS_BAD_ARGUMENT;
  const bool hasSizes = std::min({md->workWidth, md->workHeight, md->levelNum}) >= 1;
  if (md->inputImages || !hasSizes || md->levelNum > VTL_MVEC_MAX_LEVELS) return VTL_STATUS_BAD_STATE;

  md->lsmOps = fitterOf(*md);
  if (!md->lsmOps.state) return VTL_STATUS_UNSUPPORTED;
  // Has to be set before createParts, which creates the motions through it, and before
  // vtl_MvecDetect_end, which destroys them through it.
  md->mvecOps = hasAffineMotions(*md) ? kAffineOps : kRollingOps;
  const vtl_Status status = createParts(*md);
  return status == VTL_STATUS_OK ? status : status | vtl_MvecDetect_end(md);
}

vtl_Status vtl_MvecDetect_end(vtl_MvecDetect* md) {
  if (!md) return VTL_STATUS_BAD_ARGUMENT;
  for (void** motion : motionsOf(*md)) {
    // The test also covers a detector that was never begun, whose motions are null and whose
    // operations have not been chosen.
    if (*motion) md->mvecOps.destroy(md->heap, std::exchange(*motion, nullptr));
  }
  for (vtl_Image** pyramid : pyramidsOf(*md)) {
    // `levelNum` must still be the value that vtl_MvecDetect_begin allocated for, as it is the
    // only record of the arrays' length.
    for (int i = 0; *pyramid && i < md->levelNum; ++i) vtl_destruct_Image(*pyramid + i);
    release(md->heap, *pyramid);
  }
  for (vtl_FeatPntList** lists : listsOf(*md)) {
    for (int i = 0; *lists && i < md->levelNum; ++i) vtl_destruct_FeatPntList(*lists + i);
    release(md->heap, *lists);
  }
  return VTL_STATUS_OK;
}
