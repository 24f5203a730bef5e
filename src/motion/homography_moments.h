// The algebraic error between two homographies over the points that their images share, kept as 36 sums.
//
// With U = H (a, b, 1) for the first point and V = G (c, d, 1) for the second, the residuals are U1 V3 - V1 U3 and
// U2 V3 - V2 U3. They and their derivatives are all bilinear in (a, b, 1) and (c, d, 1), so the weighted sum of a
// product of two of them needs only the sums of the products of the monomials.
#pragma once

#include "motion/matrix3.h"

namespace vtl {

constexpr int kHomographyMoments = 36;
constexpr int kHomographyParams = 8;

/// Adds the points (a, b) and (c, d) to the moments.
void addHomographyMoments(double* moments, double a, double b, double c, double d, double weight);

/// The error of a pair around its current homographies. Parameters 0 to 7 are those of H, 8 to 15 those of G.
struct PairTerms {
  static constexpr int kMostParams = 2 * kHomographyParams;
  double energy;                            ///< the sum of w r^T r
  double gradient[kMostParams];             ///< of w J^T r
  double normal[kMostParams][kMostParams];  ///< of w J^T J, the upper triangle
};

/// The terms of the first `paramCount` parameters: 8 if G is fixed, else 16.
PairTerms pairTerms(const double* moments, const Matrix3& h, const Matrix3& g, int paramCount);

}  // namespace vtl
