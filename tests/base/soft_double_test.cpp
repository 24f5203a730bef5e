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

/// Worked out apart from the library by taking each function's loop, reduction and series step by step on bit patterns,
/// with the additions, subtractions, products and quotients above modelled in integers. The powers in a series start
/// from 1 x z (1 x x in exp), which rounds z to 32 bits once more.
TEST(SoftDouble, FunctionsGiveTheirOwnBits) {
  const struct {
    vtl_Double (*function)(vtl_Double);
    double x;
    vtl_Double expected;
  } cases[] = {
      {vtl_Double_sqrt, 2, 0x3FF6A09E66755500},     // 16 times g / 2 + x / (2 g) from g = 1.0: it never settles
      {vtl_Double_sqrt, 10, 0x40094C583ACAAA80},    // from g = 2.5
      {vtl_Double_sqrt, 0.05, 0x3FCC9F25C5AAAABA},  // from g = 1.6 / 8: the exponent -5 halved downward
      {vtl_Double_cos, 1, 0x3FE14A280FB543D3},      // 1 - z/2! + ... + z^6/12!, z = 1
      {vtl_Double_cos, 2.5, 0xBFE9A2F7EF7E4199},    // -cos(pi - 2.5)
      {vtl_Double_cos, -20, 0x3FDA1E0439A172FB},    // four turns added, then 2 pi - x; z in place of 1 x z: ...39C1
      {vtl_Double_sin, 0.5, 0x3FDEAEE8747AC263},    // cos(0.5 - pi/2): a turn added, then the fourth quadrant
      {vtl_Double_exp, 0.5, 0x3FFA612972A00000},    // 1 + x + ... + x^7/7!, rounded to 32 bits by the product with 1
      {vtl_Double_exp, 2.5, 0x40285D6FBFF0E3D3},    // e x e x the series of 0.5
      {vtl_Double_exp, -1.25, 0x3FD25616ADB7B138},  // 1 / e / e x the series of 0.75
      {vtl_Double_log, 2, 0x3FE62E447F200000},      // y = 1, then 8 times y = (y - 1) + 2 / exp(y)
      {vtl_Double_log, 0.1, 0xC0026BB1572C0000},    // y = -2 after three products with e
  };
  for (const auto& c : cases) EXPECT_EQ(c.function(soft(c.x)), c.expected) << "case " << &c - cases;
  EXPECT_EQ(vtl_Double_pow(soft(2), soft(0.5)), 0x3FF6A09EECE00000u);  // exp(0.5 x log(2))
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
