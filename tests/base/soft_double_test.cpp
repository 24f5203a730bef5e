#include "vantil/base/soft_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace vtl::test {
namespace {

constexpr vtl_Double soft(double x) { return std::bit_cast<vtl_Double>(x); }
constexpr double hard(vtl_Double x) { return std::bit_cast<double>(x); }

constexpr double kInfinity = INFINITY;
constexpr vtl_Double kNan = 0x7FF0000000000001;

TEST(SoftDouble, ConversionsAreExactOrTruncate) {
  for (int32_t i : {0, 1, -5, 49152, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(vtl_Int32ToDouble(i), soft(i));
    EXPECT_EQ(vtl_Uint32ToDouble(i), soft(static_cast<uint32_t>(i)));
    EXPECT_EQ(vtl_F32ToDouble(i), soft(i / 32768.0));
    EXPECT_EQ(vtl_DoubleToInt32(soft(i)), i);
    EXPECT_EQ(vtl_DoubleToF32(soft(i / 32768.0)), i);
  }
  EXPECT_EQ(vtl_Int64ToDouble(INT64_MIN), soft(-0x1p63));
  EXPECT_EQ(vtl_Int64ToDouble(INT64_MAX), soft(0x1p63 - 1024));
  EXPECT_EQ(vtl_Uint64ToDouble(UINT64_MAX), soft(0x1p64 - 2048));
  EXPECT_EQ(vtl_DoubleToInt32(soft(-2.7)), -2);
  EXPECT_EQ(vtl_DoubleToInt32(soft(0.9)), 0);
  EXPECT_EQ(vtl_DoubleToInt32(soft(-0x1p32 - 7)), -7);
  EXPECT_EQ(vtl_DoubleToUint32(soft(-3.5)), 3u);
  EXPECT_EQ(vtl_DoubleToInt64(soft(-0x1p62)), INT64_MIN / 2);
  EXPECT_EQ(vtl_DoubleToUint64(soft(-0x1p63)), uint64_t{1} << 63);
}

TEST(SoftDouble, ArithmeticHasItsOwnRoundingAndSpecialValues) {
  const struct {
    vtl_Double (*operation)(vtl_Double, vtl_Double);
    double a, b, expected;
  } cases[] = {
      {vtl_Double_add, 1, 0x1.fp-53, 1},              // truncates,
      {vtl_Double_add, 1 + 0x1p-52, 1, 2 + 0x1p-51},  // but rounds up on a carry
      {vtl_Double_add, 0x1p1023, 0x1p1023, hard(kNan)},
      {vtl_Double_add, 1, -kInfinity, kInfinity},  // the sign of the first
      {vtl_Double_sub, 1, 0x1p-60, 1 - 0x1p-53},
      {vtl_Double_sub, 1, 0x1p-64, 1},
      {vtl_Double_sub, -3, -3, 0},
      {vtl_Double_sub, 0, 3, -3},
      {vtl_Double_mul, 1 + 0x1p-40, 1 + 0x1p-40, 1},
      {vtl_Double_mul, 1 + 0x1p-31, 1 - 0x1p-31, 1},  // the rounding carries into the exponent
      {vtl_Double_mul, 2 - 0x1p-40, 2 - 0x1p-40, 4},  // both mantissas round up to 2^32
      {vtl_Double_mul, -3, 0, 0},
      {vtl_Double_mul, -kInfinity, 0, -kInfinity},
      {vtl_Double_mul, 1e-200, -1e-200, 0},
      {vtl_Double_mul, 1e200, 1e200, hard(kNan)},
      {vtl_Double_div, 1, 3, 0x0.55555555p0},
      {vtl_Double_div, -1, 0, -kInfinity},
      {vtl_Double_div, 1, kInfinity, kInfinity},
      {vtl_Double_div, 0, -2, 0},
      {vtl_Double_div, NAN, 2, hard(kNan)},
      {vtl_Double_pow, 0, 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.operation(soft(c.a), soft(c.b)), soft(c.expected)) << "case " << &c - cases;

  EXPECT_EQ(vtl_Double_mul2(soft(-3), 4), soft(-48));
  EXPECT_EQ(vtl_Double_mul2(soft(3), INT32_MAX), kNan);
  EXPECT_EQ(vtl_Double_mul2(soft(-3), -1024), 0u);
  EXPECT_EQ(vtl_Double_isLessThan(soft(-0.0), soft(0.0)), 1);
  EXPECT_EQ(vtl_Double_isLessThan(soft(2), soft(2)), 0);
}

TEST(SoftDouble, ArithmeticFollowsTheHardware) {
  std::mt19937 random(1);
  const auto draw = [&] {
    const double mantissa = std::uniform_real_distribution(-1.0, 1.0)(random);
    return std::ldexp(mantissa, static_cast<int>(random() % 80) - 40);
  };
  for (int i = 0; i < 20000; ++i) {
    const double a = draw(), b = draw(), ulp = std::max(std::fabs(a), std::fabs(b)) * 0x1p-51;
    ASSERT_NEAR(hard(vtl_Double_add(soft(a), soft(b))), a + b, ulp);
    ASSERT_NEAR(hard(vtl_Double_sub(soft(a), soft(b))), a - b, ulp);
    ASSERT_NEAR(hard(vtl_Double_mul(soft(a), soft(b))) / (a * b), 1, 0x1p-31);
    ASSERT_NEAR(hard(vtl_Double_div(soft(a), soft(b))) / (a / b), 1, 0x1p-30);
    ASSERT_EQ(vtl_Double_isLessThan(soft(a), soft(b)), a < b);
  }
}

TEST(SoftDouble, FunctionsFollowTheCLibrary) {
  for (double x = -30; x < 30; x += 0.173) {
    const double positive = x * x * 100;
    ASSERT_NEAR(hard(vtl_Double_cos(soft(x))), std::cos(x), 1e-8) << x;
    ASSERT_NEAR(hard(vtl_Double_sin(soft(x * 1000))), std::sin(x * 1000), 1e-8) << x;
    ASSERT_NEAR(hard(vtl_Double_exp(soft(x))) / std::exp(x), 1, 1.1e-5) << x;
    ASSERT_NEAR(hard(vtl_Double_sqrt(soft(positive))) / std::sqrt(positive), 1, 1e-9) << x;
    ASSERT_NEAR(hard(vtl_Double_log(soft(positive))), std::log(positive), 1.1e-5) << x;
    ASSERT_NEAR(hard(vtl_Double_pow(soft(positive), soft(1.5))) / std::pow(positive, 1.5), 1, 3e-5) << x;
  }
}

TEST(SoftDouble, FunctionsEndOutsideTheirDomain) {
  EXPECT_EQ(vtl_Double_sqrt(soft(4)), soft(2));
  EXPECT_EQ(vtl_Double_sqrt(0), 0u);
  EXPECT_EQ(vtl_Double_sqrt(soft(-0.0)), soft(-kInfinity));
  EXPECT_EQ(vtl_Double_cos(soft(-1e13)), soft(1));
  EXPECT_EQ(vtl_Double_exp(soft(711)), kNan);
  EXPECT_EQ(vtl_Double_exp(soft(-709)), 0u);
  for (double x : {0.0, -1.0, kInfinity, double{NAN}}) EXPECT_EQ(vtl_Double_log(soft(x)), kNan) << x;
}

}  // namespace
}  // namespace vtl::test
