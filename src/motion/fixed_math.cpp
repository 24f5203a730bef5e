#include "vantil/motion/fixed_math.h"

#include <bit>
#include <cstdlib>
#include <span>

#include "base/fixed_point.h"
#include "base/tabulate.h"
#include "vantil/base/raw_double.h"

namespace vtl {
namespace {

constexpr int32_t kPi = 102944;
constexpr int32_t kHalfPi = kPi / 2;
constexpr int32_t kQuarterPi = kPi / 4;

constexpr int32_t nearestQ15(double value) { return roundTo(value * kOneQ15); }
constexpr int32_t exactAsin(int x) { return nearestQ15(series::asin(std::min(1.0 * x / kOneQ15, 1.0))); }

/// The arcsine grows ever steeper, so it takes finer steps from these arguments on.
constexpr int kAsinFineStart = 32000;
constexpr int kAsinEndStart = 32750;

constexpr auto kSineQ20 = tabulate<int32_t, 805>([](int i) { return roundTo(series::sin(i / 256.0) * (1 << 20)); });
constexpr auto kTangent =
    tabulate<int32_t, 352>([](int i) { return nearestQ15(series::sin(i / 256.0) / series::cos(i / 256.0)); });
constexpr auto kTanh = tabulate<int32_t, 257>([](int i) { return nearestQ15(1 - 2 / (series::exp(i / 32.0) + 1)); });
constexpr auto kAsinCoarse = tabulate<int32_t, 251>([](int i) { return exactAsin(128 * i); });
constexpr auto kAsinFine = tabulate<int32_t, 95>([](int i) { return exactAsin(kAsinFineStart + 8 * i); });
constexpr auto kAsinEnd = tabulate<int32_t, 19>([](int i) { return exactAsin(kAsinEndStart + i); });
constexpr auto kLog = tabulate<int32_t, 1280>([](int i) { return i == 0 ? 0 : nearestQ15(series::log(i / 256.0)); });

/// By the number of significant bits: 1 / sqrt of the least Q15 number that has them.
constexpr auto kInverseRootSeeds = tabulate<int32_t, 33>(
    [](int bits) { return roundTo((1 << 23) / series::sqrt(static_cast<double>(int64_t{1} << std::max(bits, 1)))); });

/// Between the entries of a table whose step is 2^stepBits.
int64_t interpolate(std::span<const int32_t> table, int64_t x, int stepBits) {
  const int64_t step = 1 << stepBits, index = x >> stepBits, fraction = x & (step - 1);
  return (fraction * table[index + 1] + (step - fraction) * table[index]) >> stepBits;
}

/// For the arguments that a table does not cover.
int64_t inDoubles(double (*function)(double), int64_t x) {
  return roundTo<int64_t>(function(static_cast<double>(x) / kOneQ15) * kOneQ15);
}

/// Extends a function of x >= 0 to an odd one.
int64_t odd(int64_t x, auto function) { return x < 0 ? -function(-x) : function(x); }

int32_t sine(int64_t x) {
  constexpr int32_t kPiQ25 = 105414357;
  constexpr int32_t kHalfPiQ25 = 52707179;
  int64_t angle = (x << 10) % (2 * kPiQ25);
  if (angle < 0) angle += 2 * kPiQ25;
  const bool negative = angle > kPiQ25;
  if (negative) angle = 2 * kPiQ25 - angle;
  if (angle > kHalfPiQ25) angle = kPiQ25 - angle;

  const auto remainder = static_cast<int32_t>(angle >> 10 & 127);  // Q15
  const int32_t slope = kSineQ20[(angle + kHalfPiQ25) >> 17];
  const int32_t magnitude = std::min(roundShift(kSineQ20[angle >> 17] + (remainder * slope >> 15), 5), kOneQ15);
  return negative ? -magnitude : magnitude;
}

int32_t tangent(int64_t x) {
  constexpr int kTableEnd = 44918;  // beyond it the curve bends too sharply
  const auto withinQuadrant = [](int64_t a) {
    return a < kTableEnd ? interpolate(kTangent, a, 7) : inDoubles(vtl_RawDouble_tan, a);
  };
  return saturate<int32_t>(odd(x, [&](int64_t a) { return odd((a + kHalfPi) % kPi - kHalfPi, withinQuadrant); }));
}

/// The angle of a point with x >= 0 and y >= 0.
int64_t firstQuadrantAngle(int64_t y, int64_t x) {
  for (; y >= kOneQ15 || x >= kOneQ15; y >>= 1) x >>= 1;
  if (y == 0) return 0;
  if (x == 0) return kHalfPi;

  int64_t angle = kQuarterPi - (((x - y) << 15) / (x + y) * kQuarterPi >> 15);
  for (int step = 0; step < 3; ++step) {  // Newton's method on x tan(angle) = y
    const int64_t cosine = sine(angle + kHalfPi);
    const int64_t error = ((y << 15) - x * tangent(angle)) * cosine >> 15;
    angle += (error * cosine >> 15) / x;
  }
  return angle;
}

// The series of 1 / sqrt(1 - e) in Q15, which corrects a guess s whose error is e = 1 - x s^2.

int64_t secondOrderCorrection(int64_t e) { return (e * ((3 * e + 4 * kOneQ15) >> 3) >> 15) + kOneQ15; }

int64_t fifthOrderCorrection(int64_t e) {
  int64_t sum = ((63 * e + 35 * kOneQ15) >> 7) * e >> 11;
  sum = ((sum + 5 * kOneQ15) >> 4) * e >> 12;
  sum = ((sum + 3 * kOneQ15) >> 3) * e >> 14;
  return (((sum + kOneQ15) >> 1) * e >> 15) + kOneQ15;
}

/// 1 - x s^2, given x s and s.
int64_t rootError(int64_t xs, int64_t s) { return kOneQ15 - (xs * s >> 15); }

// The three ranges of the inverse square root differ in where they drop bits.

int64_t inverseRootOfTiny(int64_t x, int64_t seed) {
  const int64_t guess = secondOrderCorrection(rootError((seed >> 5) * x >> 10, seed)) * (seed >> 10);  // Q20
  return fifthOrderCorrection(rootError((guess >> 10) * x >> 10, guess >> 5)) * (guess >> 15) >> 5;
}

int64_t inverseRootUpToOne(int64_t x, int64_t seed) {
  const int64_t guess = secondOrderCorrection(rootError(seed * x >> 15, seed)) * (seed >> 5) >> 10;
  return fifthOrderCorrection(rootError(guess * x >> 15, guess)) * (guess >> 5) >> 10;
}

/// Its products take all 32 bits: from x = 2096888 to 2^21 - 1, and only there, x s^2 in the first error passes 2^31.
int64_t inverseRootAboveOne(uint32_t x, uint32_t seed) {
  const int dropped = std::bit_width(x) + std::bit_width(seed) - 31;
  const auto errorOf = [&](int64_t s) { return rootError((x >> dropped) * s >> (15 - dropped), s); };
  const int64_t guess = secondOrderCorrection(errorOf(seed)) * seed >> 15;
  return fifthOrderCorrection(errorOf(guess)) * guess >> 15;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

int32_t vtl_mi_lsm_sin(int32_t x) { return sine(x); }

int32_t vtl_mi_lsm_sincos(int32_t* outSine, int32_t* outCosine, int32_t x) {
  *outSine = sine(x);
  return *outCosine = sine(int64_t{x} + kHalfPi);
}

int32_t vtl_mi_lsm_tan(int32_t x) { return tangent(x); }

int32_t vtl_mi_lsm_tanh(int32_t x) {
  return odd(x,
             [](int64_t a) { return a < 4 * kOneQ15 ? interpolate(kTanh, a, 9) : inDoubles(vtl_RawDouble_tanh, a); });
}

int32_t vtl_mi_lsm_asin(int32_t x) {
  return odd(x, [](int64_t a) -> int64_t {
    if (a < kAsinFineStart) return interpolate(kAsinCoarse, a, 7);
    if (a < kAsinEndStart) return interpolate(kAsinFine, a - kAsinFineStart, 3);
    return a <= kOneQ15 ? kAsinEnd[a - kAsinEndStart] : kHalfPi;
  });
}

int32_t vtl_mi_lsm_atan2(int32_t y, int32_t x) {
  return odd(y, [x](int64_t height) {
    const int64_t angle = firstQuadrantAngle(height, std::abs(int64_t{x}));
    return x < 0 ? kPi - angle : angle;
  });
}

int32_t vtl_mi_lsm_log(int32_t x) {
  if (x <= 0) return INT32_MIN;
  const bool tabulated = x >= 256 && (x >> 7) + 1 < std::ssize(kLog);
  return tabulated ? interpolate(kLog, x, 7) : inDoubles(vtl_RawDouble_log, x);
}

int32_t vtl_mi_lsm_sqrt(uint32_t x) { return floorSqrt(x); }

int32_t vtl_mi_lsm_invsqrt(uint32_t x) {
  const int32_t seed = kInverseRootSeeds[std::bit_width(x)];
  if (x <= 256) return inverseRootOfTiny(x, seed);
  return x <= kOneQ15 ? inverseRootUpToOne(x, seed) : inverseRootAboveOne(x, seed);
}
