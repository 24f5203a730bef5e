// Van Cittert's iteration: blur the estimate, and add to it what the result lacks of the image.
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/steps.h"

using namespace vtl;

vtl_Status vtl_ImageStab4_deconv(vtl_ImageStab4* engine, vtl_Image* image, double sigma, double sigma2) {
  constexpr int kIterations = 10;
  // Its plane 0 is taken as bytes, whatever the format says.
  if (!havePlanes(image) || !holds(*image, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  // All work happens in these two, so `image` stays intact as the reference for each pass, and
  // also if a pass fails.
  ScopedImage estimate(engine->env, image->width, image->height, VTL_FORMAT_UINT8);
  ScopedImage blurred(engine->env, image->width, image->height, VTL_FORMAT_UINT8);
  if (!estimate || !blurred) return VTL_STATUS_OUT_OF_MEMORY;

  for (int iteration = 0; iteration < kIterations; ++iteration) {
    const vtl_Image* previous = iteration == 0 ? image : &estimate;
    VTL_TRY(vtl_ImageStab4ImageFunc_blur_uint8(engine->executor, engine->env, &blurred, previous, sigma));
    // The blur is complete by now, so rows do not depend on each other. From the second pass on
    // `next` and `last` are the same row, and each vector is loaded before it is stored.
    VTL_TRY(forEachRow(engine->executor, image->height, [&](int y) {
      const auto row = [y](const vtl_Image& from) { return plane<uint8_t>(from).row(y); };
      uint8_t *next = row(estimate), *last = row(*previous), *wanted = row(*image), *got = row(blurred);
      simd::forEachVector<int16_t>(0, image->width, [&](int x, auto lanes) {
        // Needs signed 16 bits, as the sum runs from -255 to 510. Wanted 200, got 180 and last 250
        // make 270, stored as 255.
        const auto lack = simd::loadAs<int16_t>(lanes, wanted + x) - simd::loadAs<int16_t>(lanes, got + x);
        simd::storeSaturated(next + x, simd::loadAs<int16_t>(lanes, last + x) + lack);
      });
    }));
  }
  // Only here is the image overwritten, with the estimate smoothed by the second sigma.
  return vtl_ImageStab4ImageFunc_blur_uint8(engine->executor, engine->env, image, &estimate, sigma2);
}
