/*
 * Writes a one-byte map of how far two 4:2:0 frames with interleaved chroma differ in colour at
 * each pixel. The entry point checks the images, picks a formula by chroma order and weights, and
 * runs differenceRows with it over bands of the map. The frames are subtracted first and the
 * differences then converted to red, green and blue, which works because the conversion is linear
 * and its offsets cancel out. Rows and columns go in twos, since one chroma pair serves a block of
 * two by two pixels.
 */
#include "vantil/engine/ops/difference.h"

#include <algorithm>
#include <array>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "concurrent/bands.h"
#include "engine/ops/image_arguments.h"
#include "image/convert/color_matrix.h"
#include "image/plane.h"

namespace vtl {
namespace {

template <class V>
struct Rgb {
  V red, green, blue;
};

// A formula turns the differences of a chroma pair's two bytes into their part of the colour differences, and the
// sizes of those into one value from 0 to 255.

/// For U first.
struct FixedFormula {
  template <class V>
  Rgb<V> chromaTerms(V u, V v) const {
    const auto [red, green, blue] = yuvToRgbQ15(kHalfQ15, kHalfQ15).offsets(u, v);
    return {red, green, blue};
  }

  // The largest size times 900/1024. The factors 4 and 16 fill up Q10 to the 16 bits that mulHigh
  // drops: a size of 100 gives 400 * 14400 >> 16 = 87, and sizes from 291 up end at 255.
  template <class V>
  V combine(Rgb<V> size) const {
    constexpr int16_t kScale = 900;  // Q10
    const V largest = simd::max(simd::max(size.red, size.green), size.blue);
    return simd::min(simd::mulHigh(largest * 4, kScale * 16 - V{}), UINT8_MAX - V{});
  }
};

/// For V first.
struct WeightedFormula {
  std::array<uint32_t, 3> weights;  // Q13

  /// BT.601's factors cut to even Q15 values, each term rounded by itself. Those above 1 are split to fit 16 bits.
  template <class V>
  Rgb<V> chromaTerms(V v, V u) const {
    return {v + simd::mulRoundQ15(v, 45940 - kOneQ15), simd::mulRoundQ15(v, -23396) + simd::mulRoundQ15(u, -11272),
            u + simd::mulRoundQ15(u, 58064 - kOneQ15)};
  }

  // Red is weighed, the larger of it and green is weighed again, and blue competes with its own
  // weight. Sizes 50, 30 and 80 with weights 8192, 16384 and 8192 (1, 2 and 1) give max(100, 80) =
  // 100.
  template <class V>
  V combine(Rgb<V> size) const {
    using Unsigned = simd::Vec<uint16_t, simd::kLanesOf<V>>;  // red, weighed twice, can pass 32767
    const auto weigh = [&](Unsigned v, int index) {
      return simd::mulHigh(v * 8, static_cast<uint16_t>(weights[index]) - Unsigned{});
    };
    const Unsigned green = weigh(simd::max(weigh(Unsigned(size.red), 0), Unsigned(size.green)), 1);
    return V(simd::min(simd::max(green, weigh(Unsigned(size.blue), 2)), UINT8_MAX - Unsigned{}));
  }
};

/// The same for weights of 8 and more, which 16-bit lanes cannot hold.
struct HeavilyWeightedFormula : WeightedFormula {
  template <class V>
  V combine(Rgb<V> size) const {
    // 64 bits suffice even for red, at most about 612, weighed twice by the largest 32-bit
    // weights: that stays below 2^61.
    const auto weigh = [&](int64_t value, int index) { return value * weights[index] >> 13; };
    V combined = {};
    for (int i = 0; i < simd::kLanesOf<V>; ++i) {
      const int64_t green = weigh(std::max<int64_t>(weigh(size.red[i], 0), size.green[i]), 1);
      combined[i] = saturate<uint8_t>(std::max(green, weigh(size.blue[i], 2)));
    }
    return combined;
  }
};

template <class Formula>
void differenceRows(const Formula formula, const vtl_Image& map, const vtl_Image& a, const vtl_Image& b, Rows rows) {
  const auto rowOf = [](const vtl_Image& image, int index, int y) { return plane<uint8_t>(image, index).row(y); };
  // A band has to start on an even row, or y / 2 would pair its rows with the wrong chroma.
  for (int y = rows.first; y < rows.end; y += 2) {
    // With an odd height the last row is its own partner and is written twice with the same
    // values.
    const int below = std::min(y + 1, map.height - 1);
    const std::array out = {rowOf(map, 0, y), rowOf(map, 0, below)};
    const std::array lumaA = {rowOf(a, 0, y), rowOf(a, 0, below)}, lumaB = {rowOf(b, 0, y), rowOf(b, 0, below)};
    const uint8_t *chromaA = rowOf(a, 1, y / 2), *chromaB = rowOf(b, 1, y / 2);

    simd::forEachVector<int16_t>(0, map.width / 2, [=](int pair, auto lanes) {
      const auto difference = [&](const uint8_t* rowA, const uint8_t* rowB) {
        const auto first = simd::loadBytePairs<int16_t>(lanes, rowA + 2 * pair),
                   second = simd::loadBytePairs<int16_t>(lanes, rowB + 2 * pair);
        return decltype(first){first[0] - second[0], first[1] - second[1]};
      };
      const auto chroma = difference(chromaA, chromaB);
      const auto terms = formula.chromaTerms(chroma[0], chroma[1]);
      const auto valueOf = [&](auto luma) {
        // The sums are signed until here, so a luma difference of -20 and a red term of 30 leave a
        // size of 10.
        const decltype(terms) size = {simd::abs(luma + terms.red), simd::abs(luma + terms.green),
                                      simd::abs(luma + terms.blue)};
        return formula.combine(size);
      };
      for (int i : {0, 1}) {
        const auto luma = difference(lumaA[i], lumaB[i]);
        simd::storeBytePairs(out[i] + 2 * pair, valueOf(luma[0]), valueOf(luma[1]));
      }
    });
    // The pairs leave out the last column of an odd width: at width 5 they fill columns 0 to 3,
    // and column 4 repeats column 3.
    if (map.width % 2 != 0) {
      for (uint8_t* row : out) row[map.width - 1] = row[map.width - 2];
    }
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_diff(vtl_ParallelExecutor* exec, vtl_Image* map, const vtl_Image* a,
                                        const vtl_Image* b, const uint32_t weights[3]) {
  if (!isSemiplanar420(a->format) || b->format != a->format || map->format != VTL_FORMAT_UINT8) {
    return VTL_STATUS_UNSUPPORTED;
  }
  // A width of 1 would have no left neighbour to copy from. The frames may be larger than the map,
  // which then covers their top left part.
  if (!havePlanes(map, a, b) || !holds(*map, map->format) || map->width < 2 ||
      !contains(*a, 0, 0, map->width, map->height) || !contains(*b, 0, 0, map->width, map->height))
    return VTL_STATUS_BAD_ARGUMENT;
  // A map row is written while the rows of both frames around it are still to be read.
  if (shareBytes(*map, map->format, *a, a->format) || shareBytes(*map, map->format, *b, b->format))
    return VTL_STATUS_BAD_ARGUMENT;

  const auto run = [&](auto formula) {
    return forEachBand(exec, eightBands(map->height), [&](Rows rows) { differenceRows(formula, *map, *a, *b, rows); });
  };
  // The weights are not read for this format.
  if (a->format == VTL_FORMAT_YUV420_SEMIPLANAR) return run(FixedFormula{});
  const WeightedFormula weighted = {{weights[0], weights[1], weights[2]}};
  // Up to 65535, just under 8 in Q13, a weight fits a 16-bit lane; a single larger one sends all
  // three the slower way.
  return std::max({weights[0], weights[1], weights[2]}) <= UINT16_MAX ? run(weighted)
                                                                      : run(HeavilyWeightedFormula{weighted});
}
