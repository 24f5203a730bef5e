// Vectors of three elements and 3x3 matrices, row by row.
#pragma once

#include <algorithm>
#include <array>

#include "base/fixed_point.h"
#include "vantil/base/raw_double.h"

namespace vtl {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<double, 9>;

constexpr Matrix3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

/// A determinant or a denominator below this counts as zero.
constexpr double kVanishing = 1e-16;

template <class T>
Matrix3 loadMatrix(const T* elements) {
  Matrix3 m;
  std::copy_n(elements, m.size(), m.begin());
  return m;
}

inline void storeMatrix(double* elements, const Matrix3& m) { std::copy(m.begin(), m.end(), elements); }

inline void storeRounded(int32_t* elements, const Matrix3& m) {
  for (double element : m) *elements++ = roundTo(element);
}

inline Matrix3 scaled(Matrix3 m, double factor) {
  for (double& element : m) element *= factor;
  return m;
}

inline Matrix3 divided(Matrix3 m, double divisor) {
  for (double& element : m) element /= divisor;
  return m;
}

inline Vector3 multiply(const Matrix3& m, const Vector3& v) {
  Vector3 product;
  for (int r = 0; r < 3; ++r) product[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
  return product;
}

inline Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 product;
  for (int r = 0; r < 9; r += 3) {
    for (int c = 0; c < 3; ++c) product[r + c] = a[r] * b[c] + a[r + 1] * b[3 + c] + a[r + 2] * b[6 + c];
  }
  return product;
}

/// The inverse times the determinant.
inline Matrix3 adjugate(const Matrix3& h) {
  return {h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
          h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
          h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
}

inline double length(const Vector3& v) { return vtl_RawDouble_sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

/// A rotation about one axis, with its derivative by the angle.
struct Turn {
  Matrix3 matrix;
  Matrix3 derivative;
};

/// About the vertical axis.
inline Turn turnAboutY(double angle) {
  const double c = vtl_RawDouble_cos(angle), s = vtl_RawDouble_sin(angle);
  return {{c, 0, s, 0, 1, 0, -s, 0, c}, {-s, 0, c, 0, 0, 0, -c, 0, -s}};
}

/// About the horizontal axis.
inline Turn turnAboutX(double angle) {
  const double c = vtl_RawDouble_cos(angle), s = vtl_RawDouble_sin(angle);
  return {{1, 0, 0, 0, c, -s, 0, s, c}, {0, 0, 0, 0, -s, -c, 0, c, -s}};
}

/// About the optical axis.
inline Turn turnAboutZ(double angle) {
  const double c = vtl_RawDouble_cos(angle), s = vtl_RawDouble_sin(angle);
  return {{c, -s, 0, s, c, 0, 0, 0, 1}, {-s, -c, 0, c, -s, 0, 0, 0, 0}};
}

/// Rz(c) Rx(b) Ry(a).
inline Matrix3 rotationMatrix(double a, double b, double c) {
  return multiply(turnAboutZ(c).matrix, multiply(turnAboutX(b).matrix, turnAboutY(a).matrix));
}

}  // namespace vtl
