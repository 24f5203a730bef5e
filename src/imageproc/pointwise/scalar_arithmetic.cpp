/*
 * Combines each sample of an image with one number: subtraction both ways, addition,
 * multiplication, larger, smaller and bit shift. Each entry packs the number into a Scalar and
 * hands mapSamples a constant table that picks the kernel by formats. FLOAT kernels read the real
 * form and the others the integer form. UINT8 arithmetic saturates, while arithmetic into INT32
 * wraps in unsigned lanes.
 */
#include "vantil/imageproc/scalar_arithmetic.h"

#include <cmath>

#include "imageproc/pointwise/sample_map.h"

namespace vtl {
namespace {

using namespace families;

/// `slack` lets a float that falls just short of a whole number reach it.
Scalar scalarOf(float s, double slack = 1e-5) { return {truncateTo(s + std::copysign(slack, s)), s}; }

// The cast comes before the spread, so a value too wide for the lane is cut to its low bits: 300
// in uint8_t lanes becomes 44. Callers that must not wrap saturate first.
template <class V>
VTL_INLINE V splatLike(V, int64_t value) {
  return static_cast<simd::LaneOf<V>>(value) + V{};
}

/// A rule for two vectors, with the scalar in every lane of the second.
template <const auto& kRule>
constexpr auto kWithScalar = []<class V>(V a, Scalar s) {
  if constexpr (std::is_same_v<simd::LaneOf<V>, float>) {
    // Subtracting zero keeps the sign of a scalar of -0.0, which adding 0.0 would lose.
    return kRule(a, s.real - V{});
  } else {
    return kRule(a, splatLike(a, s.integer));
  }
};

constexpr auto kReverseDifference = []<class V>(V a, V b) { return b - a; };

// The limited rules cut the scalar to where the result has saturated anyway, so that narrow lanes cannot overflow.

template <int64_t kSign>
constexpr auto kLimitedSum = []<class V>(V a, Scalar s) {
  // In unsigned lanes at least one of the two parts is 0. Adding -10 gives the parts 0 and 10, so
  // the sum does nothing and the difference takes 10 off, stopping at 0. The int64_t sign keeps
  // the negation of INT32_MIN from overflowing.
  const auto part = [&](int64_t sign) { return splatLike(a, saturate<simd::LaneOf<V>>(sign * s.integer)); };
  return simd::subSaturated(simd::addSaturated(a, part(kSign)), part(-kSign));
};

// The limit is 510, not 255, because 300 - 100 must still give 200. Differences then lie within
// -255 to 510, which int16_t lanes hold.
constexpr auto kLimitedReverseDifference = [](auto a, Scalar s) {
  return simd::narrowSaturated<uint8_t>(splatLike(a, std::clamp(s.integer, 0, 2 * UINT8_MAX)) - a);
};

// Lanes need twice the width of T: the largest UINT8 product, 255 * 255 = 65025, just fits
// uint16_t. A negative factor becomes 0.
template <class T>
constexpr auto kLimitedProduct =
    [](auto a, Scalar s) { return simd::narrowSaturated<T>(a * splatLike(a, saturate<T>(s.integer))); };

// A positive count shifts right and a negative one left, by its size modulo 32, so 33 acts as 1.
// The shift itself is reduced to the lane width to stay defined, and the mask then clears what
// should have been shifted out: 20 in 16-bit lanes shifts by 4 but yields 0.
constexpr auto kShifted = []<class V>(V a, Scalar s) {
  constexpr int kLaneBits = 8 * sizeof(simd::LaneOf<V>);
  const int bits = static_cast<int>(std::abs(int64_t{s.integer}) % 32);
  const int right = s.integer < 0 ? 0 : bits % kLaneBits, left = s.integer < 0 ? bits % kLaneBits : 0;
  return ((a >> right) << left) & splatLike(a, bits < kLaneBits ? -1 : 0);
};

using Kernel = void (*)(SampleRow);

/// The routes of an operation whose results wrap in INT32. `Lane` is signed only for comparisons.
template <const auto& kRule, class Lane>
constexpr std::array<SampleRoute, 5> routesOf(Kernel forUint8, Kernel forUint16) {
  // A null forUint16 comes with an empty format set, so that the route is not chosen and the null
  // kernel not called.
  return {{
      {kUint8, kUint8, forUint8},
      {forUint16 ? kUint16 : FormatSet(), kUint16, forUint16},
      {kInt32, kUint8, sampleRow<Lane, uint8_t, Lane, kWithScalar<kRule>>},
      {kInt32, kInt32, within<Lane, kWithScalar<kRule>>},
      {kFloat, kFloat, within<float, kWithScalar<kRule>>},
  }};
}

// Narrow samples are compared in int32_t lanes so that the scalar keeps its value: the larger of 7
// and -1 is 7, whereas in uint8_t lanes -1 would be 255 and win.
template <const auto& kRule>
constexpr auto kComparingRoutes = routesOf<kRule, int32_t>(sampleRow<uint8_t, uint8_t, int32_t, kWithScalar<kRule>>,
                                                           sampleRow<uint16_t, uint16_t, int32_t, kWithScalar<kRule>>);

constexpr auto kSubRoutes =
    routesOf<kDifference, uint32_t>(within<uint8_t, kLimitedSum<-1>>, within<uint16_t, kLimitedSum<-1>>);
constexpr auto kReverseSubRoutes =
    routesOf<kReverseDifference, uint32_t>(sampleRow<uint8_t, uint8_t, int16_t, kLimitedReverseDifference>, nullptr);
// UINT16 sums wrap, unlike UINT8 ones: 65530 + 10 gives 4.
constexpr auto kAddRoutes =
    routesOf<kSum, uint32_t>(within<uint8_t, kLimitedSum<1>>, within<uint16_t, kWithScalar<kSum>>);
constexpr auto kMulRoutes =
    routesOf<kProduct, uint32_t>(sampleRow<uint8_t, uint8_t, uint16_t, kLimitedProduct<uint8_t>>,
                                 sampleRow<uint16_t, uint16_t, uint32_t, kLimitedProduct<uint16_t>>);

// The lanes are at least as wide as both sample types, so widening keeps the high bits: 200
// shifted left by 4 from UINT8 into UINT16 is 3200.
constexpr SampleRoute kShiftRoutes[] = {
    {kUint8, kUint8, sampleRow<uint8_t, uint8_t, uint16_t, kShifted>},
    {kUint8, kUint16, sampleRow<uint8_t, uint16_t, uint16_t, kShifted>, kBanded},
    {kUint8, kInt32, sampleRow<uint8_t, int32_t, int32_t, kShifted>},
    {kUint16, kUint8 | kSemiplanar420, sampleRow<uint16_t, uint8_t, uint16_t, kShifted>, kBanded},
    {kUint16, kUint16, within<uint16_t, kShifted>, kBanded},
    {kUint16, kInt32, sampleRow<uint16_t, int32_t, int32_t, kShifted>},
    {kInt32, kUint8 | kSemiplanar420, sampleRow<int32_t, uint8_t, int32_t, kShifted>},
    {kInt32, kInt32, within<int32_t, kShifted>},
};

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_n_sub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kSubRoutes, dst, src, nullptr, scalarOf(s));
}

vtl_Status vtl_ImageProc_n_subr(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kReverseSubRoutes, dst, src, nullptr, scalarOf(s));
}

vtl_Status vtl_ImageProc_n_add(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kAddRoutes, dst, src, nullptr, scalarOf(s));
}

// The slack is smaller than for the other operations, so a factor of 1.999995 truncates to 1 for
// integer samples; 1e-5 would lift it to 2.
vtl_Status vtl_ImageProc_n_mul(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kMulRoutes, dst, src, nullptr, scalarOf(s, 1e-9));
}

vtl_Status vtl_ImageProc_n_max(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kComparingRoutes<kLarger>, dst, src, nullptr, scalarOf(s));
}

vtl_Status vtl_ImageProc_n_min(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, float s) {
  return mapSamples(self, kComparingRoutes<kSmaller>, dst, src, nullptr, scalarOf(s));
}

vtl_Status vtl_ImageProc_n_shift(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t count) {
  return mapSamples(self, kShiftRoutes, dst, src, nullptr, {count});
}
