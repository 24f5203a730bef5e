// The fields of an IEEE-754 double's bit pattern.
#pragma once

#include <cstdint>

namespace vtl {

constexpr int kDoubleFractionBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kSpecialExponent = 2047;  ///< of infinities and NaNs
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kHiddenBit = uint64_t{1} << kDoubleFractionBits;
constexpr uint64_t kDoubleFractionMask = kHiddenBit - 1;

/// The exponent as it is stored, with its bias.
constexpr int exponentField(uint64_t bits) { return static_cast<int>(bits >> kDoubleFractionBits) & kSpecialExponent; }

/// `sign` is 0 or kSignBit. Only the fraction bits of `mantissa` count.
constexpr uint64_t packDouble(uint64_t sign, int64_t biasedExponent, uint64_t mantissa) {
  return sign | static_cast<uint64_t>(biasedExponent) << kDoubleFractionBits | (mantissa & kDoubleFractionMask);
}

}  // namespace vtl
