/*
 * Pins the edge results of the numeric helpers: saturation, NaN, rounding of halves and 32-bit
 * wrap-around.
 */
#include "base/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vtl::test {
namespace {

TEST(FixedPoint, FloatConversionSaturatesAndTurnsNanIntoZero) {
  EXPECT_EQ(truncateTo(-2.9), -2);
  EXPECT_EQ(truncateTo(2147483648.0f), INT32_MAX);
  EXPECT_EQ(truncateTo(-INFINITY), INT32_MIN);
  EXPECT_EQ(truncateTo<uint8_t>(-0.5), 0);
  EXPECT_EQ(truncateTo<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(roundTo(NAN), 0);
  EXPECT_EQ(roundTo(2.5), 3);
  // Halves go away from zero here, whereas `roundShift(-3, 1)` below turns -1.5 into -1.
  EXPECT_EQ(roundTo(-2.5), -3);
}

TEST(FixedPoint, IntegersRoundSaturateAndWrap) {
  EXPECT_EQ(roundShift(-3, 1), -1);
  // The sum 255 + 1 must not wrap at eight bits, or the result would be 0.
  EXPECT_EQ(roundShift(uint8_t{255}, 1), 128);
  EXPECT_EQ(roundShift(int64_t{1} << 39, 40), 1);
  EXPECT_EQ(ceilDiv(INT32_MAX, 2), 1 << 30);
  EXPECT_EQ(saturate<uint8_t>(-1), 0);
  EXPECT_EQ(saturate<int32_t>(0x80000000u), INT32_MAX);
  EXPECT_EQ(wrappingAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(wrappingSub(INT32_MIN, 1), INT32_MAX);
}

}  // namespace
}  // namespace vtl::test
