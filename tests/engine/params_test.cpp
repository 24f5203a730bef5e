/*
 * Checks that the default parameters derive one level from the frame size, use it for the tracker
 * too, and set the scale to 1 << level.
 */
#include "vantil/engine/params.h"

#include "support/test_heap.h"

namespace vtl::test {
namespace {

TEST(EngineParams, TheLevelFollowsTheFrameSize) {
  // Height counts as well as width: 4032 x 3024 gives level 2, but 3000 x 4000 gives 3.
  const int cases[][3] = {{0, 0, 0},       {1279, 959, 0},  {480, 640, 0},    {1280, 720, 1},   {4032, 3024, 2},
                          {3000, 4000, 3}, {8000, 6000, 3}, {10240, 7680, 4}, {99999, 99999, 4}};
  for (const auto& [width, height, level] : cases) {
    vtl_ImageStab4Params params;
    ASSERT_OK(vtl_ImageStab4Params_setDefault(&params, width, height));
    EXPECT_EQ(std::tuple(params.level, params.tracker_level, params.scale), std::tuple(level, level, 1 << level))
        << width;
  }
  EXPECT_EQ(vtl_ImageStab4Params_setDefault(nullptr, 640, 480), VTL_STATUS_FAILURE);
}

}  // namespace
}  // namespace vtl::test
