// Loads damaged feature data and, if it is accepted, tracks a frame with it.
//
// Random bytes would be refused at the first word, so an input is settings and a list of edits to a sound block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "image/scoped_image.h"
#include "support/scene.h"
#include "vantil/tracking/feature_data.h"

namespace vtl::test {
namespace {

constexpr int kWidth = 64, kHeight = 56;  // and a second level of 31 x 27

/// A block has no length, so the loader may read as much as the largest one has: three lists, each with at most a
/// record for every 4 x 4 pixels, and a level.
constexpr size_t kLargestBlock = 3 * 4 + 3 * (4 + kWidth * kHeight / 16 * 140) + kWidth * kHeight;

void require(bool condition) {
  if (!condition) std::abort();
}

void configure(vtl_FeatTracker& tracker, FuzzedDataProvider& input) {
  tracker.pointsPerLevel = 24;
  tracker.blockType = input.ConsumeIntegralInRange<int>(VTL_BLOCK_ICIA7X7, VTL_BLOCK_HYBRID2);
  tracker.fitterType = input.ConsumeIntegralInRange<int>(VTL_MILSM_RIGID, VTL_MILSM_ROTATION_FIXED_POINT);
  // Random sampling is too slow here.
  tracker.fitMode = input.PickValueInArray(
      {VTL_FIT_PLAIN, VTL_FIT_WEIGHTED, VTL_FIT_TWO_PASS, VTL_FIT_SUBPIXEL, VTL_FIT_MULTI_LEVEL});
  tracker.globalSearch = input.ConsumeIntegralInRange(-1, 1);
  tracker.searchRadiusRatio = kOneQ15 / 16;
  tracker.radii[1] = 1;
  tracker.fullResolution = input.ConsumeBool();
  tracker.useBrightnessTable = input.ConsumeBool();
}

void fuzz(vtl_Env* env, FuzzedDataProvider& input) {
  static uint8_t pixels[2][kWidth * kHeight];
  ScopedImage base(env), frame(env);
  vtl_Image_init(&base, kWidth, kHeight, pixels[0], VTL_FORMAT_UINT8);
  vtl_Image_init(&frame, kWidth, kHeight, pixels[1], VTL_FORMAT_UINT8);
  static bool isRendered = false;
  if (!std::exchange(isRendered, true)) {
    const Scene scene = {.contrast = 3};
    scene.render(base, {}, 4);
    scene.render(frame, {1.5, -0.5}, 4, 1);
  }

  vtl_FeatTracker tracker;
  vtl_construct_FeatTracker(&tracker, env);
  configure(tracker, input);
  const bool withImage = input.ConsumeBool();
  std::vector<uint8_t> block(kLargestBlock);
  uint32_t size = 0;
  require(vtl_FeatTracker_init(&tracker, kWidth, kHeight) == VTL_STATUS_OK);
  require(vtl_FeatTracker_setBaseImage(&tracker, &base) == VTL_STATUS_OK);
  require(vtl_FeatTracker_getFeatDataSize(&tracker, &size, withImage) == VTL_STATUS_OK);
  require(vtl_FeatTracker_dumpFeatData(&tracker, block.data(), withImage) == VTL_STATUS_OK);

  for (int edits = input.ConsumeIntegralInRange(0, 32); edits > 0; --edits) {
    const uint32_t word = input.ConsumeIntegralInRange<uint32_t>(0, size / 4 - 1);
    input.ConsumeData(&block[4 * word], input.ConsumeIntegralInRange(1, 4));
  }

  require(vtl_FeatTracker_init(&tracker, kWidth, kHeight) == VTL_STATUS_OK);
  const vtl_Status loaded = vtl_FeatTracker_loadFeatData(&tracker, block.data());
  const vtl_Status tracked = vtl_FeatTracker_addImage(&tracker, &frame);
  require(loaded == VTL_STATUS_OK || (loaded == VTL_STATUS_BAD_ARGUMENT && tracked == VTL_STATUS_BAD_STATE));
  vtl_destruct_FeatTracker(&tracker);
}

}  // namespace
}  // namespace vtl::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t region[1 << 19];
  vtl_Env env;
  vtl_construct_Env(&env, region, sizeof region);
  FuzzedDataProvider input(data, size);
  vtl::test::fuzz(&env, input);
  vtl::test::require(vtl_destruct_Env(&env) == VTL_STATUS_OK);  // nothing has leaked
  return 0;
}
