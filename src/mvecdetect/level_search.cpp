/*
 * Refines `curMvec`, which maps pixels of the base's level to the input's and must already be in
 * this level's scale. It serves as the prediction around which each search looks, and is then
 * replaced or adjusted in place. The feature searches also leave a matched position and a weight
 * in every feature they visit. The model fit passes twice over the same features, first matching
 * them and then judging those matches by the motion just fitted.
 */
#include "mvecdetect/level_search.h"

#include "base/scratch.h"
#include "mvecdetect/block_match.h"
#include "tracking/overlap.h"

namespace vtl {
namespace {

/// The whole-level search drops low bits of its sums and areas until the level's area is at most this.
constexpr uint64_t kMaxComparedArea = 2896;

// Caps what one feature can contribute, so that a few very strong ones cannot decide the fit.
constexpr int kMaxWeight = 32;

Pixel predictedShift(const vtl_MvecDetect& md, Pixels level) {
  if (!hasAffineMotions(md)) return displacementAt(md, md.curMvec, {level.width / 2, level.height / 2});
  const auto& motion = *static_cast<const vtl_Mvec6F32*>(md.curMvec);
  // The Q15 shift rounds down, so half a pixel to the left, -16384, becomes -1. The rest of the
  // affine motion is ignored.
  return {motion.tx >> 15, motion.ty >> 15};
}

/// The shifts within `radius` of `predicted` that leave an overlap along a side.
Rows shiftsAround(int64_t predicted, int radius, int side) {
  // The end is exclusive, and at least one pixel must overlap. With a side of 40, a prediction of
  // 35 and a radius of 10, the shifts are 25 to 39.
  return {saturate<int32_t>(std::max<int64_t>(predicted - radius, 1 - side)),
          saturate<int32_t>(std::min<int64_t>(predicted + radius + 1, side))};
}

/// Strong features that match well count most.
int matchWeight(int strength, int64_t difference) {
  // Strength 20 with a difference of 6 per pixel gives 80 / 10 = 8. The 4 in the divisor prevents
  // a division by 0, and kNoMatch is so large that a feature that could not be searched gets 0.
  return static_cast<int>(std::min<int64_t>(4 * strength / (difference + 4), kMaxWeight));
}

/// A match loses a quarter of its weight for each square pixel between it and the fit.
int agreementWeight(const vtl_FeatPnt& feature, Pixel fitted) {
  const auto squared = [](int64_t distance) {
    // From two pixels on, 4 is enough to void the match, and stopping there avoids squaring large
    // distances.
    return std::abs(distance) < 2 ? static_cast<int>(distance * distance) : 4;
  };
  const int residual = squared(int64_t{fitted.x} - feature.matchedX) + squared(int64_t{fitted.y} - feature.matchedY);
  // One pixel off in both x and y leaves half: a weight of 16 becomes 2 * 16 >> 2 = 8. A weight of
  // 0 from the first pass stays 0.
  return std::max(4 - residual, 0) * feature.weight >> 2;
}

void setMatched(vtl_FeatPnt& feature, Pixel position) {
  feature.matchedX = position.x;
  feature.matchedY = position.y;
}

/// Gives each feature the weight `weigh(feature, set, predicted)` and fits `curMvec` to the matches. False, with the
/// motion unchanged, if too few have any weight.
template <class Weigh>
bool fitWeighted(vtl_MvecDetect& md, int level, const void* refToBase, Weigh weigh) {
  const vtl_LsmOps& fitter = md.lsmOps;
  int count = 0;
  const auto add = [&](vtl_FeatPnt& feature, vtl_MvecDetectImageSet set, Pixel inBase) {
    // The weighing comes first because it may set the matched position that is added below.
    // `curMvec` does not change until the solve, so all features are judged by the same motion.
    feature.weight = weigh(feature, set, mapPixel(md, md.curMvec, inBase));
    if (feature.weight <= 0) return;
    fitter.add(fitter.state, inBase.x, inBase.y, feature.weight, feature.matchedX, feature.matchedY);
    ++count;
  };

  fitter.init(fitter.state);
  for (vtl_FeatPnt& feature : featuresOf(md.baseLists[level])) add(feature, VTL_MVEC_SET_BASE, {feature.x, feature.y});
  if (refToBase) {
    for (vtl_FeatPnt& feature : featuresOf(md.refLists[level])) {
      // Features of the reference are first carried into the base, so that both sets constrain the
      // same motion from base to input.
      add(feature, VTL_MVEC_SET_REFERENCE, mapPixel(md, refToBase, {feature.x, feature.y}));
    }
  }
  // More than `minPoints` are needed: a minimum of 4 asks for 5. The features' weights have been
  // overwritten even so.
  if (count <= md.minPoints) return false;
  fitter.solve(fitter.state, md.curMvec);
  return true;
}

}  // namespace

void searchWholeLevel(vtl_MvecDetect& md, int level) {
  const auto base = plane<const uint8_t>(md.baseImages[level]), input = plane<const uint8_t>(md.inputImages[level]);
  const uint64_t area = uint64_t{1} * base.width * base.height;
  int dropped = 0;
  while (area > kMaxComparedArea << dropped) ++dropped;
  // Compares the means sum / area by cross-multiplication, without a division. A level of 120 x 68
  // has 8160 pixels and drops 2 bits, since 2896 << 1 is still less.
  const auto isLess = [dropped](MeanDifference a, MeanDifference b) {
    return (a.sum >> dropped) * (b.area >> dropped) < (b.sum >> dropped) * (a.area >> dropped);
  };

  const Pixel predicted = predictedShift(md, base);
  Pixel best = predicted;
  // 256 per pixel is more than two bytes can differ, so the prediction stands only until a shift
  // is measured.
  MeanDifference least = {256 * area, area};
  for (int y : shiftsAround(predicted.y, md.searchRadius[level], base.height)) {
    for (int x : shiftsAround(predicted.x, md.searchRadius[level], base.width)) {
      if (tryShift(least, base, input, {x, y}, isLess)) best = {x, y};
    }
  }
  // Any rotation or scale in the motion is dropped here; finer levels have to find it.
  setShift(md, best);
}

vtl_Status fitMatchedFeatures(vtl_MvecDetect& md, int level, const void* refToBase) {
  // Kept because the first pass may change `curMvec` before the second finds too few matches.
  const MotionCopy start(md, md.curMvec);
  if (!start) return VTL_STATUS_OUT_OF_MEMORY;

  const auto input = plane<const uint8_t>(md.inputImages[level]);
  // The result can be ignored: if too few features have weight here, no more can have any in the
  // second pass, which then restores the start.
  fitWeighted(md, level, refToBase, [&](vtl_FeatPnt& feature, vtl_MvecDetectImageSet set, Pixel predicted) {
    const bool isBase = set == VTL_MVEC_SET_BASE;
    const FeatureBlock block = {plane<const uint8_t>((isBase ? md.baseImages : md.refImages)[level]), feature,
                                md.blockSize};
    const BlockMatch match = block.search(input, predicted, md.searchRadius[level]);
    setMatched(feature, match.position);
    const int weight = matchWeight(feature.strength, match.difference);
    // A match from the reference counts four times as much as one from the base. A weight of 9
    // becomes 4 or 18, and a base match of weight 1 drops out.
    return isBase ? weight / 2 : weight * 2;
  });

  const auto byAgreement = [](const vtl_FeatPnt& feature, vtl_MvecDetectImageSet, Pixel fitted) {
    return agreementWeight(feature, fitted);
  };
  return fitWeighted(md, level, refToBase, byAgreement) ? VTL_STATUS_OK : md.mvecOps.copy(md.curMvec, start.get());
}

vtl_Status shiftFeaturesTogether(vtl_MvecDetect& md, int level) {
  const int radius = std::max(md.searchRadius[level], 0);
  const int64_t side = saturate<int32_t>(2 * int64_t{radius} + 1);
  const Scratch<int64_t> sums(md.heap, side * side);
  if (!sums) return VTL_STATUS_OUT_OF_MEMORY;
  std::fill_n(sums.data(), side * side, 0);
  // Offsets run from -radius to radius. For a radius of 3 the table is 7 x 7, with (-3, -3) at 0,
  // no offset at 24 and (3, 3) at 48.
  const auto sumAt = [&](Pixel offset) -> int64_t& { return sums[(offset.y + radius) * side + offset.x + radius]; };

  const auto input = plane<const uint8_t>(md.inputImages[level]);
  for (vtl_FeatPnt& feature : featuresOf(md.baseLists[level])) {
    const FeatureBlock block = {plane<const uint8_t>(md.baseImages[level]), feature, md.blockSize};
    const Pixel predicted = mapPixel(md, md.curMvec, {feature.x, feature.y});
    setMatched(feature, predicted);
    feature.weight = 0;
    // A feature takes part at all offsets or at none. Otherwise an offset that some features could
    // not reach would have a smaller sum and win unfairly.
    if (!block.canSearch(input, predicted, radius)) continue;

    feature.weight = std::min(feature.strength / 4, kMaxWeight);
    for (int y = -radius; y <= radius; ++y) {
      // Called without a limit, because a sum that stopped short would spoil the totals.
      for (int x = -radius; x <= radius; ++x) sumAt({x, y}) += block.differenceAt(input, predicted + Pixel{x, y});
    }
  }
  // If no feature could be searched, all sums are 0 and the tie goes to no offset, which leaves
  // the motion alone.
  const Pixel shift = findLeast(radius, [&](Pixel offset, int64_t) { return sumAt(offset); }).position;
  return md.mvecOps.shift(md.curMvec, shift.x, shift.y);
}

}  // namespace vtl
