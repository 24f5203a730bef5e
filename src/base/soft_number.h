// The software double with operators. Each one rounds, so the order in a formula is part of its result.
#pragma once

#include "base/double_bits.h"
#include "vantil/base/soft_double.h"

namespace vtl {

struct SoftNumber {
  vtl_Double bits;

  static SoftNumber of(int64_t value) { return {vtl_Int64ToDouble(value)}; }
  static SoftNumber ofQ15(vtl_F32 value) { return {vtl_F32ToDouble(value)}; }

  /// Of either sign.
  bool isZero() const { return (bits & ~kSignBit) == 0; }
  SoftNumber timesTwoTo(int power) const { return {vtl_Double_mul2(bits, power)}; }

  SoftNumber operator-() const { return {bits ^ kSignBit}; }
  SoftNumber operator+(SoftNumber other) const { return {vtl_Double_add(bits, other.bits)}; }
  SoftNumber operator-(SoftNumber other) const { return {vtl_Double_sub(bits, other.bits)}; }
  SoftNumber operator*(SoftNumber other) const { return {vtl_Double_mul(bits, other.bits)}; }
  SoftNumber operator/(SoftNumber other) const { return {vtl_Double_div(bits, other.bits)}; }
  bool operator<(SoftNumber other) const { return vtl_Double_isLessThan(bits, other.bits); }
  bool operator>(SoftNumber other) const { return other < *this; }
};

}  // namespace vtl
