#include "vantil/motion/affine.h"

#include <array>
#include <bit>

#include "support/test_heap.h"

namespace vtl::test {
namespace {

using Affine = HeapTest;
using Values = std::array<int32_t, 6>;

constexpr int kOne = 32768;
constexpr vtl_Mvec6F32 kOuter = {33100, 1638, 12 * kOne + 5000, -1500, 32000, -7 * kOne - 300};

Values valuesOf(const vtl_Mvec6F32& motion) { return std::bit_cast<Values>(motion); }

std::array<int32_t, 2> mapped(const vtl_Mvec6F32& motion, int x, int y) {
  EXPECT_OK(vtl_Mvec6F32_trans(&motion, &x, &y, x, y));
  return {x, y};
}

/// Compares `actual` with the product in doubles; the errors are in Q15 steps.
void expectProduct(const vtl_Mvec6F32& actual, const vtl_Mvec6F32& outer, const vtl_Mvec6F32& inner, double factorError,
                   double translationError) {
  const Values a = valuesOf(outer), b = valuesOf(inner);
  for (int i = 0; i < 6; ++i) {
    const int row = i / 3 * 3, column = i % 3;
    const double exact =
        (1.0 * a[row] * b[column] + 1.0 * a[row + 1] * b[3 + column]) / kOne + (column == 2 ? a[i] : 0);
    EXPECT_NEAR(valuesOf(actual)[i], exact, column == 2 ? translationError : factorError) << "element " << i;
  }
}

TEST_F(Affine, LivesOnTheHeap) {
  vtl_Mvec6F32* motion = vtl_create_Mvec6F32(env);
  EXPECT_OK(vtl_Mvec6F32_copy(motion, &kOuter));
  EXPECT_EQ(valuesOf(*motion), valuesOf(kOuter));
  EXPECT_OK(vtl_Mvec6F32_setZero(motion));
  EXPECT_EQ(valuesOf(*motion), Values{});
  EXPECT_EQ(vtl_destroy_Mvec6F32(env, motion), 1u);
  EXPECT_EQ(vtl_destroy_Mvec6F32(env, nullptr), 1u);
}

TEST_F(Affine, MapsWithHalvesUpwardFromAnyOrigin) {
  EXPECT_EQ(mapped({kOne, 0, kOne / 2, 0, kOne, -kOne / 2}, 70000, -3), (std::array{70001, -3}));

  vtl_Mvec6F32 moved = kOuter;
  EXPECT_OK(vtl_Mvec6F32_changeOrigin(&moved, 300, -200));
  EXPECT_OK(vtl_Mvec6F32_shift(&moved, 300, -200));
  EXPECT_EQ(mapped(moved, 15, 25), mapped(kOuter, 315, -175));
}

TEST_F(Affine, ScalesToEightFractionBits) {
  vtl_Mvec6F32 motion = {100, 1000, 0x12345, -1000, 200, -0x12345};
  EXPECT_OK(vtl_Mvec6F32_scale(&motion, kOne / 2, 2 * kOne));
  EXPECT_EQ(valuesOf(motion), (Values{100, 250, 0x12300 / 2, -4000, 200, -0x12400 * 2}));
  EXPECT_OK(vtl_Mvec6F32_scale(&motion, kOne, 0));
  EXPECT_EQ(valuesOf(motion), (Values{100, 0, 0x9100, 0, 200, 0}));
}

TEST_F(Affine, EachCompositionHasItsPrecisionAlsoForLargeValues) {
  const struct {
    decltype(&vtl_Mvec6F32_mult) multiply;
    double factorError, translationError;
    int32_t tx;  // of the first inner motion, worked out by hand
  } rules[] = {
      {vtl_Mvec6F32_mult, 130, 30000, (1034 * 31 >> 5) + (51 * 41 * 1024 >> 5)},
      {vtl_Mvec6F32_mult2, 1, 20000, 1638 * 41},
      {vtl_Mvec6F32_mult3, 1, 20000, 1638 * 41 + (1034 * 31 >> 5)},
      {vtl_Mvec6F32_multDouble, 1, 1.1, 1638 * 41 + 1010},
  };
  const vtl_Mvec6F32 inners[] = {{32000, -900, 1000, 700, 33333, 41 * kOne},
                                 {3 * kOne, 5, -500 * kOne, -9, 70000, 400 * kOne}};
  for (const auto& rule : rules) {
    SCOPED_TRACE(&rule - rules);
    for (const vtl_Mvec6F32& inner : inners) {
      vtl_Mvec6F32 product = inner;
      EXPECT_OK(rule.multiply(&product, &kOuter, &product));
      expectProduct(product, kOuter, inner, rule.factorError, rule.translationError);
      EXPECT_TRUE(&inner != inners || product.tx == kOuter.tx + rule.tx) << product.tx - kOuter.tx;
    }
    EXPECT_EQ(rule.multiply(nullptr, &kOuter, &kOuter), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(Affine, InversesUndoAMotion) {
  vtl_Mvec6F32 identity, inverse = kOuter, quotient;
  vtl_Mvec6F32_setIdentity(&identity);
  EXPECT_OK(vtl_Mvec6F32_inv2(&inverse, &inverse));
  expectProduct(identity, kOuter, inverse, 1.1, 1.1);
  EXPECT_OK(vtl_Mvec6F32_inv(&inverse, &kOuter));
  expectProduct(identity, kOuter, inverse, 70, kOne / 2);

  const vtl_Mvec6F32 shift = {kOne, 0, 78643, 0, kOne, 0};  // 2.4 pixels, which count as 2
  EXPECT_OK(vtl_Mvec6F32_div(&quotient, &identity, &shift));
  EXPECT_EQ(valuesOf(quotient), (Values{kOne, 0, -2 * kOne, 0, kOne, 0}));
}

TEST_F(Affine, ASingularMotionLeavesTheOutputAlone) {
  for (const vtl_Mvec6F32& singular : {vtl_Mvec6F32{}, {kOne, kOne, 5, kOne, kOne, 5}}) {
    vtl_Mvec6F32 out = kOuter;
    EXPECT_EQ(vtl_Mvec6F32_inv(&out, &singular), VTL_STATUS_FAILURE);
    EXPECT_EQ(vtl_Mvec6F32_inv2(&out, &singular), VTL_STATUS_FAILURE);
    EXPECT_EQ(vtl_Mvec6F32_div(&out, &kOuter, &singular), VTL_STATUS_FAILURE);
    EXPECT_EQ(valuesOf(out), valuesOf(kOuter));
  }
}

}  // namespace
}  // namespace vtl::test
