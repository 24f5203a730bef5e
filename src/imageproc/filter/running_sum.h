// Sums of 2 * radius + 1 samples along the rows, columns or diagonals of a plane, whose lines repeat their ends.
//
// `Sum` is the type that they are formed in: an unsigned one wraps, and floats are added in a fixed order. Any radius
// suits any size of plane, and the cost of a sample does not grow with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/simd.h"
#include "concurrent/bands.h"
#include "image/plane.h"

namespace vtl {

/// Samples `step` bytes apart, with sample 0 at `origin`.
template <class Sum, class In>
struct SampleLine {
  const In* origin;
  ptrdiff_t step;

  /// Sample `t` of this line and of the lines to its right.
  template <class Lanes>
  VTL_INLINE auto at(Lanes lanes, int t) const {
    const std::byte* sample = reinterpret_cast<const std::byte*>(origin) + t * step;
    return simd::loadAs<Sum>(lanes, reinterpret_cast<const In*>(sample));
  }

  /// The window around sample 0, of which `before` and `after` more samples exist.
  template <class Lanes>
  VTL_INLINE auto window(Lanes lanes, int before, int after, int64_t radius) const {
    auto sum = at(lanes, -before);
    if (before < radius) sum *= static_cast<Sum>(radius - before + 1);
    for (int t = 1 - before; t <= after; ++t) sum += at(lanes, t);
    if (after < radius) sum += at(lanes, after) * static_cast<Sum>(radius - after);
    return sum;
  }

  /// The window around sample -1 of a line of `length` samples: where a running sum starts.
  template <class Lanes>
  VTL_INLINE auto windowBeforeStart(Lanes lanes, int length, int64_t radius) const {
    auto sum = at(lanes, 0) * static_cast<Sum>(radius + 1);
    for (int t = 0; t < length && t < radius; ++t) sum += at(lanes, t);
    if (length < radius) sum += at(lanes, length - 1) * static_cast<Sum>(radius - length);
    return sum;
  }
};

/// How many of `available` samples lie within `radius`.
constexpr int reach(int available, int64_t radius) { return static_cast<int>(std::min<int64_t>(available, radius)); }

/// Calls `emit(index, sums)`, with a vector of sums, for every sample of a row of `width` >= 1 pixels, each made of
/// `channels` samples that do not mix.
template <class Sum, class In, class Emit>
void sumAlongRow(const In* row, int width, int channels, int64_t radius, Emit emit) {
  constexpr simd::Lanes<1> kOne;
  const auto lineAt = [=](int index) { return SampleLine<Sum, In>{row + index, channels * ptrdiff_t{sizeof(In)}}; };

  // A running sum takes one sample at a time, so a short window is faster added up afresh in vectors.
  constexpr int kLongestAfresh = std::is_integral_v<Sum> ? simd::kFull<Sum> : 0;
  if (radius <= kLongestAfresh && 2 * radius < width) {
    const int r = static_cast<int>(radius);
    simd::forEachVector<Sum>(r * channels, (width - r) * channels,
                             [&](int index, auto lanes) { emit(index, lineAt(index).window(lanes, r, r, r)); });
    for (int left = 0; left < r * channels; ++left) {
      const int right = width * channels - 1 - left;
      emit(left, lineAt(left).window(kOne, left / channels, r, r));
      emit(right, lineAt(right).window(kOne, r, left / channels, r));
    }
    return;
  }

  const int ahead = reach(width, radius);
  for (int channel = 0; channel < channels; ++channel) {
    const auto line = lineAt(channel);
    auto sum = line.windowBeforeStart(kOne, width, radius);
    for (int x = 0; x < width; ++x) {
      sum = sum + line.at(kOne, x + std::min(ahead, width - 1 - x)) - line.at(kOne, std::max(x - ahead - 1, 0));
      emit(x * channels + channel, sum);
    }
  }
}

/// The same into `sums`.
template <class Sum, class In>
void sumAlongRow(Sum* sums, const In* row, int width, int channels, int64_t radius) {
  sumAlongRow<Sum>(row, width, channels, radius, [=](int index, auto sum) { simd::store(sums + index, sum); });
}

/// Row `y` of the sums along lines that move `slant` (-1, 0 or 1) columns to the right with each row down. `above`
/// holds those of the row before, or is null to start afresh; without a slant it may be `sums`.
template <class Sum, class In>
void sumDownward(Sum* sums, std::type_identity_t<const Sum*> above, Plane<const In> src, int y, int slant,
                 int64_t radius) {
  const In* row = src.row(y);
  const ptrdiff_t step = src.pitch + slant * ptrdiff_t{sizeof(In)};
  const bool slides = above && radius > 0;
  const int64_t back = slides ? radius + 1 : radius;  // as far as the sample that leaves the window
  const int up = reach(y, back), down = reach(src.height - 1 - y, radius);

  const auto slide = [=](int x, auto lanes, int before, int after) {
    const SampleLine<Sum, In> line = {row + x, step};
    simd::store(sums + x, simd::load(lanes, above + x - slant) + line.at(lanes, after) - line.at(lanes, -before));
  };
  const auto start = [=](int x, auto lanes, int before, int after) {
    simd::store(sums + x, SampleLine<Sum, In>{row + x, step}.window(lanes, before, after, radius));
  };

  // In these columns the window stays clear of the left and right edges.
  const int begin = std::min(slant > 0 ? up : slant < 0 ? down : 0, src.width);
  const int end = std::max(src.width - (slant > 0 ? down : slant < 0 ? up : 0), begin);
  if (slides) {
    simd::forEachVector<Sum>(begin, end, [=](int x, auto lanes) { slide(x, lanes, up, down); });
  } else {
    simd::forEachVector<Sum>(begin, end, [=](int x, auto lanes) { start(x, lanes, up, down); });
  }

  const auto nearEdge = [&](int x) {
    const int columnsBefore = slant > 0 ? x : src.width - 1 - x;
    const int before = std::min(up, columnsBefore), after = std::min(down, src.width - 1 - columnsBefore);
    if (slides && before > 0) return slide(x, simd::Lanes<1>{}, before, after);
    start(x, simd::Lanes<1>{}, before, after);
  };
  for (int x = 0; x < begin; ++x) nearEdge(x);
  for (int x = end; x < src.width; ++x) nearEdge(x);
}

/// All rows of those sums.
template <class Sum, class In>
void sumDownward(Plane<Sum> dst, Plane<const In> src, int slant, int64_t radius) {
  for (int y = 0; y < src.height; ++y) sumDownward(dst.row(y), y > 0 ? dst.row(y - 1) : nullptr, src, y, slant, radius);
}

/// Calls `emit(y)` for each row of a plane with rows, once `sums` holds the sums down its columns.
template <class Sum, class In, class Emit>
void sumDownColumns(Sum* sums, Plane<const In> src, int64_t radius, Emit emit) {
  simd::forEachVector<Sum>(0, src.width, [&](int x, auto lanes) {
    simd::store(sums + x, SampleLine<Sum, In>{src.data + x, src.pitch}.windowBeforeStart(lanes, src.height, radius));
  });
  for (int y = 0; y < src.height; ++y) {
    sumDownward(sums, sums, src, y, 0, radius);
    emit(y);
  }
}

/// A stripe of columns for each worker, so that each walks rows as long as can be. They meet on whole vectors.
inline Bands columnStripes(int width, int workers) { return evenBands(width, workers, simd::kBytes); }

/// The columns of one stripe.
template <class T>
Plane<T> stripeOf(Plane<T> whole, Rows columns) {
  return whole.crop(columns.first, 0, columns.size(), whole.height);
}

}  // namespace vtl
