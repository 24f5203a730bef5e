// How closely the engine's motions follow a synthetic hand-held burst, in full-size pixels.
#include <cmath>

#include "support/burst.h"
#include "support/homography.h"
#include "support/test_heap.h"
#include "vantil/engine/engine.h"
#include "vantil/engine/steps.h"

namespace vtl::test {
namespace {

constexpr Scene kSharp = {.edge = 2}, kSmooth = {.edge = 16};

struct Misalignment {
  double rms;      // over a grid of 9 x 9 points that spans the frame
  double worst;    // at a corner
  int weakPoints;  // of a hybrid, on the finest level
};

/// Tracks every frame of a burst into the first with the default settings, but with matchers of `kind`.
Misalignment misalignmentOf(const BurstRecipe& recipe, const std::vector<TestImage>& frames,
                            vtl_FeatTrackerBlockType kind) {
  const int width = recipe.width, height = recipe.height;
  vtl_ImageStab4Params params;
  vtl_ImageStab4Params_setDefault(&params, width, height);
  params.auto_scaling = params.auto_sorting = 0;
  TestHeap heap(vtl_ImageStab4_getBufferSize(width, height, recipe.frames, recipe.format, &params));
  vtl_ImageStab4 engine;
  vtl_construct_ImageStab4(&engine, heap.env());
  engine.featTracker.blockType = kind;
  EXPECT_OK(vtl_ImageStab4_init(&engine, width, height, recipe.frames, &params));
  for (const TestImage& frame : frames) EXPECT_OK(vtl_ImageStab4_addImage(&engine, &frame));
  EXPECT_OK(vtl_ImageStab4_solve(&engine, 0));

  Misalignment found = {};
  double squares = 0;
  for (int i = 1; i < recipe.frames; ++i) {
    EXPECT_EQ(engine.failureCode[i], 0) << "frame " << i;
    const auto truth = [&](double x, double y) {
      const auto [tx, ty] = handHeld(i).find(x, y, width, height);
      return Point{tx, ty};
    };
    const auto motion = [&](double x, double y) { return mapped(engine.motion[i], {x, y}); };
    found.worst = std::max(found.worst, worstCorner({0, 0}, {width - 1.0, height - 1.0}, motion, truth));
    for (int row = 0; row <= 8; ++row) {
      for (int column = 0; column <= 8; ++column) {
        const double x = (width - 1.0) * column / 8, y = (height - 1.0) * row / 8;
        const Point a = motion(x, y), b = truth(x, y);
        squares += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
      }
    }
  }
  found.rms = std::sqrt(squares / ((recipe.frames - 1) * 81));
  const vtl_FeatTrackerFPList& points = engine.featTracker.pointLists[0];
  for (int i = 0; kind == VTL_BLOCK_HYBRID2 && i < points.count; ++i) {
    found.weakPoints += points.blocks[i].subType != VTL_BLOCK_ICIA7X7;
  }
  vtl_destruct_ImageStab4(&engine);
  return found;
}

struct Case {
  int width, height;
  Scene scene;
  double rms, worst;  // at most, with the default matchers
};

/// Nearly every point of these bursts is weak, so the default hybrid aligns it to whole pixels of the reduced frame,
/// where gradients alone would follow it to a fraction of one.
void expectMisalignment(const Case& c) {
  SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", edges of " << c.scene.edge);
  const BurstRecipe recipe = {.frames = 8, .width = c.width, .height = c.height, .scene = c.scene};
  const std::vector<TestImage> frames = recipe.shoot();
  const Misalignment hybrid = misalignmentOf(recipe, frames, VTL_BLOCK_HYBRID2);
  EXPECT_LT(hybrid.rms, c.rms);
  EXPECT_LT(hybrid.worst, c.worst);
  EXPECT_GE(hybrid.weakPoints, 89);
  const Misalignment gradients = misalignmentOf(recipe, frames, VTL_BLOCK_ICIA7X7);
  EXPECT_LT(gradients.rms, 0.2);
  EXPECT_LT(gradients.rms * 3, hybrid.rms);
}

TEST(Alignment, WeakPointsAreAlignedToWholePixelsOfTheReducedFrame) {
  for (const Case& c : {Case{640, 480, kSharp, 0.3, 0.6}, Case{640, 480, kSmooth, 1, 2.7},
                        Case{1280, 960, kSharp, 0.7, 1.4}, Case{1280, 960, kSmooth, 0.6, 1.45}}) {
    expectMisalignment(c);
  }
}

TEST(Alignment, AtFullSizeWeakPointsAreAlignedToFourPixels) {
  for (const Case& c : {Case{4000, 3000, kSharp, 1.1, 2.7}, Case{4000, 3000, kSmooth, 1.1, 2.95}}) {
    expectMisalignment(c);
  }
}

}  // namespace
}  // namespace vtl::test
