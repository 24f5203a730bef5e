// From the mean and variance of a window to its coefficients: a = variance / (variance + epsilon), b = (1 - a) * mean.
#include "base/simd.h"
#include "concurrent/bands.h"
#include "guidedfilter/stages.h"

namespace vtl::guided {
namespace {

constexpr float kMapStep = 1.0f / 32;

/// The share of the variance that is kept as detail. Only an epsilon that is not positive needs the limits.
template <class Floats>
VTL_INLINE Floats keptShare(Floats variance, Floats epsilon) {
  return simd::clamp(variance / (variance + epsilon), 0.0f, 1.0f);  // NaN gives 0
}

/// (1 - share) * mean to the nearest, halves upward, with no rounding on the way. A rough value gives the result or
/// one more, and the sign of a fused step, which is exact, tells which.
template <class Floats>
VTL_INLINE auto intercept(Floats share, Floats mean) {
  const auto candidate = simd::convert<int32_t>(mean - share * mean + 1.0f);
  const Floats excess = simd::fma(-share, mean, mean + (0.5f - simd::convert<float>(candidate)));
  return candidate + (excess < 0.0f);  // true is -1
}

/// Fits a row in which `epsilonAt(x, lanes)` gives the epsilon.
template <class Sum, class EpsilonAt>
void fitRow(uint8_t* aRow, uint8_t* bRow, const Sum* sums, const uint32_t* squares, int width, float perPixel,
            EpsilonAt epsilonAt) {
  const auto fitFloats = [=](int x, auto lanes) {
    const auto mean = simd::convert<float>(simd::loadAs<int32_t>(lanes, sums + x)) * perPixel;
    const auto meanSquare = simd::convert<float>(simd::loadAs<int32_t>(lanes, squares + x)) * perPixel;
    // On a flat window, rounding can leave the difference below zero.
    const auto variance = simd::max(simd::fma(-mean, mean, meanSquare), decltype(mean){});
    const auto share = keptShare(variance, epsilonAt(x, lanes));
    const auto a = roundShift(simd::convert<int32_t>(share * float{2 * kOneQ7}), 1);
    return std::pair(simd::narrowSaturated<int16_t>(a), simd::narrowSaturated<int16_t>(intercept(share, mean)));
  };
  simd::forEachVector<int16_t>(0, width, [=]<int N>(int x, simd::Lanes<N>) {
    constexpr simd::Lanes<(N + 1) / 2> kHalf;
    const auto [a, b] = fitFloats(x, kHalf);
    if constexpr (N == 1) {
      simd::storeSaturated(aRow + x, a);
      simd::storeSaturated(bRow + x, b);
    } else {
      const auto [nextA, nextB] = fitFloats(x + kHalf, kHalf);
      simd::storeSaturated(aRow + x, simd::concat(a, nextA));
      simd::storeSaturated(bRow + x, simd::concat(b, nextB));
    }
  });
}

}  // namespace

template <class Sum>
void Fit::row(const Coefficients& out, int y, const Sum* sums, const uint32_t* squares) const {
  const auto perPixel = static_cast<float>(1.0 / pixels);
  const auto fitWith = [&](auto epsilonAt) {
    fitRow(out.a.row(y), out.b.row(y), sums, squares, out.a.width, perPixel, epsilonAt);
  };
  if (!map) return fitWith([fixed = epsilon](int, auto lanes) { return simd::splat<float>(lanes, fixed); });

  fitWith([step = epsilon * kMapStep, steps = plane<const uint8_t>(*map).row(y)](int x, auto lanes) {
    return simd::fma(simd::convert<float>(simd::loadAs<int32_t>(lanes, steps + x)), simd::splat<float>(lanes, step),
                     simd::splat<float>(lanes, kLeastEpsilon));
  });
}

template void Fit::row(const Coefficients&, int, const uint16_t*, const uint32_t*) const;
template void Fit::row(const Coefficients&, int, const uint32_t*, const uint32_t*) const;

vtl_Status fitBlocks(vtl_Pel* pel, const Coefficients& out, Plane<const uint16_t> sums, Plane<const uint32_t> squares,
                     int shrink, float epsilon) {
  // The variance and epsilon are both scaled by the square of the block's pixel count.
  const int countBits = 2 * shrink;
  const float scaledEpsilon = static_cast<float>(1 << 2 * countBits) * epsilon;
  return forEachItem(pel, sums.height, [&](int y) {
    simd::forEachVector<uint32_t>(0, sums.width, [&](int x, auto lanes) {
      const auto sum = simd::loadAs<uint32_t>(lanes, sums.row(y) + x);
      const auto variance = simd::convert<float>((simd::load(lanes, squares.row(y) + x) << countBits) - sum * sum);
      const auto share = keptShare(variance, simd::splat<float>(lanes, scaledEpsilon));
      const auto a = simd::convert<uint32_t>(share * float{kOneQ7});
      simd::store(out.a.row(y) + x, a);
      simd::store(out.b.row(y) + x, roundShift((kOneQ7 - a) * roundShift(sum, countBits), 7));
    });
  });
}

}  // namespace vtl::guided
