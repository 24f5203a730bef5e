#include "vantil/base/raw_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace vtl::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInfinity = INFINITY;
constexpr double kSmallest = 0x1p-1074;

uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

TEST(RawDouble, FollowsTheCLibrary) {
  using Function = double (*)(double);
  const struct {
    const char* name;
    Function ours, reference;
    double from, to;
    double error;  // relative above 1, absolute below
  } cases[] = {
      {"exp2", vtl_RawDouble_exp2, exp2, -20, 1023, 1e-15},
      {"exp", vtl_RawDouble_exp, exp, -20, 20, 1e-14},
      {"log2", vtl_RawDouble_log2, log2, 0.001, 9, 1e-15},
      {"log", vtl_RawDouble_log, log, 0.001, 1e6, 1e-15},
      {"sqrt", vtl_RawDouble_sqrt, sqrt, 0, 1e8, 1e-14},
      {"cbrt", vtl_RawDouble_cbrt, cbrt, -1e6, 1e6, 1e-14},
      {"cos", vtl_RawDouble_cos, cos, -100, 100, 1e-14},
      {"sin", vtl_RawDouble_sin, sin, -20, 20, 1e-14},
      {"tan", vtl_RawDouble_tan, tan, -1.5, 1.5, 1e-14},
      {"atan", vtl_RawDouble_atan, atan, -10, 10, 1e-14},
      {"asin", vtl_RawDouble_asin, asin, -1, 1, 1e-14},
      {"acos", vtl_RawDouble_acos, acos, -1, 1, 1e-14},
      {"sinh", vtl_RawDouble_sinh, sinh, -20, 20, 1e-14},
      {"cosh", vtl_RawDouble_cosh, cosh, -20, 20, 1e-14},
      {"tanh", vtl_RawDouble_tanh, tanh, -5, 5, 1e-15},
      {"tanh far out", vtl_RawDouble_tanh, tanh, -1000, 1000, 1e-15},
  };
  for (const auto& c : cases) {
    for (int i = 0; i <= 2003; ++i) {
      const double x = c.from + (c.to - c.from) * i / 2003, expected = c.reference(x);
      ASSERT_NEAR(c.ours(x), expected, c.error * std::max(1.0, std::fabs(expected))) << c.name << " of " << x;
    }
  }
}

TEST(RawDouble, FunctionsOfTwoArgumentsFollowTheCLibrary) {
  const double values[] = {-700.5, -3, -0.25, -0.0, 0.0, 0.25, 3, 4, 1e3};
  for (double a : values) {
    for (double b : values) {
      SCOPED_TRACE(testing::Message() << a << ", " << b);
      EXPECT_NEAR(vtl_RawDouble_atan2(a, b), std::atan2(a, b), 1e-14);
      EXPECT_NEAR(vtl_RawDouble_hypot(a, b), std::hypot(a, b), 1e-12);
      if (a > 0 && std::fabs(b) < 5) {
        EXPECT_NEAR(vtl_RawDouble_incomplete_pow(a, b) / std::pow(a, b), 1, 1e-14);
      }
    }
  }
}

TEST(RawDouble, RoundingAndUlpAreExact) {
  for (double magnitude :
       {0.0, kSmallest, 0x1p-1022, 1e-300, 0.25, 0.5, 1.0, 2.5, 7.999, 0x1p51 + 0.5, 0x1p53, 1e300}) {
    for (double x : {magnitude, -magnitude}) {
      EXPECT_EQ(bitsOf(vtl_RawDouble_ceil(x)), bitsOf(std::ceil(x))) << x;
      EXPECT_EQ(bitsOf(vtl_RawDouble_floor(x)), bitsOf(std::floor(x))) << x;
      EXPECT_EQ(vtl_RawDouble_round(x), std::round(x)) << x;
      EXPECT_EQ(vtl_RawDouble_ulp(x), std::nextafter(magnitude, kInfinity) - magnitude) << x;
    }
  }
}

TEST(RawDouble, PowersOfTwoAreExactOverTheWholeRange) {
  for (int k = -1074; k < 1024; ++k) {
    ASSERT_EQ(vtl_RawDouble_exp2(k), std::ldexp(1, k));
    ASSERT_EQ(vtl_RawDouble_log2(std::ldexp(1, k)), k);
  }
}

/// Worked out apart from the library by taking the reductions and polynomials step by step in exact rational
/// arithmetic, with one rounding for each product, quotient and sum, and one for each fused step; a Horner step is
/// fused. A coefficient, a threshold or a fused step changed gives other bits, and most of these are not the C
/// library's.
TEST(RawDouble, ExactValuesOfItsOwnPolynomials) {
  using Function = double (*)(double);
  const struct {
    Function function;
    double x, expected;
  } cases[] = {
      {vtl_RawDouble_exp2, 0.3, 0x1.3b2c47bff832ap+0},    // f = 0.3: ten fused steps from the f^10 term
      {vtl_RawDouble_exp2, -7.75, 0x1.306fe0a31b716p-8},  // k = -8, f = 0.25
      {vtl_RawDouble_exp2, 0.7, 0x1.9fdf8bcce533bp+0},    // one bit more in the f^1 coefficient gives ...33c
      {vtl_RawDouble_log2, 3, 0x1.95c01a39fbd69p+0},      // m = 1.5 lies above sqrt 2: m = 0.75, e = 2
      {vtl_RawDouble_log2, 0.7, -0x1.0776228967d13p-1},   // m = 1.4 stays, e = -1
      {vtl_RawDouble_exp, 1, 0x1.5bf0a8b145767p+1},       // exp2(1 * 1.4426950408889634)
      {vtl_RawDouble_log, 10, 0x1.26bb1bbb55515p+1},      // log2(10) * 0.6931471805599453
      {vtl_RawDouble_sqrt, 2, 0x1.6a09e667f3bccp+0},      // exp2(log2(2) * 0.5) = exp2(0.5)
      {vtl_RawDouble_sqrt, 4, 2},                         // exp2(1): whole, so exact
      {vtl_RawDouble_cbrt, -27, -3},                      // -exp2(log2(27) / 3)
      {vtl_RawDouble_cos, 1, 0x1.14a280fb5068cp-1},       // z = 1, nine fused steps from z^9
      {vtl_RawDouble_cos, 2.5, -0x1.9a2f7ef858b7ep-1},    // above pi/2: -(pi - 2.5)
      {vtl_RawDouble_cos, 10, -0x1.ad9ac890c6b1dp-1},     // |fma(-ceil((10 - pi) / 2 pi), 2 pi, 10)|: two turns off
      {vtl_RawDouble_cos, 1000, 0x1.1ff026793f099p-1},    // 159 turns; unfused, the reduction gives ...138
      {vtl_RawDouble_sin, 0.5, 0x1.eaee8744b05f1p-2},     // cos(0.5 - pi/2); unfused steps give ...5f0
      {vtl_RawDouble_atan, 0.5, 0x1.dac670561bb4fp-2},    // t = 0.5, twenty fused steps from z^19
      {vtl_RawDouble_atan, -3, -0x1.3fc176b7a856p+0},     // t = 1 / 3, then minus pi/2
      {vtl_RawDouble_atan, 0.75, 0x1.4978fa3269ee1p-1},   // z = 0.5625; unfused steps give ...ee2
      {vtl_RawDouble_tanh, 0.5, 0x1.d9353d7568af1p-2},    // v = exp2(0.5 * 2.8853900817779268)
      {vtl_RawDouble_sinh, 1.5, 0x1.108c3aabd6a5fp+1},    // exp2(fma(x, log2 e, -1)) - exp2(fma(-x, log2 e, -1))
      // The double nearest sqrt 2 is halved too: m = 0x1.6a09e667f3bcdp-1 here, with e = 2 and e = 0; kept as it is
      // (e = 1 and e = -1), it gives 0x1.8000000000001p+0 and -0x1.ffffffffffffdp-2. At sqrt 2 itself both agree.
      {vtl_RawDouble_log2, 0x1.6a09e667f3bcdp+1, 1.5},
      {vtl_RawDouble_log2, 0x1.6a09e667f3bcdp-1, -0x1.ffffffffffffep-2},
  };
  for (const auto& c : cases) EXPECT_EQ(bitsOf(c.function(c.x)), bitsOf(c.expected)) << "case " << &c - cases;
  EXPECT_EQ(vtl_RawDouble_hypot(3, 4), 0x1.4000000000001p+2);  // 4 sqrt(fma(0.75, 0.75, 1))
  EXPECT_EQ(vtl_RawDouble_atan2(1, 2), 0x1.dac670561bb4fp-2);  // atan(1 / 2)
}

TEST(RawDouble, SpecialValues) {
  EXPECT_EQ(vtl_RawDouble_exp2(1024), vtl_RawDouble_const_POSITIVE_INFINITY);
  EXPECT_EQ(vtl_RawDouble_exp2(-1074.5), kSmallest);
  EXPECT_EQ(vtl_RawDouble_exp2(-1075), 0);
  EXPECT_TRUE(std::isnan(vtl_RawDouble_exp2(vtl_RawDouble_const_NAN)));
  EXPECT_EQ(vtl_RawDouble_log2(-0.0), vtl_RawDouble_const_NEGATIVE_INFINITY);
  EXPECT_EQ(vtl_RawDouble_log2(kInfinity), kInfinity);
  EXPECT_EQ(bitsOf(vtl_RawDouble_log2(-1)), 0xFFF8000000000000);
  EXPECT_EQ(bitsOf(vtl_RawDouble_log2(-kInfinity)), 0xFFF8000000000000);
  EXPECT_EQ(bitsOf(vtl_RawDouble_cos(kInfinity)), 0x7FF8000000000000u);
  EXPECT_LE(std::fabs(vtl_RawDouble_cos(1e300)), 1);
  EXPECT_EQ(vtl_RawDouble_sin(kPi / 2), 1);
  EXPECT_EQ(vtl_RawDouble_atan2(1, 1), kPi / 4);
  EXPECT_EQ(vtl_RawDouble_hypot(NAN, -kInfinity), kInfinity);
  EXPECT_EQ(vtl_RawDouble_ulp(-kInfinity), kInfinity);
}

}  // namespace
}  // namespace vtl::test
