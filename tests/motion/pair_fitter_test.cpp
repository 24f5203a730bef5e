/*
 * Tests the fitters that find one motion from weighted point pairs, from no freedom at all up to
 * six parameters, along with a rolling model and a set of sums. A fit is an init, any number of
 * adds, then a solve, which gives Q15 values for the models run through vtl_LsmOps. When the
 * points cannot settle a model, its solve falls back to the mean translation, or to the identity
 * if there are none. Those models are reached through tables that share one state, so a new fit
 * overwrites the one before.
 */
#include "vantil/motion/pair_fitter.h"

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "motion/slot.h"
#include "support/test_heap.h"
#include "vantil/motion/pair_ops.h"

namespace vtl::test {
namespace {

using Values = std::array<double, 6>;

constexpr Values kIdentity = {1, 0, 0, 0, 1, 0};

class PairFitter : public testing::Test {
 protected:
  // Just one fit is alive at a time, so each test must init before it adds points for another
  // model.
  union {
    vtl_Lsm2 translation;
    vtl_Lsm3R rigid;
    vtl_Lsm4 similarity;
    vtl_Lsm6 affine;
  } state;

  const vtl_LsmOps none = {&state, slot<vtl_Lsm0_init>, slot<vtl_Lsm0_add>, slot<vtl_Lsm0_solve>,
                           slot<vtl_Lsm0_solveLowerDOF>};
  const vtl_LsmOps translation = {&state, slot<vtl_Lsm2_init>, slot<vtl_Lsm2_add>, slot<vtl_Lsm2_solve>,
                                  slot<vtl_Lsm2_solveLowerDOF>};
  const vtl_LsmOps rigid = {&state, slot<vtl_Lsm3R_init>, slot<vtl_Lsm3R_add>, slot<vtl_Lsm3R_solve>,
                            slot<vtl_Lsm3R_solveLowerDOF>};
  const vtl_LsmOps scale = {&state, slot<vtl_Lsm3S_init>, slot<vtl_Lsm3S_add>, slot<vtl_Lsm3S_solve>,
                            slot<vtl_Lsm3S_solveLowerDOF>};
  const vtl_LsmOps similarity = {&state, slot<vtl_Lsm4_init>, slot<vtl_Lsm4_add>, slot<vtl_Lsm4_solve>,
                                 slot<vtl_Lsm4_solveLowerDOF>};
  const vtl_LsmOps affine = {&state, slot<vtl_Lsm6_init>, slot<vtl_Lsm6_add>, slot<vtl_Lsm6_solve>,
                             slot<vtl_Lsm6_solveLowerDOF>};

  /// Starts a fit with `count` points that `m` moves to whole pixels, far enough out to overflow 32-bit sums.
  static void fill(const vtl_LsmOps& ops, const Values& m, int count = 12) {
    ops.init(ops.state);
    for (int i = 0; i < count; ++i) {
      // Twelve points span x from -500 to 3500 and y from 100 to 3100. One term such as 255 * 3500
      // * 3500 = 3.1e9 already exceeds a signed 32-bit integer.
      const int x = i % 3 * 2000 - 500, y = i / 3 * 1000 + 100;
      ops.add(ops.state, x, y, 255, std::lround(m[0] * x + m[1] * y + m[2]), std::lround(m[3] * x + m[4] * y + m[5]));
    }
  }

  static void expectMotion(const vtl_LsmOps& ops, decltype(ops.solve) solve, const Values& expected) {
    vtl_Mvec6F32 motion;
    solve(ops.state, &motion);
    // This reads the six members in memory order, so the expected values must follow the layout of
    // the struct.
    const auto q15 = std::bit_cast<std::array<int32_t, 6>>(motion);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(q15[i], expected[i] * 32768, 1.5) << "element " << i;
  }
};

TEST_F(PairFitter, EachModelRecoversItsMotionAndFallsBackToLess) {
  const struct {
    const vtl_LsmOps& ops;
    Values motion;
  } cases[] = {
      {none, kIdentity},
      {translation, {1, 0, 3, 0, 1, -2}},
      {rigid, {0.96, 0.28, 30, -0.28, 0.96, -20}},
      {scale, {1.1, 0, 30, 0, 1.1, -20}},
      {similarity, {1.1, 0.05, 30, -0.05, 1.1, -20}},
      {affine, {1.1, 0.05, 30, 0.02, 0.97, -20}},
  };
  for (const auto& [ops, m] : cases) {
    SCOPED_TRACE(testing::PrintToString(m));
    fill(ops, m, 0);
    // Without points the weights add up to zero, and the solve must give the identity instead of
    // dividing by them.
    expectMotion(ops, ops.solve, kIdentity);
    fill(ops, m);
    expectMotion(ops, ops.solve, m);

    constexpr double kMeanX = 1500, kMeanY = 1600;
    // The mean translation is how far the centroid moves. For the similarity, x gives 0.1 * 1500 +
    // 0.05 * 1600 + 30 = 260.
    const Values mean = {1, 0, (m[0] - 1) * kMeanX + m[1] * kMeanY + m[2],
                         0, 1, m[3] * kMeanX + (m[4] - 1) * kMeanY + m[5]};
    // A translation has no smaller model but the identity to fall back to.
    expectMotion(ops, ops.solveLowerDOF, &ops == &translation ? kIdentity : mean);
  }
}

TEST_F(PairFitter, ThreeModelsNeedFivePointsOfPositiveWeight) {
  for (const vtl_LsmOps* ops : {&rigid, &scale, &similarity}) {
    const Values turnedOver = {-1, 0, 0, 0, -1, 0};
    fill(*ops, turnedOver, 4);
    ops->add(ops->state, 7, 7, 0, -7, -7);
    // The point of weight 0 does not count as the fifth. The other four have the mean (1000, 350),
    // which the half turn moves by (-2000, -700).
    expectMotion(*ops, ops->solve, {1, 0, -2000, 0, 1, -700});
    fill(*ops, turnedOver, 5);
    expectMotion(*ops, ops->solve, turnedOver);
  }
}

TEST_F(PairFitter, TheRigidFitDropsTheScaleAboutTheCentroid) {
  fill(rigid, {1.2, 1.6, 0, -1.6, 1.2, 0});  // takes the centroid (1500, 1600) to (4360, -480)
  // The matrix is a rotation with cosine 0.6 and sine 0.8, scaled by 2. The centroid must still
  // land on 4360, so the shift in x is 4360 - (0.6 * 1500 + 0.8 * 1600) = 2180.
  expectMotion(rigid, rigid.solve, {0.6, 0.8, 2180, -0.8, 0.6, -240});
  // An all-zero motion puts every target on (0, 0), so no rotation can be found and the centroid
  // just moves to the origin.
  fill(rigid, {});  // no scale to drop
  expectMotion(rigid, rigid.solve, {1, 0, -1500, 0, 1, -1600});
}

TEST_F(PairFitter, PointsOnALineGiveOnlyATranslation) {
  // Slope 0 is a vertical line and slope 1 a diagonal, so neither test of the fallback depends on
  // one coordinate being constant.
  for (int slope : {0, 1}) {
    affine.init(affine.state);
    for (int i = 0; i < 9; ++i) affine.add(affine.state, slope * i, i, 1, slope * i + 3, 2 * i);
    // The shift in y is i for i from 0 to 8, with the mean 4.
    expectMotion(affine, affine.solve, {1, 0, 3, 0, 1, 4});
  }
}

/// Worked out apart from the library by modelling the software double in integers and taking the sums, the elimination
/// and the truncating conversion to Q15 step by step. A rounding conversion changes a value of each motion, and the
/// affine fit eliminated in hardware doubles ends at -90112 exactly.
TEST_F(PairFitter, TruncatesItsOwnArithmeticToQ15) {
  const struct {
    const vtl_LsmOps& ops;
    bool lower;
    std::vector<std::array<int, 5>> points;  // x, y, weight, x', y'
    std::array<int32_t, 6> expected;
  } cases[] = {
      // +-1/3 of a pixel: 10922.67 and -10922.67 truncate toward zero; the point of weight 0 counts for nothing
      {translation, false, {{0, 0, 1, 1, -1}, {7, 7, 2, 7, 7}, {4, 4, 0, 9, 9}}, {32768, 0, 10922, 0, 32768, -10922}},
      // exactly 41254.26, 91683.19 and -57452.98 in Q15, each truncated toward zero
      {scale,
       false,
       {{0, 0, 2, 3, -2}, {40, 0, 1, 53, -2}, {0, 40, 1, 3, 48}, {40, 40, 3, 53, 49}, {20, 10, 1, 28, 11}},
       {41254, 0, 91683, 0, 41254, -57452}},
      // exactly 38557.01, -1419.95, 110592, 6553.6, 29491.2 and -90112 in Q15, where the elimination ends just above
      {affine,
       false,
       {{0, 0, 1, 5, -3}, {30, 0, 2, 38, 4}, {0, 30, 1, 1, 27}, {30, 30, 1, 39, 30}, {10, 20, 3, 14, 16}},
       {38557, -1419, 110592, 6553, 29491, -90111}},
      // the mean translation (137 - 100) / 7 and (69 - 80) / 7: 173202.29 and -51492.57 in Q15
      {affine, true, {{0, 0, 1, 5, -3}, {30, 0, 2, 38, 4}, {10, 20, 4, 14, 16}}, {32768, 0, 173202, 0, 32768, -51492}},
  };
  for (const auto& c : cases) {
    c.ops.init(c.ops.state);
    for (const auto& [x, y, w, toX, toY] : c.points) c.ops.add(c.ops.state, x, y, w, toX, toY);
    vtl_Mvec6F32 motion;
    (c.lower ? c.ops.solveLowerDOF : c.ops.solve)(c.ops.state, &motion);
    // The match is exact because the slack of 1.5 in expectMotion would hide whether a value was
    // truncated or rounded.
    EXPECT_EQ((std::bit_cast<std::array<int32_t, 6>>(motion)), c.expected) << "case " << &c - cases;
  }
}

TEST(RollingFitter, RecoversItsMotionOrOnOneRowTheTranslation) {
  vtl_LsmRolling state;
  vtl_MvecRolling motion;
  vtl_LsmRolling_init(&state);
  vtl_LsmRolling_solve(&state, &motion);
  // The first three values give x' - x and the last three y', each as a quadratic in y, so a
  // motion that changes nothing has just the 1.
  EXPECT_EQ(std::bit_cast<Values>(motion), (Values{0, 0, 0, 0, 1, 0}));

  vtl_LsmRolling_add(&state, 10, 0, 2, 13, -4);
  vtl_LsmRolling_solve(&state, &motion);
  // One row says nothing about how the motion varies with y, so the constants alone are fitted: 13
  // - 10 = 3 and -4 - 0 = -4.
  EXPECT_EQ(std::bit_cast<Values>(motion), (Values{0, 0, 3, 0, 1, -4}));

  for (int k = -5; k <= 5; ++k) {
    // With y = 100 k, k * k is 1e-4 y * y and -2 k is -0.02 y. The point added before fits the
    // same motion at y = 0, so it may stay in the sums.
    vtl_LsmRolling_add(&state, 7 * k, 100 * k, 9, 7 * k + k * k - 2 * k + 3, 2 * k * k + 101 * k - 4);
  }
  vtl_LsmRolling_solve(&state, &motion);
  const Values expected = {1e-4, -0.02, 3, 2e-4, 1.01, -4};
  // The values range from 1e-4 to 4 in size, so the error is taken relative to each.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(std::bit_cast<Values>(motion)[i] / expected[i], 1, 1e-7);
}

TEST(HomographySums, AddUpButGiveNoMotion) {
  vtl_Lsm8 state;
  EXPECT_OK(vtl_Lsm8_init(&state));
  for (int twice = 0; twice < 2; ++twice) EXPECT_OK(vtl_Lsm8_add(&state, 2000, 3000, 5, 7, 1100));
  // Here r is u * u + v * v = 25 + 49.
  const double x = 2000, y = 3000, u = 5, v = 7, r = 74;
  const double monomials[] = {1,         x,         y,     u,     v,         x * x,     y * y,     x * y,
                              x * u,     x * v,     y * u, y * v, x * x * u, y * y * u, x * y * u, x * x * v,
                              y * y * v, x * y * v, x * r, y * r, x * x * r, x * y * r, y * y * r};
  const auto sums = std::bit_cast<std::array<double, 23>>(state);
  // Two points of weight 1100 give the factor 2200. The largest sum, about 1.5e12, is still exact
  // in a double, so equality can be asked for.
  for (int i = 0; i < 23; ++i) EXPECT_EQ(sums[i], 2200 * monomials[i]) << i;

  vtl_Mvec8F32 motion = {{42}};
  // Both calls report success without writing a motion, so the 42 must survive.
  EXPECT_OK(vtl_Lsm8_solve(&state) | vtl_Lsm8_outputMvec(&state, &motion));
  EXPECT_EQ(motion.h[0], 42);
}

}  // namespace
}  // namespace vtl::test
