/*
 * Checks how the detector's work images are made from byte images, by normalising and by halving,
 * and how feature points are picked from an image. Expected pixels come from formulas applied to
 * small known sources, so rounding and sampling positions are fixed exactly. Refused sources must
 * leave the destination image or the point list as it was.
 */
#include "vantil/mvecdetect/work_image.h"

#include "image/scoped_image.h"
#include "mvecdetect/detector_fixture.h"

namespace vtl::test {
namespace {

using WorkImage = HeapTest;

TEST_F(WorkImage, NormalisingRoundsEachRowDown) {
  // The rows' means are 13 and 20, so the mean is 16; their variances 30 and 59, so the deviation is 6.
  constexpr int kPixels[2][3] = {{10, 11, 20}, {12, 21, 27}};
  TestImage image(3, 2, VTL_FORMAT_UINT8, 2);
  image.generate([&](int x, int y) { return kPixels[y][x]; });
  // 16384 / 6 is cut to 2730 first, and the shift rounds toward minus infinity: pixel 10 gives 128
  // - 64 = 64, and pixel 27 gives 128 + 117 = 245.
  const auto expected = [&](int x, int y) { return 128 + ((kPixels[y][x] - 16) * 128 * (16384 / 6) >> 15); };

  ScopedImage out(env);
  ASSERT_OK(vtl_ImageUint8_normForMvecDetect(&out, &image));
  EXPECT_TRUE(matches(out, expected));
  // The in-place call comes last because it overwrites the source.
  ASSERT_OK(vtl_ImageUint8_normForMvecDetect(&image, &image));
  EXPECT_TRUE(samePixels(image, out));

  // An image of one value has a deviation of 0, so there is nothing to divide by and every pixel
  // becomes 128.
  const TestImage flat(5, 3, VTL_FORMAT_UINT8);
  ASSERT_OK(vtl_ImageUint8_normForMvecDetect(&out, &flat));
  EXPECT_TRUE(matches(out, [](int, int) { return 128; }));
}

TEST_F(WorkImage, ShrinkingKeepsWholeBlocksOnly) {
  TestImage ramp(11, 10, VTL_FORMAT_UINT8, 1);
  ramp.generate([](int x, int y) { return 2 * x + 20 * y; });
  ScopedImage out(env);
  ASSERT_OK(vtl_ImageUint8_shrink2ForMvecDetect(&out, &ramp));
  EXPECT_EQ(std::pair(out.width, out.height), std::pair(4, 4));
  // On a linear ramp the value tells where a sample is centred: 1.5 pixels past 2x and 2y, so the
  // first is 3 + 30 = 33.
  EXPECT_TRUE(matches(out, [](int x, int y) { return 2 * (2 * x + 1.5) + 20 * (2 * y + 1.5); }));
}

TEST_F(WorkImage, FeaturesComeStrongestFirstAndKeepClearOfTheBorder) {
  vtl_FeatPntList list;
  ASSERT_OK(vtl_construct_FeatPntList(&list, 80, env));
  const TestImage image = photograph(160, 120), low = photograph(160, 23);
  EXPECT_OK(vtl_calcFeatPntList(&list, &image, 40, 15, 1, kOneQ15, 4));
  EXPECT_EQ(list.count, 40);
  for (int previous = 255; const vtl_FeatPnt& point : pointsOf(list)) {
    // The exchange stores this strength for the next pass and returns the one before it; equal
    // strengths are allowed.
    EXPECT_LE(point.strength, std::exchange(previous, point.strength));
    EXPECT_TRUE(contains(image, point.x - 7, point.y - 7, 15, 15));
  }
  // Too low an image is no error: the call succeeds and drops the 40 points already in the list.
  EXPECT_OK(vtl_calcFeatPntList(&list, &low, 40, 15, 1, kOneQ15, 4));
  EXPECT_EQ(list.count, 0);
  vtl_destruct_FeatPntList(&list);
}

TEST_F(WorkImage, OnlyBytesAreTaken) {
  ScopedImage out(env);
  const TestImage words(8, 8, VTL_FORMAT_UINT16);
  for (auto operation : {vtl_ImageUint8_normForMvecDetect, vtl_ImageUint8_shrink2ForMvecDetect}) {
    EXPECT_EQ(operation(&out, &words), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(operation(&out, nullptr), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(WorkImage, ASourceWithPixelsAndNoPlaneIsRefusedAndNothingIsWritten) {
  ScopedImage out(env);
  // Only the size and format of the temporary are kept; its plane pointer is cleared before any
  // use.
  vtl_Image withoutPlane = TestImage(40, 40, VTL_FORMAT_UINT8);
  withoutPlane.plane0 = nullptr;
  for (auto operation : {vtl_ImageUint8_normForMvecDetect, vtl_ImageUint8_shrink2ForMvecDetect}) {
    EXPECT_EQ(operation(&out, &withoutPlane), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(out.plane0, nullptr);
  }
  EXPECT_EQ(vtl_ImageUint8_normForMvecDetect(&withoutPlane, &withoutPlane), VTL_STATUS_BAD_ARGUMENT);

  vtl_FeatPntList list;
  ASSERT_OK(vtl_construct_FeatPntList(&list, 4, env));
  const vtl_FeatPnt point = {.x = 7};
  vtl_FeatPntList_add(&list, &point);
  EXPECT_EQ(vtl_calcFeatPntList(&list, &withoutPlane, 4, 7, 1, kOneQ15, 4), VTL_STATUS_BAD_ARGUMENT);
  // A refusal keeps the earlier point, whereas a successful call starts the list afresh.
  EXPECT_EQ(list.count, 1);
  vtl_destruct_FeatPntList(&list);
}

}  // namespace
}  // namespace vtl::test
