#include "vantil/guidedfilter/box_blur.h"

#include "support/naive_windows.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

TestImage blurred(decltype(&box_blur_u8) blur, const TestImage& src, int wx, int wy) {
  return runEveryWay(
      [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
        TestImage tmp(src, 2),
            colSum(src.width, 1, src.format == VTL_FORMAT_UINT8 ? VTL_FORMAT_UINT16 : VTL_FORMAT_INT32);
        return blur(out, in, &tmp, &colSum, wx, wy, on.queue);
      },
      src, InPlace::kYes);
}

TEST(QueueBoxBlur, EqualsTwoRoundedPasses) {
  const struct {
    int width, height, wx, wy;
  } cases[] = {{65, 9, 3, 5}, {7, 7, 4, 2}, {20, 5, 0, 1}, {99, 30, 41, 25}, {3, 2, 9, 127}};
  for (const auto& c : cases) {
    const auto expect = [&]<class T>(T, auto blur, vtl_ImageFormat format, int channels, int columnBits) {
      const TestImage src = randomImage(c.width, c.height, format);
      const Grid means = gridOf<T>(src).lineMeans(channels, 0, c.wx / 2, 15).lineMeans(0, 1, c.wy / 2, columnBits);
      EXPECT_TRUE(matches<T>(blurred(blur, src, c.wx, c.wy), means));
    };
    expect(uint8_t{}, box_blur_u8, VTL_FORMAT_UINT8, 1, 15);
    expect(uint8_t{}, box_blur_u88, VTL_FORMAT_UINT88, 2, 15);
    expect(uint16_t{}, box_blur_u16, VTL_FORMAT_UINT16, 1, 31);
  }
}

TEST(QueueBoxBlur, WhiteDarkensOnlyWhereTheReciprocalFallsShort) {
  const TestImage white = TestImage(40, 4, VTL_FORMAT_UINT8).generate([](int, int) { return 255; });
  for (const int window : {3, 5, 25, 101, 127})
    EXPECT_TRUE(samePixels(blurred(box_blur_u8, white, window, window), white));
  EXPECT_TRUE(matches(blurred(box_blur_u8, white, 99, 99), [](int, int) { return 253; }));
}

TEST(QueueBoxBlur, Refusals) {
  TestImage image(8, 8, VTL_FORMAT_UINT8), tmp(image), low(8, 7, VTL_FORMAT_UINT8), colSum(8, 1, VTL_FORMAT_UINT16);
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, nullptr, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(box_blur_u8(&image, &image, &low, &colSum, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, &colSum, 3, -1, nullptr), VTL_STATUS_BAD_ARGUMENT);
  image.height = tmp.height = 0;
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, &colSum, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  image.height = tmp.height = 8;
}

TEST(QueueBoxBlur, PlanesOfWordsOffTheirSamplesAreRefused) {
  const TestImage src = randomImage(12, 9, VTL_FORMAT_UINT16, 0, 3), dst(12, 9, VTL_FORMAT_UINT16);
  TestImage tmp(src, 1), colSum(13, 1, VTL_FORMAT_INT32);
  for (const bool ofTmp : {true, false}) {
    SCOPED_TRACE(ofTmp ? "tmp" : "colSum");
    expectRefusal(
        VTL_STATUS_BAD_ARGUMENT,
        [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
          vtl_Image rows = tmp, sums = colSum;
          (ofTmp ? rows : sums).plane0 += 1;
          return box_blur_u16(out, in, &rows, &sums, 3, 3, on.queue);
        },
        dst, src);
  }
}

TEST(QueueBoxBlur, AnImageWithPixelsAndANullPlaneIsRefusedAndNothingIsWritten) {
  const struct {
    decltype(&box_blur_u8) blur;
    vtl_ImageFormat format, sumFormat;
  } blurs[] = {{box_blur_u8, VTL_FORMAT_UINT8, VTL_FORMAT_UINT16},
               {box_blur_u88, VTL_FORMAT_UINT88, VTL_FORMAT_INT32},
               {box_blur_u16, VTL_FORMAT_UINT16, VTL_FORMAT_INT32}};
  for (const auto& [blur, format, sumFormat] : blurs) {
    for (int role = 0; role < 4; ++role) {  // dst, src, tmp, colSum
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", image " << role);
      TestImage dst(10, 6, format), tmp(dst), colSum(10, 1, sumFormat);
      const TestImage src = randomImage(10, 6, format), dstBefore = dst, tmpBefore = tmp, colSumBefore = colSum;
      std::array<vtl_Image, 4> images = {dst, src, tmp, colSum};
      images[role].plane0 = nullptr;
      EXPECT_EQ(blur(&images[0], &images[1], &images[2], &images[3], 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(dst, dstBefore));
      EXPECT_TRUE(samePixels(tmp, tmpBefore));
      EXPECT_TRUE(samePixels(colSum, colSumBefore));
    }
  }
}

}  // namespace
}  // namespace vtl::test
