/*
 * Solves symmetric linear systems in place, by a triangular factorisation and two substitutions
 * or, for three unknowns, by the adjugate. A factorisation puts its factor where the lower
 * triangle and the diagonal were, and the substitutions then turn the right side into the
 * solution. Every successful path ends in the check that the solution is finite.
 */
#include "motion/normal_equations.h"

#include "motion/matrix3.h"
#include "vantil/base/raw_double.h"

namespace vtl {

/// Leaves D on the diagonal and L below it.
bool NormalEquations::factorise(PivotRule rule) {
  for (int t = 0; t < size_; ++t) {
    // Row t of N less what the earlier pivots explain. For N = (4 2; 2 3), D is 4 and then 3 - 4 *
    // 0.5 * 0.5 = 2, with 0.5 as the entry of L.
    const auto reduced = [&](int u) {
      double value = at(t, u);
      for (int k = 0; k < t; ++k) value -= at(k, k) * at(t, k) * at(u, k);
      return value;
    };
    const double pivot = at(t, t) = reduced(t);
    // NaN compares false with any limit, so it needs the test for finiteness.
    if (!std::isfinite(pivot) || (rule.mayBeNegative ? std::fabs(pivot) : pivot) < rule.least) return false;
    for (int u = t + 1; u < size_; ++u) at(u, t) = reduced(u) / pivot;
  }
  return true;
}

/// Leaves L on and below the diagonal. Each entry of N above the diagonal is read before L takes the place across.
bool NormalEquations::factoriseWithRoots(double leastPivot) {
  for (int i = 0; i < size_; ++i) {
    for (int k = 0; k < i; ++k) {
      double value = at(k, i);
      for (int m = 0; m < k; ++m) value -= at(i, m) * at(k, m);
      at(i, k) = value / at(k, k);
    }
    double pivot = at(i, i);
    for (int k = 0; k < i; ++k) pivot -= at(i, k) * at(i, k);
    // Written as a negation so that NaN fails too.
    if (!(pivot >= leastPivot)) return false;
    at(i, i) = vtl_RawDouble_sqrt(pivot);
  }
  return true;
}

vtl_MILsmFailureCode NormalEquations::substituteWithRoots() {
  constexpr double kLeastDiagonal = 1e-16;
  const std::span<double> x = rightSide();
  for (int i = 0; i < size_; ++i) {
    // This compares the root, not the pivot, so a pivot under 1e-32 that the rule let through
    // stops here.
    if (std::fabs(at(i, i)) < kLeastDiagonal) return VTL_MILSM_SOLUTION_FAILED;
    for (int k = 0; k < i; ++k) x[i] -= at(i, k) * x[k];
    x[i] /= at(i, i);
  }
  for (int i = size_ - 1; i >= 0; --i) {
    for (int k = i + 1; k < size_; ++k) x[i] -= at(k, i) * x[k];
    x[i] /= at(i, i);
  }
  return checkSolution();
}

vtl_MILsmFailureCode NormalEquations::solve(PivotRule rule) {
  if (rule.squareRoots) {
    if (!factoriseWithRoots(rule.least)) return VTL_MILSM_FACTORISATION_FAILED;
    return substituteWithRoots();
  }
  if (!factorise(rule)) return VTL_MILSM_FACTORISATION_FAILED;
  const std::span<double> x = rightSide();
  for (int t = 0; t < size_; ++t) {
    for (int k = 0; k < t; ++k) x[t] -= at(t, k) * x[k];
  }
  for (int t = size_ - 1; t >= 0; --t) {
    // Dividing by D first lets one backward pass serve for both D and the transpose of L.
    x[t] /= at(t, t);
    for (int k = t + 1; k < size_; ++k) x[t] -= at(k, t) * x[k];
  }
  return checkSolution();
}

vtl_MILsmFailureCode NormalEquations::solve3x3() {
  constexpr double kLeastDeterminant = 1e-8;
  // Unlike the factorisations, this leaves N as it was.
  const double xx = at(0, 0), xy = at(0, 1), xz = at(0, 2), yy = at(1, 1), yz = at(1, 2), zz = at(2, 2);
  const double determinant = 2 * xy * yz * xz + xx * yy * zz - xx * yz * yz - yy * xz * xz - zz * xy * xy;
  if (std::fabs(determinant) < kLeastDeterminant) return VTL_MILSM_SOLUTION_FAILED;

  const std::span<double> x = rightSide();
  const Vector3 product = multiply(adjugate({xx, xy, xz, xy, yy, yz, xz, yz, zz}), Vector3{x[0], x[1], x[2]});
  for (int t = 0; t < 3; ++t) x[t] = product[t] / determinant;
  return checkSolution();
}

vtl_MILsmFailureCode NormalEquations::checkSolution() {
  for (double value : rightSide()) {
    if (!std::isfinite(value)) return VTL_MILSM_FACTORISATION_FAILED;
  }
  return VTL_MILSM_SOLVED;
}

}  // namespace vtl
