/*
 * Compares the engine's 2:1 and 4:1 shrinks with box means computed pixel by pixel, on the worker
 * pool and on the queue. `boxMeans` is the reference for single steps and, applied repeatedly, for
 * the chain that `shrinkImage` makes, whose remainder is compared with the library's own resize.
 * `runEveryWay` runs each operation, and `expectRefusal` covers the sizes and formats that are not
 * taken.
 */
#include "vantil/engine/ops/shrink.h"

#include "support/operation_harness.h"
#include "vantil/imageproc/resize.h"

namespace vtl::test {
namespace {

constexpr vtl_ImageFormat kFrame = VTL_FORMAT_YUV420_SEMIPLANAR;

TestImage boxMeans(const TestImage& src, int factor, int width, int height) {
  TestImage means(width, height, src.format);
  for (int index = 0; index < planeCount(src); ++index) {
    // Plane 1 holds interleaved pairs, so its index also gives the bytes per pixel: 1 for luma, 2
    // for chroma.
    const int channels = index + 1, columns = plane<uint8_t>(src, index).width / channels;
    const auto mean = [&](int byte, int y) {
      // Starting from half the divisor rounds the mean: the values 1, 1, 2 and 2 give (2 + 6) / 4
      // = 2.
      int sum = factor * factor / 2;
      for (int i = 0; i < factor * factor; ++i) {
        // Clamping counts whole pairs, not bytes, so a repeated edge keeps its two components
        // apart. A frame 74 wide has 37 chroma pairs, but its 19 halved ones reach for pair 37,
        // which becomes 36.
        const int column = clampIndex(byte / channels * factor + i % factor, columns);
        sum += src.clampedAt(column * channels + byte % channels, y * factor + i / factor, index);
      }
      return sum / (factor * factor);
    };
    means.generate(mean, index);
  }
  return means;
}

const struct {
  int factor;
  Operation run;
} kShrinks[] = {
    {2, [](auto& on, auto dst, auto src) { return vtl_ImageStab4ImageFunc_shrink2(on.pool, dst, src); }},
    {2, [](auto& on, auto dst, auto src) { return vtl_ImageStab4ImageFunc_shrink2_PEL(on.queue, dst, src); }},
    {4, [](auto& on, auto dst, auto src) { return vtl_ImageStab4ImageFunc_shrink4(on.pool, dst, src); }},
};

vtl_Status shrinkImage(const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
  return vtl_ImageStab4ImageFunc_shrinkImage(on.pool, on.queue, dst, src);
}

TEST(EngineShrink, MakesRoundedMeansAtEvenAndOddSizes) {
  for (const auto& [factor, run] : kShrinks) {
    for (const vtl_ImageFormat format : {kFrame, vtl_ImageFormat{VTL_FORMAT_UINT8}}) {
      for (const auto& [width, height] : {std::pair{70, 18}, {37, 5}, {1, 1}}) {
        const TestImage src = randomImage(width * factor, height * factor, format);
        EXPECT_TRUE(
            samePixels(runEveryWay(run, TestImage(width, height, format), src), boxMeans(src, factor, width, height)));
      }
    }
  }
}

TEST(EngineShrink, AGreyDestinationTakesTheLumaOfAFrame) {
  for (const auto& [factor, run] : kShrinks) {
    // The reference keeps its chroma, but only its luma is compared, since the destination has no
    // other plane.
    const TestImage src = randomImage(18 * factor, 6 * factor, kFrame), means = boxMeans(src, factor, 18, 6);
    EXPECT_TRUE(matches(runEveryWay(run, TestImage(18, 6, VTL_FORMAT_UINT8), src),
                        [&](int x, int y) { return means.at(x, y); }));
  }
}

TEST(EngineShrink, ChainsStepsToAnySize) {
  const TestImage src = randomImage(162, 120, kFrame);
  const auto shrunk = [&](int width, int height) {
    return runEveryWay(shrinkImage, TestImage(width, height, kFrame), src);
  };
  const auto resized = [](const TestImage& from, int width, int height) {
    const auto resize = [](auto& on, auto dst, auto image) { return vtl_ImageProc_resizeImage(on.proc, dst, image); };
    return runEveryWay(resize, TestImage(width, height, kFrame), from);
  };
  // 162 / 4 is 40, so the first step reads 160 columns and the last two do not enter the result.
  EXPECT_TRUE(samePixels(shrunk(20, 15), boxMeans(boxMeans(src, 4, 40, 30), 2, 20, 15)));
  // A 4:1 step would leave 30 rows, fewer than the 40 wanted, so one 2:1 step is followed by a
  // resize.
  EXPECT_TRUE(samePixels(shrunk(40, 40), resized(boxMeans(src, 2, 80, 60), 40, 40)));
  // Even a 2:1 step would leave only 60 of the 62 rows, so the source is resized directly,
  // although its width shrinks about eightfold.
  EXPECT_TRUE(samePixels(shrunk(20, 62), resized(src, 20, 62)));
}

// A frame of 1 x 1 has no chroma for a last bilinear resize to write, which fails before its luma is written. Sources
// whose last step halves exactly, such as 2 x 2 and 37 x 37, take box means instead.
TEST(EngineShrink, IntoAFrameWithoutChromaWritesNothing) {
  for (const int side : {3, 16}) {
    expectRefusal(VTL_STATUS_FAILURE, shrinkImage, TestImage(1, 1, kFrame), randomImage(side, side, kFrame));
  }
}

TEST(EngineShrink, Refusals) {
  const TestImage frame(16, 16, kFrame);
  for (const Operation& run : {kShrinks[0].run, kShrinks[1].run, kShrinks[2].run, Operation(shrinkImage)}) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, run, TestImage(4, 4, VTL_FORMAT_RGB888),
                  TestImage(16, 16, VTL_FORMAT_RGB888));
    // A destination without columns has to be refused by the single steps and by the chain alike.
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, run, TestImage(0, 4, kFrame), frame);
  }
}

}  // namespace
}  // namespace vtl::test
