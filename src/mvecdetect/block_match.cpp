#include "mvecdetect/block_match.h"

#include "base/rows.h"
#include "base/simd.h"

namespace vtl {
namespace {

/// Rows between two looks at the limit; summing a vector's lanes costs as much as a row.
constexpr int kRowsPerCheck = 5;

constexpr bool isSupported(int side) { return side == 4 || side == 5 || side == 7 || side == 15; }

/// A block's sum divided by its area, with the reciprocal rounded down.
int perPixel(int sum, int side) {
  switch (side) {
    case 4: return roundShift(sum, 4);
    case 5: return sum * 2621 >> 16;
    case 7: return sum * 1337 >> 16;
    case 15: return sum * 291 >> 16;
    default: return sum;
  }
}

Pixels blockAt(Pixels image, Pixel centre, int side) {
  return image.crop(centre.x - side / 2, centre.y - side / 2, side, side);
}

bool hasSearchWindow(Pixels image, Pixel centre, int radius, int side) {
  const int64_t reach = int64_t{radius} + (side >> 1);
  const auto fits = [reach](int position, int size) { return position >= reach && position + reach < size; };
  return radius >= 0 && fits(centre.x, image.width) && fits(centre.y, image.height);
}

/// The sum of the int16_t vectors `term(x, y, lanes)` over rows of a block. Two vectors that overlap cover a row, so
/// nothing beyond it is read.
template <class Term>
VTL_INLINE int sumOverRows(Rows rows, int side, Term term) {
  const auto sumWith = [&](auto lanes) {
    const auto isFresh = simd::iota<int16_t>(lanes) >= static_cast<int16_t>(2 * lanes - side);
    auto sum = simd::splat<int16_t>(lanes, 0);
    for (int y : rows) sum += term(0, y, lanes) + (term(side - lanes, y, lanes) & isFresh);
    return simd::sumLanes<int>(sum);
  };
  return side > 8 ? sumWith(simd::Lanes<8>{}) : sumWith(simd::Lanes<4>{});
}

}  // namespace

int blockMean(Pixels image, Pixel centre, int side) {
  if (!isSupported(side)) return 0;
  const Pixels block = blockAt(image, centre, side);
  const auto pixels = [&](int x, int y, auto lanes) { return simd::loadAs<int16_t>(lanes, &block.at(x, y)); };
  return perPixel(sumOverRows({0, side}, side, pixels), side);
}

bool FeatureBlock::canSearch(Pixels other, Pixel predicted, int radius) const {
  // The feature's own block can only stick out if the side has grown since the feature was found.
  return hasSearchWindow(other, predicted, radius, side) && hasSearchWindow(image, {feature.x, feature.y}, 0, side);
}

int FeatureBlock::differenceAt(Pixels other, Pixel centre, int limit) const {
  if (!isSupported(side)) return 0;
  const Pixels own = blockAt(image, {feature.x, feature.y}, side), candidate = blockAt(other, centre, side);
  const auto offset = static_cast<int16_t>(feature.blockMean - blockMean(other, centre, side));
  const auto differences = [&](int x, int y, auto lanes) {
    return simd::absDiff(simd::loadAs<int16_t>(lanes, &own.at(x, y)),
                         simd::loadAs<int16_t>(lanes, &candidate.at(x, y)) + offset);
  };
  int sum = 0;
  for (int y = 0; y < side && sum <= limit; y += kRowsPerCheck) {
    sum += sumOverRows({y, std::min(y + kRowsPerCheck, side)}, side, differences);
  }
  return sum;
}

BlockMatch FeatureBlock::search(Pixels other, Pixel predicted, int radius) const {
  if (!canSearch(other, predicted, radius)) return {predicted};
  const BlockMatch best = findLeast(radius, [&](Pixel offset, int64_t least) {
    return differenceAt(other, predicted + offset, static_cast<int>(least));
  });
  return {predicted + best.position, perPixel(static_cast<int>(best.difference), side)};
}

}  // namespace vtl
