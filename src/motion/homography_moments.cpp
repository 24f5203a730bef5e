#include "motion/homography_moments.h"

#include <cstdint>
#include <numeric>

namespace vtl {
namespace {

/// Where a moment lies, by the monomial of the first point (rows) and that of the second (columns).
constexpr uint8_t kMomentIndex[6][6] = {
    // 1, c, d, cc, cd, dd
    {0, 3, 4, 8, 10, 9},      // 1
    {1, 11, 12, 21, 23, 22},  // a
    {2, 13, 14, 24, 26, 25},  // b
    {5, 15, 16, 27, 29, 28},  // aa
    {6, 17, 18, 30, 32, 31},  // ab
    {7, 19, 20, 33, 35, 34},  // bb
};

/// The monomial that two of the coordinates (x, y, 1) multiply to.
constexpr uint8_t kMonomial[3][3] = {{3, 4, 1}, {4, 5, 2}, {1, 2, 0}};

/// Element 3 i + j is the factor of (a, b, 1)[i] * (c, d, 1)[j].
using Form = std::array<double, 9>;

double dot(const Form& a, const Form& b) { return std::inner_product(a.begin(), a.end(), b.begin(), 0.0); }

/// The vector whose dot product with another form is the weighted sum of the two forms' product.
Form weighted(const double* moments, const Form& form) {
  Form sums{};
  for (int m = 0; m < 9; ++m) {
    if (form[m] == 0) continue;  // a derivative has three factors at most
    for (int n = 0; n < 9; ++n) {
      sums[n] += form[m] * moments[kMomentIndex[kMonomial[m / 3][n / 3]][kMonomial[m % 3][n % 3]]];
    }
  }
  return sums;
}

/// The residual along `axis`, 0 for x and 1 for y.
Form residual(const Matrix3& h, const Matrix3& g, int axis) {
  Form form;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) form[3 * i + j] = h[3 * axis + i] * g[6 + j] - h[6 + i] * g[3 * axis + j];
  }
  return form;
}

/// The residual is linear in each matrix, so a derivative is the residual with a lone 1 in that matrix's place.
Form derivative(const Matrix3& h, const Matrix3& g, int axis, int param) {
  Matrix3 unit{};
  unit[param % kHomographyParams] = 1;
  return param < kHomographyParams ? residual(unit, g, axis) : residual(h, unit, axis);
}

}  // namespace

void addHomographyMoments(double* moments, double a, double b, double c, double d, double weight) {
  const double first[] = {weight, weight * a, weight * b, weight * a * a, weight * a * b, weight * b * b};
  const double second[] = {1, c, d, c * c, c * d, d * d};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) moments[kMomentIndex[i][j]] += first[i] * second[j];
  }
}

PairTerms pairTerms(const double* moments, const Matrix3& h, const Matrix3& g, int paramCount) {
  PairTerms terms{};
  for (int axis = 0; axis < 2; ++axis) {
    const Form r = residual(h, g, axis);
    terms.energy += dot(weighted(moments, r), r);

    Form jacobian[PairTerms::kMostParams];
    for (int u = 0; u < paramCount; ++u) {
      jacobian[u] = derivative(h, g, axis, u);
      const Form sums = weighted(moments, jacobian[u]);
      terms.gradient[u] += dot(sums, r);
      for (int t = 0; t <= u; ++t) terms.normal[t][u] += dot(sums, jacobian[t]);
    }
  }
  return terms;
}

}  // namespace vtl
