// Carries a motion from the frame to the coarsest level, down the pyramid and back to the frame.
#include "base/try.h"
#include "mvecdetect/detector_state.h"
#include "mvecdetect/level_search.h"

namespace vtl {
namespace {

/// Q15; 0 for a denominator of 0.
int32_t ratio(int64_t numerator, int64_t denominator) {
  // The shift is done in 64 bits and the quotient saturated, so a large crop cannot overflow. A
  // level 480 wide for a crop of 1920 gives 480 * 32768 / 1920 = 8192, a quarter.
  return denominator == 0 ? 0 : saturate<int32_t>((numerator << 15) / denominator);
}

int64_t cropWidth(const vtl_MvecDetect& md) { return int64_t{md.cropRect.right} - md.cropRect.left; }
int64_t cropHeight(const vtl_MvecDetect& md) { return int64_t{md.cropRect.bottom} - md.cropRect.top; }

void scaleToLevel(const vtl_MvecDetect& md, void* motion, int level) {
  const vtl_Image& image = md.baseImages[level];
  md.mvecOps.scale(motion, ratio(image.width, cropWidth(md)), ratio(image.height, cropHeight(md)));
}

// The origin moves first, because the crop's corner is given in frame pixels and would be wrong
// after the scaling. vtl_MvecDetect_outputMvec undoes the two steps in reverse order.
void moveToLevel(const vtl_MvecDetect& md, void* motion, int level) {
  md.mvecOps.changeOrigin(motion, md.cropRect.left, md.cropRect.top);
  scaleToLevel(md, motion, level);
}

// The spread is measured once, on the base's finest level, so all levels that have points take the
// same branch.
bool fitsModel(const vtl_MvecDetect& md, int level) {
  return md.pointNum[level] != 0 && md.featSpread >= md.spreadThreshold;
}

/// Makes a guess at the frame's motion look like the result of the level above `level`.
void startFrom(vtl_MvecDetect& md, const void* guess, int level) {
  if (fitsModel(md, level)) {
    md.mvecOps.copy(md.curMvec, guess);
    moveToLevel(md, md.curMvec, level);
  } else {
    const auto middle = [](int64_t first, int64_t end) { return static_cast<int32_t>((first + end) >> 1); };
    const vtl_Rect& crop = md.cropRect;
    // Only the motion of the crop's centre is kept. No change of origin is needed, since a pure
    // shift is the same from any origin.
    setShift(md, displacementAt(md, guess, {middle(crop.left, crop.right), middle(crop.top, crop.bottom)}));
    scaleToLevel(md, md.curMvec, level);
  }
  // Halved because vtl_MvecDetect_detectMvecAtEachResolution doubles `curMvec` before it refines
  // it.
  md.mvecOps.scale(md.curMvec, kOneQ15 / 2, kOneQ15 / 2);
}

bool isWorkImage(const vtl_MvecDetect& md, const vtl_Image& image) {
  return image.format == VTL_FORMAT_UINT8 && image.width == md.workWidth && image.height == md.workHeight;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_MvecDetect_detectMvec(vtl_MvecDetect* md, const void* initMvec, const void* refMvec) {
  VTL_TRY(checkBegun(md));
  if (!isWorkImage(*md, md->inputImages[0])) return VTL_STATUS_BAD_STATE;
  if (refMvec && md->refImages[0].format != VTL_FORMAT_UINT8) return VTL_STATUS_BAD_ARGUMENT;
  if (refMvec && !isWorkImage(*md, md->refImages[0])) return VTL_STATUS_BAD_STATE;

  VTL_TRY(vtl_MvecDetect_createMultiResoImages(md, VTL_MVEC_SET_INPUT));
  if (refMvec) {
    VTL_TRY(vtl_MvecDetect_createMultiResoImages(md, VTL_MVEC_SET_REFERENCE));
    VTL_TRY(vtl_MvecDetect_createFeatPntList(md, VTL_MVEC_SET_REFERENCE));
  }

  // Without a base there is nothing to match: the input becomes the base and the answer is the
  // identity.
  if (md->baseImages[0].format == VTL_FORMAT_NONE) {
    VTL_TRY(vtl_MvecDetect_setBaseImage(md));
    md->mvecOps.setIdentity(md->curMvec);
  } else {
    for (int level = md->levelNum - 1; level >= 0; --level) {
      // The guess serves the coarsest level alone. The exchange hands null to the finer levels,
      // which go on from `curMvec`.
      VTL_TRY(vtl_MvecDetect_detectMvecAtEachResolution(md, level, std::exchange(initMvec, nullptr), refMvec));
    }
  }
  return vtl_MvecDetect_outputMvec(md);
}

vtl_Status vtl_MvecDetect_detectMvecAtEachResolution(vtl_MvecDetect* md, int32_t level, const void* initMvec,
                                                     const void* refMvec) {
  VTL_TRY(checkBegun(md));
  if (level < 0 || level >= md->levelNum) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Image& input = md->inputImages[level];
  if (!canCompare(md->baseImages[level], input)) return VTL_STATUS_BAD_STATE;
  if (refMvec && !canCompare(md->refImages[level], input)) return VTL_STATUS_BAD_STATE;

  // Levels must run from the coarsest to 0, since each other level starts from the `curMvec` that
  // the one before it left.
  if (level == md->levelNum - 1) md->mvecOps.setIdentity(md->curMvec);
  // moveToLevel works in place, and the caller's motion is needed unchanged for the next level,
  // hence the copy.
  const MotionCopy refToBase(*md, refMvec);
  if (!refToBase) return VTL_STATUS_OUT_OF_MEMORY;
  if (refMvec) moveToLevel(*md, refToBase.get(), level);
  if (initMvec) startFrom(*md, initMvec, level);
  md->mvecOps.scale(md->curMvec, 2 * kOneQ15, 2 * kOneQ15);

  if (fitsModel(*md, level)) return fitMatchedFeatures(*md, level, refToBase.get());
  if (md->pointNum[level] != 0) return shiftFeaturesTogether(*md, level);
  searchWholeLevel(*md, level);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetect_outputMvec(vtl_MvecDetect* md) {
  VTL_TRY(checkBegun(md));
  const vtl_MvecOps& ops = md->mvecOps;
  ops.copy(md->outMvec, md->curMvec);
  // Scaling comes before the origin here, so that the crop's corner is again applied in frame
  // pixels. A crop of 1920 over a work width of 480 gives 4 in Q15.
  ops.scale(md->outMvec, ratio(cropWidth(*md), md->workWidth), ratio(cropHeight(*md), md->workHeight));
  ops.changeOrigin(md->outMvec, wrappingSub(0, md->cropRect.left), wrappingSub(0, md->cropRect.top));
  // `result` can hold only an affine motion; for a rolling shutter it keeps its old value and
  // `outMvec` alone has the answer.
  return hasAffineMotions(*md) ? ops.copy(&md->result, md->outMvec) : VTL_STATUS_OK;
}
