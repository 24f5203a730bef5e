// The pyramids of a detector's three images, and the features of the two that are matched into the input.
#include <utility>

#include "base/try.h"
#include "mvecdetect/block_match.h"
#include "vantil/mvecdetect/work_image.h"

namespace vtl {
namespace {

vtl_Image* pyramidOf(const vtl_MvecDetect& md, vtl_MvecDetectImageSet set) {
  // The set is the index, so the order here has to follow the values of vtl_MvecDetectImageSet.
  return std::array{md.inputImages, md.baseImages, md.refImages}[set];
}

/// The mean, over all pairs of features, of their strengths times their squared distance over the image's area.
int32_t spreadOf(std::span<const vtl_FeatPnt> features, const vtl_Image& image) {
  const int64_t count = std::ssize(features);
  // A single feature forms no pair, and the divisor at the end would be 0.
  if (count < 2) return 0;
  const int64_t perArea = (1 << 25) / (int64_t{image.width} * image.height);  // Q25
  int64_t sum = 0;
  for (int j = 1; j < count; ++j) {
    const vtl_FeatPnt& a = features[j];
    // Pairing each feature only with those before it counts each pair once, as the divisor count *
    // (count - 1) / 2 expects.
    for (const vtl_FeatPnt& b : features.first(j)) {
      const int64_t dx = a.x - b.x, dy = a.y - b.y;
      // The shift by 10 turns Q25 into Q15. In 480 x 270, `perArea` is 258; two features 240 apart
      // give 57600 * 258 >> 10 = 14512, and with strengths of 10 each they add 100 * 14512 >> 15 =
      // 44.
      sum += a.strength * b.strength * ((dx * dx + dy * dy) * perArea >> 10) >> 15;
    }
  }
  return saturate<int32_t>(sum / (count * (count - 1) / 2));
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_MvecDetect_createMultiResoImages(vtl_MvecDetect* md, vtl_MvecDetectImageSet set) {
  if (set > VTL_MVEC_SET_REFERENCE) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(checkBegun(md));

  vtl_Image* levels = pyramidOf(*md, set);
  // Normalized before any shrinking, so that the coarser levels inherit it.
  if (md->normalize) VTL_TRY(vtl_ImageUint8_normForMvecDetect(&levels[0], &levels[0]));
  for (int i = 1; i < md->levelNum; ++i) VTL_TRY(vtl_ImageUint8_shrink2ForMvecDetect(&levels[i], &levels[i - 1]));
  // A loop of its own, because calcLocalY replaces a level in place and the shrinking must read
  // the pixels from before that.
  for (int i = 0; i < md->levelNum; ++i) {
    if (md->pointNum[i] == 0) VTL_TRY(vtl_ImageUint8_calcLocalY(&levels[i], &levels[i]));
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetect_createFeatPntList(vtl_MvecDetect* md, vtl_MvecDetectImageSet set) {
  if (set != VTL_MVEC_SET_BASE && set != VTL_MVEC_SET_REFERENCE) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(checkBegun(md));

  const vtl_Image* levels = pyramidOf(*md, set);
  vtl_FeatPntList* lists = set == VTL_MVEC_SET_BASE ? md->baseLists : md->refLists;
  for (int i = 0; i < md->levelNum; ++i) lists[i].count = 0;  // so that no failure leaves any of the image before
  // The coarsest level is left out and keeps its empty list.
  for (int i = 0; i < md->levelNum - 1; ++i) {
    VTL_TRY(vtl_calcFeatPntList(&lists[i], &levels[i], md->pointNum[i], md->blockSize, md->subdivide,
                                std::max(md->strengthScale, kOneQ15), md->featWindow));
    for (vtl_FeatPnt& feature : featuresOf(lists[i])) {
      // Stored now so that FeatureBlock::differenceAt need not compute it for each candidate. It
      // holds only while `blockSize` stays the same.
      feature.blockMean = blockMean(plane<const uint8_t>(levels[i]), {feature.x, feature.y}, md->blockSize);
    }
  }
  // Decides, until the next base, whether the features are fitted to the model or merely shifted
  // together.
  if (set == VTL_MVEC_SET_BASE) md->featSpread = spreadOf(featuresOf(lists[0]), levels[0]);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecDetect_setBaseImage(vtl_MvecDetect* md) {
  VTL_TRY(checkBegun(md));
  if (md->inputImages[0].format == VTL_FORMAT_NONE) return VTL_STATUS_BAD_STATE;
  // Only pointers change hands: the old base's images become the next input's buffers. The input's
  // pyramid must be complete by now, since the features are taken from its levels, and `baseLists`
  // still describes the old base until it is rebuilt.
  std::swap(md->baseImages, md->inputImages);
  return vtl_MvecDetect_createFeatPntList(md, VTL_MVEC_SET_BASE);
}
