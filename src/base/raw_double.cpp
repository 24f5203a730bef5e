#include "vantil/base/raw_double.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "base/double_bits.h"
#include "base/fixed_point.h"

namespace vtl {
namespace {

using Limits = std::numeric_limits<double>;

constexpr double kPi = std::numbers::pi;
constexpr double kLog2E = std::numbers::log2e;
constexpr uint64_t kQuietBit = kHiddenBit >> 1;
constexpr int kLeastExponent = -1074;  // of the smallest subnormal

// The polynomials, from the highest power down.

/// 2^f on [0, 1).
constexpr double kExp2[] = {1.0006697217452461e-08, 9.433920362359275e-08,  1.3318412101751585e-06,
                            1.5243996624121435e-05, 0.00015404004101871477, 0.0013333541706066724,
                            0.00961812946262613,    0.05550410862015973,    0.24022650696198009,
                            0.6931471805598729,     1.0000000000000002};

/// log2((1 + s) / (1 - s)) / s in s^2.
constexpr double kLog2[] = {0.2136777781712274,  0.22091114554609512, 0.2623344309522164, 0.3205985333399848,
                            0.41219858585711044, 0.5770780163454408,  0.9617966939259899, 2.8853900817779268};

/// cos(a) in a^2, up to a quarter turn.
constexpr double kCos[] = {-1.5119893746599977e-16,
                           4.776872981008344e-14,
                           -1.1470670199182995e-11,
                           2.087675566742367e-09,
                           -2.7557319209666754e-07,
                           2.4801587301492746e-05,
                           -0.001388888888888853,
                           0.04166666666666666,
                           -0.5,
                           1.0};

/// atan(t) / t in t^2, up to 1.
constexpr double kAtan[] = {
    -1.4296106976230644e-05, 0.00016434320345232596, -0.0008972802727697887, 0.0031126159637883295,
    -0.007764818061546401,   0.015008370685651312,   -0.023774517687559032,  0.03243006170557842,
    -0.039914685169369954,   0.04625375758514148,    -0.05221133894328429,   0.05872109106447547,
    -0.0666472335167253,     0.07692027114124143,    -0.09090879156425137,   0.11111108844676319,
    -0.14285714170762942,    0.1999999999642143,     -0.3333333333327423,    0.9999999999999961};

double horner(std::span<const double> coefficients, double x) {
  double sum = coefficients.front();
  for (double coefficient : coefficients.subspan(1)) sum = std::fma(sum, x, coefficient);
  return sum;
}

uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }
double fromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

/// 2^k for k from -1074 to 1023.
double powerOfTwo(int k) {
  return fromBits(k + kExponentBias > 0 ? packDouble(0, k + kExponentBias, 0) : uint64_t{1} << (k - kLeastExponent));
}

/// Drops the fraction of x, toward zero or away from it.
double wholePart(double x, bool awayFromZero) {
  const int exponent = exponentField(bitsOf(x)) - kExponentBias;
  if (exponent >= kDoubleFractionBits) return x;
  if (exponent < 0) return std::copysign(awayFromZero && x != 0 ? 1.0 : 0.0, x);
  const uint64_t fraction = kDoubleFractionMask >> exponent;
  return fromBits((bitsOf(x) + (awayFromZero ? fraction : 0)) & ~fraction);
}

/// e^x / 2, which stays finite a little longer than e^x.
double halfExp(double x) { return vtl_RawDouble_exp2(std::fma(x, kLog2E, -1.0)); }

/// The angle of the point (x, y) in the first quadrant.
double firstQuadrantAngle(double y, double x) {
  if (x == y) return x == 0 ? 0 : kPi / 4;
  return x < y ? kPi / 2 - vtl_RawDouble_atan(x / y) : vtl_RawDouble_atan(y / x);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

const double vtl_RawDouble_const_NEGATIVE_INFINITY = -Limits::infinity();
const double vtl_RawDouble_const_POSITIVE_INFINITY = Limits::infinity();
const double vtl_RawDouble_const_NAN = Limits::quiet_NaN();

double vtl_RawDouble_ceil(double x) { return wholePart(x, !std::signbit(x)); }

double vtl_RawDouble_floor(double x) { return wholePart(x, std::signbit(x)); }

double vtl_RawDouble_round(double x) { return x < 0 ? vtl_RawDouble_ceil(x - 0.5) : vtl_RawDouble_floor(x + 0.5); }

double vtl_RawDouble_ulp(double x) {
  if (!std::isfinite(x)) return std::fabs(x);
  return powerOfTwo(std::max(exponentField(bitsOf(x)), 1) - kExponentBias - kDoubleFractionBits);
}

double vtl_RawDouble_exp2(double x) {
  if (x >= Limits::max_exponent) return Limits::infinity();
  if (x <= kLeastExponent) return x <= kLeastExponent - 1 ? 0 : Limits::denorm_min();

  const int whole = truncateTo(vtl_RawDouble_floor(x));
  return x == whole ? powerOfTwo(whole) : horner(kExp2, x - whole) * powerOfTwo(whole);
}

double vtl_RawDouble_log2(double x) {
  if (!std::isfinite(x)) return std::signbit(x) ? fromBits(bitsOf(x) | kQuietBit) : x;
  if (x == 0) return -Limits::infinity();
  if (x < 0) return -Limits::quiet_NaN();

  const int lift = x < Limits::min() ? kDoubleFractionBits : 0;  // makes a subnormal normal
  const uint64_t bits = bitsOf(x * powerOfTwo(lift));
  int exponent = exponentField(bits) - kExponentBias - lift;
  double mantissa = fromBits(packDouble(0, kExponentBias, bits));
  if (mantissa >= std::numbers::sqrt2) {
    mantissa /= 2;
    ++exponent;
  }
  const double s = (mantissa - 1) / (mantissa + 1);
  return std::fma(s, horner(kLog2, s * s), exponent);
}

double vtl_RawDouble_exp(double x) { return vtl_RawDouble_exp2(x * kLog2E); }

double vtl_RawDouble_log(double x) { return vtl_RawDouble_log2(x) * std::numbers::ln2; }

double vtl_RawDouble_incomplete_pow(double x, double y) { return vtl_RawDouble_exp2(vtl_RawDouble_log2(x) * y); }

double vtl_RawDouble_sqrt(double x) { return vtl_RawDouble_incomplete_pow(x, 0.5); }

double vtl_RawDouble_cbrt(double x) {
  return x < 0 ? -vtl_RawDouble_cbrt(-x) : vtl_RawDouble_exp2(vtl_RawDouble_log2(x) / 3);
}

double vtl_RawDouble_hypot(double x, double y) {
  if (std::isinf(x) || std::isinf(y)) return Limits::infinity();
  if (x == 0 && y == 0) return 0;
  if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
  const double ratio = y / x;
  return std::fabs(x) * vtl_RawDouble_sqrt(std::fma(ratio, ratio, 1.0));
}

double vtl_RawDouble_cos(double x) {
  if (!std::isfinite(x)) return Limits::quiet_NaN();
  double angle = std::fabs(x);
  while (angle > kPi) angle = std::fabs(std::fma(-vtl_RawDouble_ceil((angle - kPi) / (2 * kPi)), 2 * kPi, angle));

  if (angle <= kPi / 2) return horner(kCos, angle * angle);
  angle = kPi - angle;
  return -horner(kCos, angle * angle);
}

double vtl_RawDouble_sin(double x) { return vtl_RawDouble_cos(x - kPi / 2); }

double vtl_RawDouble_tan(double x) { return vtl_RawDouble_sin(x) / vtl_RawDouble_cos(x); }

double vtl_RawDouble_acos(double x) { return kPi / 2 - vtl_RawDouble_asin(x); }

double vtl_RawDouble_asin(double x) {
  return 2 * vtl_RawDouble_atan2(x, vtl_RawDouble_sqrt(std::fma(-x, x, 1.0)) + 1.0);
}

double vtl_RawDouble_atan(double x) {
  const bool steep = std::fabs(x) > 1;
  const double t = steep ? 1 / -x : x;
  const double angle = horner(kAtan, t * t) * t;
  return steep ? angle + std::copysign(kPi / 2, x) : angle;
}

double vtl_RawDouble_atan2(double y, double x) {
  double angle = firstQuadrantAngle(std::fabs(y), std::fabs(x));
  if (std::signbit(x)) angle = kPi - angle;
  return std::signbit(y) ? -angle : angle;
}

double vtl_RawDouble_sinh(double x) { return halfExp(x) - halfExp(-x); }

double vtl_RawDouble_cosh(double x) { return halfExp(x) + halfExp(-x); }

double vtl_RawDouble_tanh(double x) {
  const double growth = vtl_RawDouble_exp2(x * (2 * kLog2E));
  return std::isinf(growth) ? 1 : (growth - 1) / (growth + 1);
}
