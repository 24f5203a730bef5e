#include "vantil/base/soft_double.h"

#include <algorithm>
#include <bit>
#include <numbers>
#include <optional>

#include "base/fixed_point.h"
#include "base/soft_number.h"

namespace vtl {
namespace {

constexpr vtl_Double kInfinity = packDouble(0, kSpecialExponent, 0);
constexpr vtl_Double kNan = packDouble(0, kSpecialExponent, 1);

constexpr SoftNumber constant(double value) { return {std::bit_cast<vtl_Double>(value)}; }
constexpr SoftNumber kZero = constant(0), kOne = constant(1), kTwo = constant(2), kE = constant(std::numbers::e);
constexpr SoftNumber kPi = constant(std::numbers::pi), kHalfPi = constant(std::numbers::pi / 2);
constexpr SoftNumber kTwoPi = constant(std::numbers::pi * 2);

uint64_t signOf(vtl_Double x) { return x & kSignBit; }

/// These bits are ordered as the magnitudes are.
uint64_t magnitudeOf(vtl_Double x) { return x & ~kSignBit; }

/// There are no subnormals: the hidden bit is there whatever the exponent.
uint64_t mantissaOf(vtl_Double x) { return (x & kDoubleFractionMask) | kHiddenBit; }

/// From 2^31 to 2^32, both included.
uint64_t shortMantissaOf(vtl_Double x) { return roundShift(mantissaOf(x), 21); }

/// value * 2^power, losing the bits that leave at either end.
uint64_t shifted(uint64_t value, int power) {
  if (power <= -64 || power >= 64) return 0;
  return power >= 0 ? value << power : value >> -power;
}

/// Packs a result, or what stands for it if the exponent is out of range.
vtl_Double checkedResult(uint64_t sign, int64_t exponent, uint64_t mantissa, int leastExponent) {
  if (exponent >= kSpecialExponent) return sign | kNan;
  return exponent < leastExponent ? 0 : packDouble(sign, exponent, mantissa);
}

/// magnitude * 2^(exponent - bias), truncated to 53 bits.
vtl_Double normalised(uint64_t sign, int exponent, uint64_t magnitude) {
  if (magnitude == 0) return 0;
  const int topBit = std::bit_width(magnitude) - 1;
  return checkedResult(sign, exponent + topBit, shifted(magnitude, kDoubleFractionBits - topBit), 0);
}

vtl_Double fromFixedPoint(int64_t value, int fractionBits) {
  return normalised(value < 0 ? kSignBit : 0, kExponentBias - fractionBits,
                    value < 0 ? wrappingSub<int64_t>(0, value) : value);
}

int64_t toFixedPoint(vtl_Double x, int fractionBits) {
  const uint64_t magnitude =
      shifted(mantissaOf(x), exponentField(x) - kExponentBias - kDoubleFractionBits + fractionBits);
  return static_cast<int64_t>(signOf(x) ? -magnitude : magnitude);
}

/// The result of any operation on an infinity or a NaN.
std::optional<vtl_Double> nonFiniteResult(vtl_Double a, vtl_Double b, uint64_t sign) {
  if (magnitudeOf(a) == kInfinity || magnitudeOf(b) == kInfinity) return sign | kInfinity;
  if (magnitudeOf(a) > kInfinity || magnitudeOf(b) > kInfinity) return sign | kNan;
  return std::nullopt;
}

vtl_Double addMagnitudes(vtl_Double big, vtl_Double small) {
  const int exponent = exponentField(big);
  const uint64_t sum = mantissaOf(big) + shifted(mantissaOf(small), exponentField(small) - exponent);
  if (sum < 2 * kHiddenBit) return packDouble(signOf(big), exponent, sum);
  return checkedResult(signOf(big), exponent + 1, roundShift(sum, 1), 0);
}

vtl_Double subtractMagnitudes(vtl_Double big, vtl_Double small) {
  constexpr int kGuardBits = 11;
  const int exponent = exponentField(big);
  const uint64_t aligned = shifted(mantissaOf(small), kGuardBits + exponentField(small) - exponent);
  return normalised(signOf(big), exponent - kDoubleFractionBits - kGuardBits,
                    (mantissaOf(big) << kGuardBits) - aligned);
}

/// The same angle, from 0 to 2 pi.
SoftNumber withinOneTurn(SoftNumber x) {
  if (magnitudeOf(x.bits) > kPi.timesTwoTo(40).bits) return kZero;
  for (int power : {30, 20, 10}) {
    const SoftNumber step = kPi.timesTwoTo(power);
    while (x < -step) x = x + step;
    while (x > step) x = x - step;
  }
  while (x < kZero) x = x + kTwoPi;
  while (x > kTwoPi) x = x - kTwoPi;
  return x;
}

/// Up to the twelfth power, for the first quadrant.
SoftNumber cosineSeries(SoftNumber x) {
  const SoftNumber square = x * x;
  SoftNumber sum = kOne, power = kOne, factorial = kOne;
  for (int k = 1; k <= 6; ++k) {
    power = power * square;
    factorial = factorial * SoftNumber::of((2 * k - 1) * 2 * k);
    sum = k % 2 ? sum - power / factorial : sum + power / factorial;
  }
  return sum;
}

SoftNumber cosine(SoftNumber x) {
  x = withinOneTurn(x);
  if (x > kHalfPi + kPi) return cosineSeries(kTwoPi - x);
  if (x > kPi) return -cosineSeries(x - kPi);
  return x > kHalfPi ? -cosineSeries(kPi - x) : cosineSeries(x);
}

SoftNumber exponential(SoftNumber x) {
  if (x > constant(710)) return {kNan};
  if (x < constant(-708)) return kZero;
  SoftNumber wholePowers = kOne;
  for (; x > kOne; x = x - kOne) wholePowers = wholePowers * kE;
  for (; x < kZero; x = x + kOne) wholePowers = wholePowers / kE;

  SoftNumber sum = kOne, power = kOne, factorial = kOne;
  for (int k = 1; k <= 7; ++k) {
    power = power * x;
    factorial = factorial * SoftNumber::of(k);
    sum = sum + power / factorial;
  }
  return wholePowers * sum;
}

SoftNumber logarithm(SoftNumber x) {
  if (x.bits == 0 || x.bits >= kInfinity) return {kNan};  // negative numbers too
  SoftNumber y = kOne, reduced = x;
  for (; reduced > kE; reduced = reduced / kE) y = y + kOne;
  for (; reduced < kOne; reduced = reduced * kE) y = y - kOne;
  for (int newtonStep = 0; newtonStep < 8; ++newtonStep) y = (y - kOne) + x / exponential(y);
  return y;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Double vtl_Int32ToDouble(int32_t value) { return fromFixedPoint(value, 0); }
vtl_Double vtl_Uint32ToDouble(uint32_t value) { return fromFixedPoint(value, 0); }
vtl_Double vtl_Int64ToDouble(int64_t value) { return fromFixedPoint(value, 0); }
vtl_Double vtl_Uint64ToDouble(uint64_t value) { return normalised(0, kExponentBias, value); }
vtl_Double vtl_F32ToDouble(vtl_F32 value) { return fromFixedPoint(value, 15); }

int32_t vtl_DoubleToInt32(vtl_Double x) { return static_cast<int32_t>(toFixedPoint(x, 0)); }
uint32_t vtl_DoubleToUint32(vtl_Double x) { return static_cast<uint32_t>(vtl_DoubleToUint64(x)); }
int64_t vtl_DoubleToInt64(vtl_Double x) { return toFixedPoint(x, 0); }
uint64_t vtl_DoubleToUint64(vtl_Double x) { return static_cast<uint64_t>(toFixedPoint(magnitudeOf(x), 0)); }
vtl_F32 vtl_DoubleToF32(vtl_Double x) { return static_cast<vtl_F32>(toFixedPoint(x, 15)); }

vtl_Double vtl_Double_add(vtl_Double a, vtl_Double b) {
  if (const auto result = nonFiniteResult(a, b, signOf(a))) return *result;
  if (magnitudeOf(a) == 0) return b;
  if (magnitudeOf(b) == 0) return a;
  if (magnitudeOf(a) < magnitudeOf(b)) std::swap(a, b);
  return signOf(a) == signOf(b) ? addMagnitudes(a, b) : subtractMagnitudes(a, b);
}

vtl_Double vtl_Double_sub(vtl_Double a, vtl_Double b) { return vtl_Double_add(a, b ^ kSignBit); }

vtl_Double vtl_Double_mul(vtl_Double a, vtl_Double b) {
  const uint64_t sign = signOf(a ^ b);
  if (const auto result = nonFiniteResult(a, b, sign)) return *result;
  if (magnitudeOf(a) == 0 || magnitudeOf(b) == 0) return 0;

  const int exponent = exponentField(a) + exponentField(b) - kExponentBias;
  const uint64_t product = shortMantissaOf(a) * shortMantissaOf(b);
  if (product == 0) return checkedResult(sign, exponent + 2, 0, 1);  // it was 2^64
  const int excess = static_cast<int>(product >> 63);
  const uint64_t mantissa = roundShift(product, 10 + excess);
  const bool roundingCarried = mantissa == 2 * kHiddenBit;
  return checkedResult(sign, exponent + excess + roundingCarried, mantissa, 1);
}

vtl_Double vtl_Double_div(vtl_Double a, vtl_Double b) {
  const uint64_t sign = signOf(a ^ b);
  if (const auto result = nonFiniteResult(a, b, sign)) return *result;
  if (magnitudeOf(b) == 0) return sign | kInfinity;
  if (magnitudeOf(a) == 0) return 0;

  const uint64_t quotientQ32 = (mantissaOf(a) << 11) / shortMantissaOf(b);
  return normalised(sign, exponentField(a) - exponentField(b) + kExponentBias - 32, quotientQ32);
}

vtl_Double vtl_Double_mul2(vtl_Double x, int32_t power) {
  return checkedResult(signOf(x), int64_t{exponentField(x)} + power, x, 1);
}

int32_t vtl_Double_isLessThan(vtl_Double a, vtl_Double b) { return signOf(a | b) ? a > b : a < b; }

vtl_Double vtl_Double_sqrt(vtl_Double x) {
  if (signOf(x)) return kSignBit | kInfinity;
  if (x == 0) return 0;
  SoftNumber root = {packDouble(0, ((exponentField(x) - kExponentBias) >> 1) + kExponentBias, x)};
  for (int newtonStep = 0; newtonStep < 16; ++newtonStep) {
    const SoftNumber next = root.timesTwoTo(-1) + SoftNumber{x} / (kTwo * root);
    if (next.bits == root.bits) break;
    root = next;
  }
  return root.bits;
}

vtl_Double vtl_Double_cos(vtl_Double x) { return cosine({x}).bits; }
vtl_Double vtl_Double_sin(vtl_Double x) { return cosine(SoftNumber{x} - kHalfPi).bits; }
vtl_Double vtl_Double_exp(vtl_Double x) { return exponential({x}).bits; }
vtl_Double vtl_Double_log(vtl_Double x) { return logarithm({x}).bits; }

vtl_Double vtl_Double_pow(vtl_Double x, vtl_Double y) {
  return x == 0 ? 0 : exponential(SoftNumber{y} * logarithm({x})).bits;
}
