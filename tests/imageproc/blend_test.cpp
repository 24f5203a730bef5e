/*
 * Compares the library's weighted blend of two images with a scalar formula evaluated for each
 * sample. Random and sample inputs go through the shared harness, and the formula works out afresh
 * what the destination should hold. The remaining cases expect refusals, for unsuitable formats or
 * sizes and for a destination that partly covers an input.
 */
#include "vantil/imageproc/blend.h"

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

constexpr int kLongRow = 301;

// The modulus is 129 rather than 128, so weights run from 0 to 128 inclusive and both ends of the
// mix occur.
TestImage weights(int width) {
  return TestImage(width, kHeight, kU8, 2).generate([](int x, int y) { return (7 * x + 31 * y) % 129; });
}

// Weight 128 returns a and weight 0 returns b under either rounding. With a = 255, b = 254 and
// weight 64 the sum is 32576, which gives 254 with rounding 0 and 255 with rounding 64.
int mix(int a, int b, int weight, int rounding) { return (a * weight + b * (128 - weight) + rounding) / 128; }

TEST(Blend, OneWeightAPixel) {
  const TestImage alpha = weights(kLongRow);
  const auto blend = [&](const Runtime& on, vtl_Image* dst, const vtl_Image* a) {
    // The second image is made only at kLongRow, so a source of another width is blended with
    // itself.
    if (a->width != kLongRow) return vtl_ImageProc_blend(on.proc, dst, a, a, &alpha);
    const TestImage b = randomImage(kLongRow, kHeight, a->format, 1, 2);
    return vtl_ImageProc_blend(on.proc, dst, a, &b, &alpha);
  };
  forEachPair({{kU8, kU8}, {kRgb, kRgb}, {kNv12, kNv12}, {kNv21, kNv21}}, blend, [&](vtl_ImageFormat format, auto) {
    const TestImage a = randomImage(kLongRow, kHeight, format), b = randomImage(kLongRow, kHeight, format, 1, 2);
    const TestImage dst = runEveryWay(blend, a, InPlace::kYes);
    const int step = format == kRgb ? 3 : 1, rounding = isSemiplanar(format) ? 64 : 0;
    for (int i = 0; i < planeCount(dst); ++i) {
      const auto expected = [&](int x, int y) {
        // RGB samples 3, 4 and 5 share the weight in column 1, and row 2 of a chroma plane takes
        // its weights from row 4.
        return mix(a.at(x, y, i), b.at(x, y, i), alpha.clampedAt(x / step, y << i), rounding);
      };
      EXPECT_TRUE(matches(dst, expected, 0, i));
    }
  });
}

TEST(Blend, TheBandedFormTakesAWeightForEachChannel) {
  const TestImage a = sampleImage(kRgb), b = sampleImage(kRgb, 2);
  // The banded form reads one weight per sample, so an RGB row needs three times the pixel width.
  // The narrow image, which has one weight per pixel, must be refused.
  const TestImage alpha = weights(3 * kWidth), narrowAlpha = weights(kWidth);
  const auto by = [&](const vtl_Image* weightImage) {
    return [&b, weightImage](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
      vtl_ImageProcBlendTask task = {on.proc, dst, src, &b, weightImage};
      return vtl_ImageProc_blendImageWrapper(&task);
    };
  };
  EXPECT_TRUE(matches(runEveryWay(by(&alpha), a, InPlace::kYes),
                      [&](int x, int y) { return mix(a.at(x, y), b.at(x, y), alpha.at(x, y), 64); }));
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, by(&narrowAlpha), a, a);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, by(&alpha), {kWidth, kHeight, kU8}, a);
}

TEST(Blend, TheDestinationMeetsTheSecondImageOnlyInPlaceAndNeverTheWeights) {
  const TestImage a = randomImage(kWidth, kHeight, kU8), alpha = weights(kWidth);
  // The sheet is two rows taller than an image, so lower, starting at row 2, ends exactly with it
  // and overlaps upper in all but two rows.
  Sheet sheet((kHeight + 2) * kWidth);
  const vtl_Image upper = sheet.image(kWidth, kHeight, kU8, {0}, {kWidth});
  const vtl_Image lower = sheet.image(kWidth, kHeight, kU8, {2 * kWidth}, {kWidth});
  const auto withSecond = [&](const Runtime& on, vtl_Image* dst, const vtl_Image* b) {
    return vtl_ImageProc_blend(on.proc, dst, &a, b, &alpha);
  };
  expectOnSheet(Outcome::kRefused, withSecond, sheet, lower, upper);
  expectOnSheet(Outcome::kAsApart, withSecond, sheet, upper, upper);
  expectOnSheet(
      Outcome::kRefused,
      [&](const Runtime& on, vtl_Image* dst, const vtl_Image* weightImage) {
        return vtl_ImageProc_blend(on.proc, dst, &a, &a, weightImage);
      },
      sheet, lower, upper);
}

}  // namespace
}  // namespace vtl::test
