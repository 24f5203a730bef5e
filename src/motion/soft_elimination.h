// Gaussian elimination in software doubles, without exchanging rows.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/soft_number.h"

namespace vtl {

/// Pivots that cannot be divided by: zero, and those strictly between the bounds.
struct PivotBounds {
  vtl_Double low = 0, high = 0;

  bool reject(SoftNumber pivot) const {
    return pivot.isZero() || (SoftNumber{low} < pivot && pivot < SoftNumber{high});
  }
};

template <size_t kSize, size_t kSides>
using Solutions = std::array<std::array<SoftNumber, kSize>, kSides>;

/// Solves for one or more right-hand sides, which follow the matrix as further columns of `system`.
template <size_t kSize, size_t kColumns>
std::optional<Solutions<kSize, kColumns - kSize>> eliminate(const int64_t (&system)[kSize][kColumns],
                                                            PivotBounds bounds) {
  SoftNumber m[kSize][kColumns];
  for (size_t i = 0; i < kSize; ++i) {
    for (size_t j = 0; j < kColumns; ++j) m[i][j] = SoftNumber::of(system[i][j]);
  }

  for (size_t k = 0; k < kSize; ++k) {
    if (bounds.reject(m[k][k])) return std::nullopt;
    for (size_t i = k + 1; i < kSize; ++i) {
      const SoftNumber factor = m[i][k] / m[k][k];
      for (size_t j = k + 1; j < kColumns; ++j) m[i][j] = m[i][j] - m[k][j] * factor;
    }
  }

  Solutions<kSize, kColumns - kSize> solutions;
  for (size_t j = kSize; j < kColumns; ++j) {
    for (size_t k = kSize; k-- > 0;) {
      const SoftNumber x = solutions[j - kSize][k] = m[k][j] / m[k][k];
      for (size_t i = 0; i < k; ++i) m[i][j] = m[i][j] - m[i][k] * x;
    }
  }
  return solutions;
}

}  // namespace vtl
