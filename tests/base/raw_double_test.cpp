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
