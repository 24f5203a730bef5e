// The rows and columns of the small Gaussians.
//
// A kernel is symmetric, so its filter multiplies sums of two mirrored samples by one tap. The centre sample counts as
// its own mirror image, with half the centre tap: that tap is even, and half of it always fits an int16_t.
#pragma once

#include <algorithm>
#include <array>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "imageproc/filter/row_ring.h"
#include "vantil/imageproc/small_filters.h"

namespace vtl {

/// Between the two passes, 8-bit samples keep this many fraction bits.
constexpr int kRowFractionBits = 5;

/// Element k is the Q15 weight of the sum of the samples at -k and +k.
template <int Radius>
using MirrorTaps = std::array<int16_t, Radius + 1>;

template <int Radius>
MirrorTaps<Radius> gaussTaps(double sigma) {
  std::array<uint16_t, 2 * Radius + 1> kernel;
  vtl_ImageProc_makeGaussKernel(kernel.data(), kernel.size(), sigma);
  MirrorTaps<Radius> taps = {static_cast<int16_t>(kernel[Radius] / 2)};
  std::copy(kernel.begin() + Radius + 1, kernel.end(), taps.begin() + 1);
  return taps;
}

/// The mirrored sums of the vectors `sampleAt(-Radius)` to `sampleAt(Radius)`.
template <int Radius, class SampleAt>
VTL_INLINE auto mirroredSums(SampleAt sampleAt) {
  return [&]<int... K>(std::integer_sequence<int, K...>) { return std::array{(sampleAt(-K) + sampleAt(K))...}; }
  (std::make_integer_sequence<int, Radius + 1>{});
}

/// The total of `term(sum, tap)` over the mirrored sums, each tap spread over a vector.
template <class V, size_t Count, class Term>
VTL_INLINE auto sumOfTerms(const std::array<V, Count>& sums, const std::array<int16_t, Count>& taps, Term term) {
  return [&]<size_t... K>(std::index_sequence<K...>) {
    return (term(sums[K], static_cast<simd::LaneOf<V>>(taps[K]) - V{}) + ...);
  }
  (std::make_index_sequence<Count>{});
}

/// The Q15 sum on int16_t lanes, with each term rounded to the nearest.
template <class V, size_t Count>
VTL_INLINE V sumOfRoundedTerms(const std::array<V, Count>& sums, const std::array<int16_t, Count>& taps) {
  return sumOfTerms(sums, taps, [](V sum, V tap) { return simd::mulRoundQ15(sum, tap); });
}

/// The same with the centre's term rounded down. The lanes are not negative.
template <class V, size_t Count>
VTL_INLINE V sumWithFlooredCentre(const std::array<V, Count>& sums, const std::array<int16_t, Count>& taps) {
  V total = simd::mulQ15(sums[0], taps[0] - V{});
  for (size_t k = 1; k < Count; ++k) total += simd::mulRoundQ15(sums[k], taps[k]);
  return total;
}

/// The exact Q15 sum of five or seven taps on int16_t lanes, divided by 2^Bits to the nearest.
template <int Bits, class V, size_t Count>
VTL_INLINE V roundedSum(const std::array<V, Count>& sums, const std::array<int16_t, Count>& taps) {
  const auto near = simd::mulAdd(sums[0], taps[0] - V{}, sums[1], taps[1] - V{});
  const auto far = Count == 3 ? simd::mul(sums[2], taps[2] - V{})
                              : simd::mulAdd(sums[2], taps[2] - V{}, sums.back(), taps.back() - V{});
  return simd::narrowRounded<Bits>(near + far);
}

/// Stores `form(mirrored sums)` for the samples [begin, end) of a row of `width` pixels, whose edges are repeated.
template <class Lane, int Radius, int Channels, class Out, class In, class Form>
[[gnu::flatten]] void filterAlongRow(Out* out, const In* in, int width, int begin, int end, Form form) {
  const auto nearEdge = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      simd::store(out + x, form(mirroredSums<Radius>([&](int k) {
                    const int neighbour = clampIndex(x / Channels + k, width) * Channels + x % Channels;
                    return simd::loadAs<Lane>(simd::Lanes<1>{}, in + neighbour);
                  })));
    }
  };
  const int innerBegin = std::clamp(Radius * Channels, begin, end);
  const int innerEnd = std::clamp((width - Radius) * Channels, innerBegin, end);
  nearEdge(begin, innerBegin);
  simd::forEachVector<Lane>(innerBegin, innerEnd, [&](int x, auto lanes) {
    const auto sampleAt = [&](int k) { return simd::loadAs<Lane>(lanes, in + x + k * Channels); };
    simd::store(out + x, form(mirroredSums<Radius>(sampleAt)));
  });
  nearEdge(innerEnd, end);
}

/// The mirrored sums down the columns of a window, from column x on.
template <class Lane, class T, size_t Rows, int N>
VTL_INLINE auto columnSums(simd::Lanes<N> lanes, const std::array<const T*, Rows>& window, int x) {
  constexpr int kRadius = Rows / 2;
  return mirroredSums<kRadius>([&](int k) { return simd::loadAs<Lane>(lanes, window[kRadius + k] + x); });
}

/// The columns of a row that lie in whole groups of eight, which have an arithmetic of their own.
constexpr int groupedColumns(int count) { return count & ~7; }

/// How many columns lie in the groups of eight that start before the end of a span `length` long.
constexpr int columnsOfGroupsWithin(int length) { return roundUp(std::max(length, 0), 8); }

/// Seven taps along a row of 8-bit pixels, into 1/32 units. The `flooredPixels` pixels from the fifth on round each
/// tap's term down; all others round the whole sum to the nearest.
template <int Channels>
void gaussRow7(int16_t* out, const uint8_t* in, int width, MirrorTaps<3> taps, int flooredPixels = 0) {
  const auto rounded = [taps](const auto& sums) { return roundedSum<15 - kRowFractionBits>(sums, taps); };
  const auto floored = [taps](const auto& sums) {
    return sumOfTerms(sums, taps, [](auto sum, auto tap) { return simd::mulHigh(sum << (kRowFractionBits + 1), tap); });
  };
  const int flooredBegin = flooredPixels > 0 ? 4 * Channels : 0;
  const int flooredEnd = flooredBegin + flooredPixels * Channels;
  filterAlongRow<int16_t, 3, Channels>(out, in, width, 0, flooredBegin, rounded);
  filterAlongRow<int16_t, 3, Channels>(out, in, width, flooredBegin, flooredEnd, floored);
  filterAlongRow<int16_t, 3, Channels>(out, in, width, flooredEnd, width * Channels, rounded);
}

/// Seven taps down the columns, into bytes. The groups round the term of each mirrored sum, and the rest that of each
/// sample.
inline void gaussColumns7ByTerm(uint8_t* out, RowWindow<int16_t, 3> window, int count, MirrorTaps<3> taps) {
  simd::forEachVector<int16_t>(0, groupedColumns(count), [=](int x, auto lanes) {
    const auto total = sumOfRoundedTerms(columnSums<int16_t>(lanes, window, x), taps);
    simd::storeSaturated(out + x, roundShift(total, kRowFractionBits));
  });
  for (int x = groupedColumns(count); x < count; ++x) {
    int total = 0;
    for (int k = -3; k <= 3; ++k) total += roundShift(window[3 + k][x] * taps[std::abs(k)] * (k == 0 ? 2 : 1), 15);
    out[x] = saturate<uint8_t>(roundShift(total, kRowFractionBits));
  }
}

}  // namespace vtl
