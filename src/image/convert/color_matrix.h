// Full-range BT.601 in fixed point. The converters differ in their weights and in how they round.
#pragma once

#include <array>

#include "base/fixed_point.h"
#include "base/simd.h"

namespace vtl {

constexpr int kNeutralChroma = 128;
constexpr int kHalfQ15 = kOneQ15 / 2;

/// R, G and B are Y plus ((weights . (U - 128, V - 128) + bias) >> 15).
struct YuvToRgb {
  int32_t redV, greenU, greenV, blueU;  // Q15
  int32_t redBlueBias, greenBias;

  /// What centred chroma, or a difference of chroma, in int16_t lanes adds to luma to give R, G and B.
  template <class V>
  VTL_INLINE std::array<V, 3> offsets(V u, V v) const {
    const auto dot = [](V a, int32_t weightA, V b, int32_t weightB, int32_t bias) {
      const auto sum = simd::mulAdd(a, static_cast<int16_t>(weightA) + V{}, b, static_cast<int16_t>(weightB) + V{});
      return simd::narrow((sum + bias) >> 15);
    };
    // The weights of red and blue need 17 bits, so each is applied in two halves.
    return {dot(v, redV / 2, v, redV - redV / 2, redBlueBias), dot(u, greenU, v, greenV, greenBias),
            dot(u, blueU / 2, u, blueU - blueU / 2, redBlueBias)};
  }
};

constexpr YuvToRgb yuvToRgbQ15(int32_t redBlueBias, int32_t greenBias) {
  return {45941, -11272, -23396, 58065, redBlueBias, greenBias};
}

/// Green subtracts a floored sum, which is to add a ceiling.
constexpr YuvToRgb kYuvToRgbTruncating = yuvToRgbQ15(0, kOneQ15 - 1);
constexpr YuvToRgb kYuvToRgbRoundingQ7 = {179 * 256, -44 * 256, -91 * 256, 227 * 256, kHalfQ15, kHalfQ15};

/// Which of the pixels that share a chroma sample decide it.
enum class ChromaSource {
  kFirstPixel,
  kFirstRow,   // the exact mean of the upper two
  kWholeCell,  // the rounded mean of all four; for 4:2:0 only
};

/// Y, U - 128 and V - 128 are (weights . (R, G, B) + bias) >> 15.
struct RgbToYuv {
  using Weights = std::array<int16_t, 3>;  // Q15
  Weights y, u, v;
  int32_t bias;
  ChromaSource chromaSource;
};

constexpr RgbToYuv rgbToYuvQ15(int32_t bias, ChromaSource chromaSource) {
  return {{9798, 19235, 3735}, {-5538, -10846, 16384}, {16384, -13730, -2654}, bias, chromaSource};
}

constexpr RgbToYuv kRgbToYuvTruncating = rgbToYuvQ15(0, ChromaSource::kFirstRow);
constexpr RgbToYuv kRgbToYuvRoundingQ8 = {{77 * 128, 150 * 128, 29 * 128},
                                          {-43 * 128, -85 * 128, 128 * 128},
                                          {128 * 128, -107 * 128, -21 * 128},
                                          kHalfQ15,
                                          ChromaSource::kWholeCell};

}  // namespace vtl
