/*
 * Checks the rolling-shutter motion through its C functions: creation on the heap, mapping of
 * points, change of origin and scaling. Results are compared exactly, with no tolerance.
 */
#include "vantil/motion/rolling_shutter.h"

#include <array>
#include <bit>

#include "support/test_heap.h"

namespace vtl::test {
namespace {

using RollingShutter = HeapTest;
using Values = std::array<double, 6>;

/// With few enough bits that all results are exact.
constexpr auto kMotion = std::bit_cast<vtl_MvecRolling>(Values{0x1p-8, -0.25, 3, 0x1p-7, 1.5, -6});

std::array<int32_t, 2> mapped(const vtl_MvecRolling& motion, int x, int y) {
  EXPECT_OK(vtl_MvecRolling_trans(&motion, &x, &y, x, y));
  return {x, y};
}

TEST_F(RollingShutter, LivesOnTheHeapAndDoesNotCompose) {
  vtl_MvecRolling* motion = vtl_create_MvecRolling(env);
  EXPECT_OK(vtl_MvecRolling_setIdentity(motion));
  // The refused product has to leave its output alone, because the next line still expects the
  // identity in it.
  EXPECT_EQ(vtl_MvecRolling_mult(motion, &kMotion, &kMotion), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(mapped(*motion, 5, -70000), (std::array{5, -70000}));
  EXPECT_OK(vtl_MvecRolling_setZero(motion));
  EXPECT_EQ(std::bit_cast<Values>(*motion), Values{});
  EXPECT_OK(vtl_destroy_MvecRolling(env, motion));
}

TEST_F(RollingShutter, MapsTowardZero) {
  // For y = 32, x becomes 10 + 4 - 8 + 3 = 9 and y becomes 8 + 48 - 6 = 50.
  EXPECT_EQ(mapped(kMotion, 10, 32), (std::array{9, 50}));
  EXPECT_EQ(mapped(kMotion, -3, 3), (std::array{0, -1}));  // (-0.71, -1.43)
}

TEST_F(RollingShutter, StaysTheSameMotionFromAnotherOriginOrAtAnotherScale) {
  vtl_MvecRolling motion;
  EXPECT_OK(vtl_MvecRolling_copy(&motion, &kMotion));
  EXPECT_OK(vtl_MvecRolling_changeOrigin(&motion, 100, 48));
  EXPECT_OK(vtl_MvecRolling_shift(&motion, 100, 48));
  // From the origin (100, 48), the point (110, 128) is (10, 80). The shift adds the origin back to
  // the result, so both sides give (145, 314).
  EXPECT_EQ(mapped(motion, 10, 80), mapped(kMotion, 110, 128));

  motion = kMotion;
  EXPECT_OK(vtl_MvecRolling_scale(&motion, 2 * 32768, 32768 / 2));
  // (20, 16) is (10, 32) doubled across and halved down, and its image (9, 50) becomes (18, 25) in
  // the same way.
  EXPECT_EQ(mapped(motion, 20, 16), (std::array{18, 25}));
}

}  // namespace
}  // namespace vtl::test
