/*
 * Turns the accumulated merge weights into byte maps that steer noise reduction and sharpening.
 * The caller's levels are first resampled into `noiseTable`, which `vtl_ImageStab4_applyTable`
 * then looks up by each pixel's share of merged frames. That step and the sharpening map both
 * overwrite `smallNoiseMap`, so a noise map wanted at full size has to be enlarged before the
 * sharpening map is made.
 */
#include "engine/noise_map.h"

#include <algorithm>
#include <bit>

#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/frames.h"
#include "image/member_image.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/engine/steps.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/scalar_arithmetic.h"

namespace vtl {

vtl_Status enlargeNoiseMap(vtl_ImageStab4& engine) {
  VTL_TRY(allocateImage(engine.fullNoiseMap, engine.width, engine.height, VTL_FORMAT_UINT8));
  return vtl_ImageProc_resizeImage(&engine.imageProc, &engine.fullNoiseMap, &engine.smallNoiseMap);
}

vtl_Status makeSharpeningMap(vtl_ImageStab4& engine) {
  // The shift that brings the weight of all announced frames down to 128 at most.
  const int shift = std::max<int>(2, std::bit_width(static_cast<unsigned>(engine.frameCount - 1)));
  VTL_TRY(vtl_ImageProc_n_shift(&engine.imageProc, &engine.smallNoiseMap, &engine.accumulator, shift));

  const double floor = engine.params.sharpness_min_ratio * kOneQ7;
  const int baseWeight = kOneQ7 >> shift;
  // The small addend keeps the division below defined when only one frame was composed. For 6
  // frames the shift is 3, the base weighs 16 and the others 80; with a floor of 32, weight 50
  // gives 32 + 96 * 34 / 80 = 72.8, stored as 72.
  const double othersWeight = ((engine.composeCount - 1) * kOneQ7 >> shift) + 1e-9;
  uint8_t table[256];
  for (int weight = 0; weight < 256; ++weight) {
    table[weight] = truncateTo<uint8_t>(floor + (kOneQ7 - floor) * std::max(weight - baseWeight, 0) / othersWeight);
  }
  trace(3105);
  VTL_TRY(vtl_ImageStab4ImageFunc_table(engine.pel, &engine.smallNoiseMap, &engine.smallNoiseMap, table));
  trace(3109);
  return VTL_STATUS_OK;
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4_setEpsilonValues(vtl_ImageStab4* engine, const float* levels, int32_t n) {
  if (!engine || !levels || !isFrameCount(n)) return VTL_STATUS_BAD_ARGUMENT;

  float largest = 0;
  // Entry 0 is not read, so `levels` needs n + 1 entries.
  for (int i = 1; i <= n; ++i) largest = std::max(largest, levels[i]);
  const auto strength = [&](int frames) { return largest > 0 ? levels[std::clamp(frames, 1, n)] * 255 / largest : 0; };

  for (int share = 0; share <= kOneQ7; ++share) {
    // With n = 4, share 40 is 160 / 128 frames: 1 whole and a fraction of 0.25 towards 2. The
    // clamp in `strength` covers both ends, 0 frames and n + 1.
    const int frames = share * n / kOneQ7;
    const float fraction = static_cast<float>(share * n % kOneQ7) / kOneQ7;
    const auto between = static_cast<float>((1.0 - fraction) * strength(frames) + fraction * strength(frames + 1));
    engine->noiseTable[share] = truncateTo<uint8_t>(between + 0.5);
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4_applyTable(vtl_ImageStab4* engine) {
  if (!engine->accumulator.plane0) return VTL_STATUS_BAD_STATE;
  const auto weights = plane<const uint16_t>(engine->accumulator);
  VTL_TRY(allocateImage(engine->smallNoiseMap, weights.width, weights.height, VTL_FORMAT_UINT8));
  trace(2333);

  const int64_t frames = std::max<int64_t>(int64_t{engine->mergeCount} + engine->params.nr_mode, 1);
  // Rounded 128 / frames: 6 frames give 130 / 6 = 21.
  const auto perFrame = static_cast<int32_t>(((frames - 1) / 2 + kOneQ7) / frames);  // Q7
  VTL_TRY(forEachRow(engine->executor, weights.height, [&](int y) {
    const uint16_t* weight = weights.row(y);
    uint8_t* share = plane<uint8_t>(engine->smallNoiseMap).row(y);
    simd::forEachVector<uint16_t>(0, weights.width, [&](int x, auto lanes) {
      // Widened first, as a 16-bit weight times up to 128 needs 32 bits.
      const auto scaled = simd::narrow(simd::widen(simd::load(lanes, weight + x)) * perFrame >> 7);
      simd::store(share + x, simd::clamp(scaled, 0, kOneQ7));
    });
  }));
  trace(2335);

  // The lookup takes 256 entries; shares were clamped to 128, so the zeros past the noise table
  // are not reached.
  uint8_t table[256] = {};
  std::copy_n(engine->noiseTable, VTL_IMAGESTAB4_NOISE_TABLE_SIZE, table);
  return vtl_ImageStab4ImageFunc_table(engine->pel, &engine->smallNoiseMap, &engine->smallNoiseMap, table);
}
