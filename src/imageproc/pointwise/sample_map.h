// Operations in which each sample of plane 0 depends only on the samples at its own position. Each is a table with
// one row for each pair of formats:
//
//   constexpr SampleRoute kRoutes[] = {{kInt32, kUint8, sampleRow<int32_t, uint8_t, int32_t, kSum>, kOnCaller}, ...};
//   return mapSamples(self, kRoutes, dst, a, b);
#pragma once

#include <span>

#include "base/simd.h"
#include "concurrent/bands.h"
#include "image/format_set.h"
#include "imageproc/operands.h"
#include "vantil/imageproc/context.h"

namespace vtl {

/// An image's part of a band that starts on a whole chroma row.
inline vtl_Image bandOf(const vtl_Image& image, int width, Rows rows) {
  return windowOf(image, 0, rows.first, width, rows.size());
}

/// An operation's number, in the form for integer samples and in that for floats.
struct Scalar {
  int32_t integer = 0;
  float real = 0;
};

struct SampleRow {
  void* out;
  const void *a, *b;
  int width;
  Scalar scalar;
};

enum Threading { kOnCaller, kBanded };

struct SampleRoute {
  FormatSet dst, src;
  void (*kernel)(SampleRow);
  Threading threading = kOnCaller;
};

/// Runs the route for the formats of `dst` and `a`. BAD_ARGUMENT if there is none, or if a source is too small.
vtl_Status mapSamples(vtl_ImageProc* self, std::span<const SampleRoute> routes, vtl_Image* dst, const vtl_Image* a,
                      const vtl_Image* b, Scalar scalar = {});

/// out = kRule(a, b), kRule(a, scalar) or kRule(a), on vectors of `Lane`. Results are stored as a static_cast would.
template <class Out, class In, class Lane, const auto& kRule>
void sampleRow(SampleRow row) {
  simd::forEachVector<Lane>(0, row.width, [row](int x, auto lanes) {
    const auto load = [&](const void* from) { return simd::loadAs<Lane>(lanes, static_cast<const In*>(from) + x); };
    const auto a = load(row.a);
    Out* out = static_cast<Out*>(row.out) + x;
    if constexpr (std::is_invocable_v<decltype(kRule), decltype(a)>) {
      simd::store(out, kRule(a));
    } else if constexpr (std::is_invocable_v<decltype(kRule), decltype(a), Scalar>) {
      simd::store(out, kRule(a, row.scalar));
    } else {
      simd::store(out, kRule(a, load(row.b)));
    }
  });
}

/// The same where all three types are one.
template <class T, const auto& kRule>
constexpr auto within = sampleRow<T, T, T, kRule>;

/// Lanes of T made by `rule(i)`, for what no vector instruction does.
template <class T, class V, class Rule>
VTL_INLINE auto laneByLane(V, Rule rule) {
  simd::Vec<T, simd::kLanesOf<V>> result = {};
  for (int i = 0; i < simd::kLanesOf<V>; ++i) result[i] = rule(i);
  return result;
}

// ---- Rules that several operations share. What may wrap needs unsigned lanes.

inline constexpr auto kSame = [](auto a) { return a; };
inline constexpr auto kSum = []<class V>(V a, V b) { return a + b; };
inline constexpr auto kDifference = []<class V>(V a, V b) { return a - b; };
inline constexpr auto kProduct = []<class V>(V a, V b) { return a * b; };
inline constexpr auto kLarger = []<class V>(V a, V b) { return a >= b ? a : b; };
inline constexpr auto kSmaller = []<class V>(V a, V b) { return a <= b ? a : b; };

}  // namespace vtl
