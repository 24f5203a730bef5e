// An engine with a small burst, for tests of its steps.
#pragma once

#include "support/burst.h"
#include "support/test_heap.h"
#include "vantil/engine/steps.h"

namespace vtl::test {

/// Set `recipe` and `params`, then `begin`. By default nothing is cropped, sorted or finished.
class EngineTest : public HeapTest {
 protected:
  EngineTest() {
    vtl_construct_ImageStab4(&engine, env);
    vtl_ImageStab4Params_setDefault(&params, recipe.width, recipe.height);
    params.auto_scaling = params.auto_sorting = params.sharpness = 0;
  }
  ~EngineTest() override { vtl_destruct_ImageStab4(&engine); }

  /// Starts a burst on a new engine, and shoots the frames unless the test has.
  void begin() {
    if (frames.empty()) frames = recipe.shoot();
    inputs.assign(frames.begin(), frames.end());
    vtl_destruct_ImageStab4(&engine);
    vtl_construct_ImageStab4(&engine, env);
    const float levels[] = {0, 700, 170, 70, 30};
    ASSERT_OK(vtl_ImageStab4_setEpsilonValues(&engine, levels, 4));
    ASSERT_OK(vtl_ImageStab4_init(&engine, recipe.width, recipe.height, std::ssize(frames), &params));
    ASSERT_OK(vtl_ImageStab4_clean(&engine));
  }

  void takeIn() {
    for (int i = 0; i < std::ssize(inputs); ++i) ASSERT_OK(vtl_ImageStab4_setImage(&engine, &inputs[i], i));
  }

  TestImage finish() {
    TestImage output = recipe.blank();
    EXPECT_OK(vtl_ImageStab4_setOutput(&engine, &output));
    EXPECT_OK(vtl_ImageStab4_noiseReduction(&engine));
    return output;
  }

  BurstRecipe recipe = {.width = 320, .height = 240, .padding = 3};
  vtl_ImageStab4Params params;
  vtl_ImageStab4 engine;
  std::vector<TestImage> frames;
  std::vector<vtl_Image> inputs;
  int32_t order[VTL_IMAGESTAB4_SLOTS];
};

}  // namespace vtl::test
