#include "vantil/motion/fixed_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vtl::test {
namespace {

constexpr double kOne = 32768;

TEST(FixedMath, FollowsTheCLibrary) {
  const struct {
    const char* name;
    int32_t (*ours)(int32_t);
    double (*reference)(double);
    int64_t from, to;
    double error;  // in Q15 steps
  } cases[] = {
      {"sin", vtl_mi_lsm_sin, sin, -210000, 210000, 1.5},
      {"sin far out", vtl_mi_lsm_sin, sin, INT32_MIN, INT32_MAX, 3},
      {"tan", vtl_mi_lsm_tan, tan, -32768, 32768, 3},
      {"tan, steep", vtl_mi_lsm_tan, tan, 32768, 44917, 18},
      {"tan, steepest", vtl_mi_lsm_tan, tan, 44918, 51400, 0.51},
      {"tanh", vtl_mi_lsm_tanh, tanh, -200000, 200000, 2.5},
      {"tanh far out", vtl_mi_lsm_tanh, tanh, INT32_MIN, INT32_MAX, 2.5},
      {"asin", vtl_mi_lsm_asin, asin, -32749, 32749, 6},
      {"asin at its end", vtl_mi_lsm_asin, asin, 32750, 32768, 0.5},
      {"log", vtl_mi_lsm_log, log, 8192, 200000, 2.5},
      {"log of little", vtl_mi_lsm_log, log, 1, 256, 0.5},
  };
  for (const auto& c : cases) {
    for (int64_t x = c.from; x <= c.to; x += (c.to - c.from) / 20011 + 1) {
      ASSERT_NEAR(c.ours(x), c.reference(x / kOne) * kOne, c.error) << c.name << " of " << x;
    }
  }
}

TEST(FixedMath, TablesHoldTheNearestValues) {
  for (int x = 256; x < 32000; x += 128) {
    ASSERT_EQ(vtl_mi_lsm_tan(x), std::lround(std::tan(x / kOne) * kOne));
    ASSERT_EQ(vtl_mi_lsm_asin(x), std::lround(std::asin(x / kOne) * kOne));
    ASSERT_EQ(vtl_mi_lsm_tanh(4 * x), std::lround(std::tanh(4 * x / kOne) * kOne));
    ASSERT_EQ(vtl_mi_lsm_log(5 * x), std::lround(std::log(5 * x / kOne) * kOne));
  }
}

TEST(FixedMath, LandmarksAndLimits) {
  int32_t sine, cosine;
  EXPECT_EQ(vtl_mi_lsm_sincos(&sine, &cosine, 0), 32768);
  EXPECT_EQ(sine, 0);
  vtl_mi_lsm_sincos(&sine, &cosine, INT32_MAX);
  EXPECT_NEAR(cosine, std::cos(INT32_MAX / kOne) * kOne, 3);
  EXPECT_EQ(vtl_mi_lsm_sin(-51472), -32768);
  EXPECT_EQ(vtl_mi_lsm_sin(102944), 0);
  EXPECT_EQ(vtl_mi_lsm_tan(1000 + 5 * 102944), vtl_mi_lsm_tan(1000));
  EXPECT_EQ(vtl_mi_lsm_tan(51472), INT32_MAX);
  EXPECT_EQ(vtl_mi_lsm_tan(-51472), INT32_MIN);
  EXPECT_EQ(vtl_mi_lsm_asin(INT32_MIN), -51472);
  EXPECT_EQ(vtl_mi_lsm_log(0), INT32_MIN);
  EXPECT_EQ(vtl_mi_lsm_log(-5), INT32_MIN);
  EXPECT_EQ(vtl_mi_lsm_sqrt(8), 2);
  EXPECT_EQ(vtl_mi_lsm_sqrt(UINT32_MAX), 65535);
}

TEST(FixedMath, Atan2GoesAllTheWayRound) {
  const int32_t values[] = {INT32_MIN, -100000, -32767, -700, -3, -1, 0, 1, 2, 900, 32767, 5000000, INT32_MAX};
  for (int32_t y : values) {
    for (int32_t x : values) EXPECT_NEAR(vtl_mi_lsm_atan2(y, x), std::atan2(y, x) * kOne, 8) << y << ", " << x;
  }
}

TEST(FixedMath, InverseRootHoldsOverTheWholeRange) {
  // As its header says: how far low it may be below each bound, and how far high anywhere.
  const struct {
    uint64_t end;
    double low;
  } ranges[] = {{1 << 27, 0.0182}, {1 << 29, 0.0197}, {1u << 31, 0.0236}, {1ull << 32, 0.0278}};
  const auto check = [&](uint64_t x) {
    const double expected = kOne / std::sqrt(x / kOne);
    const double low = std::find_if(std::begin(ranges), std::end(ranges), [&](auto& r) { return x < r.end; })->low;
    const int32_t found = vtl_mi_lsm_invsqrt(static_cast<uint32_t>(x));
    ASSERT_GE(found, expected * (1 - low)) << x;
    ASSERT_LE(found, expected * 1.0009) << x;
  };
  for (uint64_t x = 1; x <= UINT32_MAX; x += x / 200 + 1) check(x);
  // The seed is furthest off at the end of each octave.
  for (int bits = 1; bits <= 32; ++bits) {
    const uint64_t end = uint64_t{1} << bits, step = std::max<uint64_t>(end >> 18, 1);
    for (uint64_t x = end - std::min(end / 2, 4096 * step); x < end; x += step) check(x);
  }
}

/// Worked out apart from the library with the seed table and the two corrections in 32-bit integer steps, one row per
/// range of x. For x = 1000: s = 262144, e1 = 32768 - (((262144 * 1000 >> 15) * 262144) >> 15) = -31232,
/// s1 = P2(e1) * (s >> 5) = 28315 * 8192, t = 226520, e2 = -15013, P(e2) = 26925, and (26925 * (s1 >> 15)) >> 10 =
/// 186108, where 1 / sqrt(1000 / 32768) is 187575. A seed truncated (1303) or a correction rounded (7, 29, 32978,
/// 44255) gives another value. For x = 2096888 (s = 5793, x' = 262111, h = 12) the product ((x' * s) >> h) * s of the
/// last row is 2147494065, above 2^31; read unsigned, it gives e1 = -32768, s1 = 5068, e2 = -17390, P(e2) = 26035 and
/// 4026, where the exact value is 4096.26. Signed 32-bit products give 16659 instead.
TEST(FixedMath, InverseRootGivesItsOwnValues) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {1, 5931551},    {3, 3424572},    {7, 2242054},    {29, 1101186},     {200, 418744},
      {257, 369993},   {1000, 186108},  {1303, 164320},  {20000, 41922},    {32768, 32768},
      {32769, 32768},  {32978, 32663},  {44255, 28197},  {100000, 18757},   {2096888, 4026},
      {2097151, 4025}, {5000000, 2652}, {1u << 30, 181}, {2147483647, 125},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(vtl_mi_lsm_invsqrt(x), expected) << x;
}

}  // namespace
}  // namespace vtl::test
