/*
 * Compares integer cosine, arcsine and square root with floating-point or exact answers, and pins
 * the 0 returned for out-of-range arguments.
 */
#include "vantil/base/integer_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vtl::test {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(IntegerMath, CosineIsTheTruncatedValueAtItsStep) {
  for (int64_t angle = INT32_MIN; angle <= INT32_MAX; angle += std::abs(angle) < 250000 ? 37 : 99991) {
    // Angles are in 1/32768 radian and a turn has 2048 steps: 32768 * 32 / 3217 gives step 325,
    // hence 17784 below.
    const int64_t step = std::abs(angle) * 32 / 3217 % 2048;
    ASSERT_EQ(vtl_getCOS(angle), static_cast<int>(std::cos(step * kPi / 1024) * 32768)) << angle;
  }
  EXPECT_EQ(vtl_getCOS(32768), 17784);
  EXPECT_NEAR(vtl_getCOS(2100 * 32768) / 32768.0, std::cos(2100), 0.01);
}

TEST(IntegerMath, ArcsineIsInTruncatedTenthsOfADegree) {
  for (int value = 0; value <= 1024; ++value) {
    // The 1e-12 keeps exact angles from truncating one too low: 512 must give 300, not 299.
    ASSERT_EQ(vtl_getASIN(value), static_cast<int>(std::asin(value / 1024.0) * 1800 / kPi + 1e-12)) << value;
  }
  EXPECT_EQ(vtl_getASIN(1025), 0);
}

TEST(IntegerMath, SquareRootStepsAtEverySquare) {
  // 46340 is the last root whose square fits in int32_t.
  for (int32_t root = 1; root <= 46340; ++root) {
    ASSERT_EQ(vtl_isqrt(root * root), root);
    ASSERT_EQ(vtl_isqrt(root * root - 1), root - 1);
  }
  EXPECT_EQ(vtl_isqrt(INT32_MAX), 46340);
  EXPECT_EQ(vtl_isqrt(-1), 0);
}

}  // namespace
}  // namespace vtl::test
