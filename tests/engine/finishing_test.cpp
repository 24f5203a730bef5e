/*
 * Exercises the steps that follow a merge: noise maps, denoising, sharpening, local contrast,
 * saturation and deconvolution. The fixture merges a single frame, so the input of the finishing
 * is known exactly and its output can be compared with a formula, with the noisy frame or with the
 * clean scene. Settings go into `params` before the merge, because merging starts with a new
 * engine. `frames` survives from one run to the next and has to be cleared before a changed recipe
 * takes effect. Several tests raise a memory allowance step by step to reach the failure paths.
 */
#include <cmath>
#include <numeric>

#include "engine/engine_fixture.h"
#include "support/log_capture.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/imageproc/gauss_blur.h"

namespace vtl::test {
namespace {

/// A burst of one frame, of an odd size with a tail of columns, whose merge is that frame.
class Finishing : public EngineTest {
 protected:
  Finishing() { recipe = {.frames = 1, .width = 171, .height = 129, .padding = 3}; }

  // A single frame needs no `solve`: slot 0 is merged as its own base. Changes made directly to
  // `engine` before this call are lost, since `begin` rebuilds it.
  void mergeFrame() {
    begin();
    takeIn();
    order[0] = 0;
    EXPECT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 1));
  }

  TestImage finishFrame() {
    mergeFrame();
    return finish();
  }

  // Clears `frames` so that each call shoots the current recipe anew. With null `passes` the
  // engine derives the passes from `params`.
  TestImage finishWithSecondDenoiser(const vtl_ImageStab4Denoiser2Params* passes) {
    frames.clear();
    mergeFrame();
    TestImage output = recipe.blank();
    EXPECT_OK(vtl_ImageStab4_setOutput(&engine, &output));
    EXPECT_OK(vtl_ImageStab4_noiseReduction2(&engine, passes));
    return output;
  }
};

TEST_F(Finishing, WithEverythingOffCopiesTheMerge) {
  // The capture starts before the merge, so the points up to 2253 come from earlier steps. The
  // next test captures after the merge, and its list starts at 2333.
  const LogCapture log;
  const TestImage output = finishFrame();
  EXPECT_TRUE(samePixels(output, recipe.shoot()[0]));
  EXPECT_EQ(log.lines("vantil_tervane_3"), (std::vector<std::string>{"2143", "2157", "2250", "1990", "2253", "2333",
                                                                     "2335", "3200", "3202", "3165", "3191", "3204"}));
}

TEST_F(Finishing, SharpeningAndContrastLogTheirTracePoints) {
  params.sharpness = params.contrast = 500;
  mergeFrame();
  const LogCapture log;
  finish();
  EXPECT_EQ(log.lines("vantil_tervane_3"),
            (std::vector<std::string>{"2333", "2335", "3200", "3202", "3083", "3105",        "3109",
                                      "3140", "3151", "3177", "2933", "2950", "2957 s=3000", "2959",
                                      "3024", "3026", "3033", "3179", "3191", "3204"}));
}

// A failed sharpening ends the finishing at once; the local contrast, failed or not, closes its own trace first.
TEST_F(Finishing, AFailureEndsTheTraceWhereItHappened) {
  params.sharpness = params.contrast = 500;
  const auto has = [](const std::vector<std::string>& lines, const char* point) {
    return std::find(lines.begin(), lines.end(), point) != lines.end();
  };
  int sharpeningFailures = 0, contrastFailures = 0;
  // Each round gives the finishing 512 bytes more, until it succeeds, so the failure moves through
  // its allocations one after another. Every round needs a new merge, as the previous finishing
  // has used up the engine's state.
  for (uint32_t bytes = 0;; bytes += 512) {
    mergeFrame();
    TestImage output = recipe.blank();
    ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &output));
    // Emptied in advance and left as valid empty images, so the run cannot live on the memory they
    // would return and small allowances still fail.
    for (vtl_Image* image : {&engine.smallFrame[0], &engine.warpImage}) {  // which the finishing would free first
      vtl_destruct_Image(image);
      vtl_construct_Image(image, env);
    }
    const LogCapture log;
    vtl_Status status;
    {
      // The limit ends with this block, so the checks below and the next merge have their memory
      // again.
      const Starvation starved(env, bytes);
      status = vtl_ImageStab4_noiseReduction(&engine);
    }
    const auto lines = log.lines("vantil_tervane_3");
    if (status == VTL_STATUS_OK) {
      EXPECT_EQ(lines.back(), "3204");
      break;
    }
    ASSERT_EQ(status, VTL_STATUS_OUT_OF_MEMORY) << bytes << " bytes";
    EXPECT_FALSE(has(lines, "3204")) << bytes << " bytes";
    // Point 3083 without 3151 means the sharpening began and did not end; 3191 must then be
    // missing, since the finishing returns at once.
    if (has(lines, "3083") && !has(lines, "3151")) {
      ++sharpeningFailures;
      EXPECT_FALSE(has(lines, "3191")) << bytes << " bytes";
    }
    if (has(lines, "3177")) {
      ++contrastFailures;
      EXPECT_EQ(std::vector(lines.end() - 2, lines.end()), (std::vector<std::string>{"3179", "3191"}))
          << bytes << " bytes";
    }
  }
  // Without these counts the test would also pass if no allowance had ever failed inside the two
  // filters.
  EXPECT_GT(sharpeningFailures, 0);
  EXPECT_GT(contrastFailures, 0);
}

TEST_F(Finishing, TheNoiseTableInterpolatesTheLevels) {
  float levels[11] = {0, 700, 170, 70, 30, 10, 5, 5, 5, 5, 5};
  const uint8_t* table = engine.noiseTable;
  ASSERT_OK(vtl_ImageStab4_setEpsilonValues(&engine, levels, 10));
  // Ten levels over 128 entries lie 12.8 apart, and the results agree with a scale of 255 / 700.
  // Entry 13 lies just past the first level: 700 - 0.0156 * 530 = 691.7, which gives 252. Levels
  // 10 and 5 give 4 and 2. The entries before the first level hold 255, although `levels[0]` is 0.
  EXPECT_EQ(std::tuple(table[0], table[12], table[13], table[64], table[128]), std::tuple(255, 255, 252, 4, 2));
  EXPECT_EQ(vtl_ImageStab4_setEpsilonValues(&engine, levels, 0), VTL_STATUS_BAD_ARGUMENT);

  // All-zero levels are valid input and clear the whole table, including the start that held 255
  // before.
  std::fill_n(levels, 11, 0.0f);
  ASSERT_OK(vtl_ImageStab4_setEpsilonValues(&engine, levels, 10));
  EXPECT_EQ(std::count(table, table + 129, 0), 129);
}

TEST_F(Finishing, TheMapsFollowTheMergedWeight) {
  recipe.frames = 4;
  params.sharpness = 900;
  begin();
  // With entry i equal to i, the map shows directly which table index each weight leads to.
  std::iota(engine.noiseTable, engine.noiseTable + 129, 0);
  const auto weights = plane<uint16_t>(engine.accumulator);
  for (int y = 0; y < weights.height; ++y) {
    // Columns repeat the weights 128, 256, 384 and 512, as if one to four frames had been merged
    // there at 128 each.
    for (int x = 0; x < weights.width; ++x) weights.at(x, y) = static_cast<uint16_t>(128 + x % 4 * 128);
  }

  engine.mergeCount = 4;
  // The step per frame agrees with 128 / (4 + mode), the 4 being `mergeCount`: mode 0 gives 32 and
  // mode 3 gives 18. A sum below one counts as one, hence 128 for -9, and INT32_MAX must give 0
  // without overflowing. The index stops at 128, the table's last entry.
  for (const auto& [mode, perFrame] : {std::pair(0, 32), {3, 18}, {-9, 128}, {INT32_MAX, 0}}) {
    engine.params.nr_mode = mode;
    ASSERT_OK(vtl_ImageStab4_applyTable(&engine));
    EXPECT_TRUE(
        matches(engine.smallNoiseMap, [step = perFrame](int x, int) { return std::min((x % 4 + 1) * step, 128); }));
  }

  // These fields stand in for a real merge, so that `finish` accepts the weights written by hand.
  engine.mergedCount = engine.composeCount = 4;
  engine.target = &inputs[0];
  finish();
  // The sharpening fills the map anew, from 0.4 to 1 times 128: the four columns hold 51.2, 76.8,
  // 102.4 and 128.
  EXPECT_TRUE(matches(
      engine.smallNoiseMap, [](int x, int) { return 51.2 + 76.8 * (x % 4) / 3; }, 1.001));
}

TEST_F(Finishing, SaturationScalesTheDistanceFromGrey) {
  for (const int curve : {0, 1}) {
    for (const int saturation : {0, 700, 1024, 2048, INT32_MAX}) {
      frames.clear();
      // `begin` shoots only into an empty `frames`, so this hand-made frame is the one that gets
      // merged.
      frames.emplace_back(recipe.blank()).generate([](int x, int y) { return x + y * 7; }, 1);
      params.chroma_curve = curve;
      params.saturation = saturation;
      const auto scale = [&](double colour, bool curved) {
        const double size = std::abs(colour) * saturation / 1024;
        // The curve weakens distances below 8 and leaves larger ones alone: 4 becomes 16 / 8 = 2.
        const double scaled = std::copysign(curved ? std::min(size * size / 8, size) : size, colour);
        return std::clamp(std::floor(scaled + 0.5), -128.0, 127.0);
      };
      const auto expected = [&](int x, int y) {
        const int colour = (x + y * 7) % 256 - 128;
        // With the curve on, the saturation applies twice, first curved, then plain. At 2048, a
        // distance of 3 grows to 6, is curved to 4.5 and rounded to 5, then doubled to 10, which
        // gives 138.
        return 128 + scale(curve ? scale(colour, true) : colour, false);
      };
      EXPECT_TRUE(matches(finishFrame(), expected, 0, 1)) << saturation << ", curve " << curve;
    }
  }
}

TEST_F(Finishing, LocalContrastRaisesDetailAboveTheNoise) {
  for (const auto& [contrast, strength] : {std::pair(100, 0.0), {2000, 0.0}, {1024, 5.0}, {1500, 99.0}}) {
    params.contrast = contrast;
    params.y_nr_strength = strength;
    const TestImage output = finishFrame();
    const vtl_Image luma = planeImage(frames[0], 0);
    TestImage surround(luma, 0);
    ASSERT_OK(vtl_ImageProc_pgaussBlur(&engine.imageProc, &surround, &luma, 30));

    // Detail smaller than the knee is cubed and so nearly vanishes, while larger detail is added
    // in proportion. With strength 5 and contrast 1024, a detail of 2 adds 0.32 and one of 10 adds
    // 10. Strengths 0 and 99 test both ends of the knee's range.
    const double knee = std::clamp(strength, 1.0, 8.0), gain = contrast / 1024.0;
    const auto expected = [&](int x, int y) {
      const double t = (frames[0].at(x, y) - surround.at(x, y)) / knee;
      return std::clamp(frames[0].at(x, y) + gain * knee * (std::abs(t) < 1 ? t * t * t : t), 0.0, 255.0);
    };
    EXPECT_TRUE(matches(output, expected, 1)) << contrast;
  }
}

TEST_F(Finishing, EachFilterActsOnItsOwnPlane) {
  recipe.scene.edge = 16;
  const TestImage clean = recipe.clean(0), noisy = recipe.shoot()[0];
  const struct {
    int32_t vtl_ImageStab4Params::*setting;
    int value, plane;
    bool lessNoise;
  } cases[] = {
      {&vtl_ImageStab4Params::y_nr_level, 200, 0, true},
      {&vtl_ImageStab4Params::spike_noise_level, 4, 0, true},
      {&vtl_ImageStab4Params::c_nr_times, 2, 1, true},
      {&vtl_ImageStab4Params::sharpness, 900, 0, false},
  };
  params.nr_mode = 7;  // one frame then counts as very noisy
  for (const auto& c : cases) {
    frames.clear();
    params.*c.setting = c.value;
    const TestImage output = finishFrame();
    // Back to 0 before the next case, so that each run has one filter on. The comparison of the
    // other plane below depends on it.
    params.*c.setting = 0;
    const double ratio = rmsError(output, clean, c.plane) / rmsError(noisy, clean, c.plane);
    EXPECT_TRUE(c.lessNoise ? ratio < 0.99 : ratio > 1.1) << "case " << &c - cases << ": " << ratio;
    EXPECT_TRUE(samePixels(planeImage(output, 1 - c.plane), planeImage(noisy, 1 - c.plane)));
  }
}

TEST_F(Finishing, TheSecondDenoiserRunsAtMostTenPasses) {
  recipe = {.frames = 1, .width = 96, .height = 64, .scene = {.edge = 64, .zoom = 2}};
  params.nr_mode = 7;
  params.y_nr_strength = params.c_nr_level = 3;
  std::fill_n(params.y_nr_modes, 3, 2);
  params.y_nr_times = params.c_nr_times = 10;
  const TestImage afterTen = finishWithSecondDenoiser(nullptr);
  params.y_nr_times = params.c_nr_times = 1000;
  // A thousand passes must equal ten. The noise check after it shows that the passes did
  // something, as two untouched outputs would be equal too.
  EXPECT_TRUE(samePixels(finishWithSecondDenoiser(nullptr), afterTen));
  EXPECT_LT(rmsError(afterTen, recipe.clean(0)), 0.8 * recipe.sigma);
}

TEST_F(Finishing, TheSecondDenoisersPassesFadeByAFifthEach) {
  recipe = {.frames = 1, .width = 96, .height = 64, .scene = {.edge = 64, .zoom = 2}};
  params.nr_mode = 7;
  params.y_nr_times = 4;
  params.c_nr_times = 2;
  params.spike_noise_level = 3;
  params.sharpness = 300;
  params.saturation = 1100;
  // Three modes serve four luma passes: the radii below are 1, 2, 3, and 3 again for the fourth.
  std::iota(params.y_nr_modes, params.y_nr_modes + 3, 1);
  // Each pass has 0.8 times the level of the one before. The strengths fade unrounded and are cut
  // only when stored: 128, 102.4, 81.92 and 65.54 give 128, 102, 81 and 65, whereas fading the
  // stored 81 would give 64.
  const vtl_ImageStab4Denoiser2Params byHand = {
      .spike_noise_level = 3,
      .y_nr_times = 4,
      .c_nr_times = 2,
      .y_radius = {1, 2, 3, 3},
      .c_radius = {8, 8},
      .y_points = {16, 16, 16, 16},
      .c_points = {16, 16},
      .c_center_weight = {4, 4},
      .y_center_weight = {3, 3, 3, 3},
      .y_level = {4, 3.2, 2.56, 2.048},
      .c_level = {2, 1.6},
      .y_strength = {128, 102, 81, 65},
      .sharpness = 300,
      .sharpness_sigma1 = 0.2,
      .sharpness_sigma2 = 0.6,
      .saturation = 1100,
  };
  EXPECT_TRUE(samePixels(finishWithSecondDenoiser(nullptr), finishWithSecondDenoiser(&byHand)));
}

TEST_F(Finishing, TheSecondDenoiserFailsWhenMemoryRunsOut) {
  recipe = {.frames = 1, .width = 96, .height = 64};
  params.y_nr_times = params.c_nr_times = 2;
  const TestImage expected = finishWithSecondDenoiser(nullptr);
  int failures = 0;
  for (uint32_t bytes = 0;; bytes += 256) {
    frames.clear();
    mergeFrame();
    TestImage output = recipe.blank();
    ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &output));
    // The output is allocated and set before the limit starts, so that only the denoiser itself
    // can run short.
    const Starvation starved(env, bytes);
    const vtl_Status status = vtl_ImageStab4_noiseReduction2(&engine, nullptr);
    if (status == VTL_STATUS_OK) {
      EXPECT_TRUE(samePixels(output, expected));
      break;
    }
    ASSERT_EQ(status, VTL_STATUS_OUT_OF_MEMORY) << bytes << " bytes";
    ++failures;
  }
  // Several allowances have to fail, or the loop would have shown little about the denoiser's own
  // allocations.
  EXPECT_GT(failures, 3);
}

TEST_F(Finishing, DeconvolutionUndoesABlur) {
  TestImage sharp(64, 48, VTL_FORMAT_UINT8), image(64, 48, VTL_FORMAT_UINT8, 3);
  Scene{}.render(sharp);
  ASSERT_OK(vtl_ImageStab4ImageFunc_blur_uint8(nullptr, env, &image, &sharp, 0.7));
  const double blurredError = rmsError(image, sharp);
  // The deconvolution works in place and `image` is not restored between attempts, so a failed
  // attempt that changed pixels would spoil the result measured below.
  expectCleanFailuresUntilItFits(env, [&] { return vtl_ImageStab4_deconv(&engine, &image, 0.7, 0.1); });
  EXPECT_LT(rmsError(image, sharp), blurredError / 2);
}

}  // namespace
}  // namespace vtl::test
