/*
 * Checks three box blurs, for bytes, byte pairs and 16-bit values, against a slow reference and
 * against calls they must refuse. The reference averages along rows first and then averages those
 * means down the columns, so the rounding between the passes is part of the expected result.
 * Accepted calls mostly go through one helper that supplies the scratch images, while refusal
 * tests call a blur with a single argument spoiled. Those that look for writes keep copies of the
 * images from before the call and compare them afterwards.
 */
#include "vantil/guidedfilter/box_blur.h"

#include <limits>

#include "guidedfilter/page_end_image.h"
#include "support/naive_windows.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

// Runs a blur through the harness and returns its result. The three blurs share one signature, so
// the type of the byte version serves for each. The scratch images are made inside the callback,
// so no call sees what an earlier one left in them.
TestImage blurred(decltype(&box_blur_u8) blur, const TestImage& src, int wx, int wy) {
  return runEveryWay(
      [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
        // The column sums have one entry per pixel of a row. Bytes need one 16-bit sum per column;
        // a UINT88 pixel needs two of these, which fill the 4 bytes of an INT32 entry, and a
        // 16-bit sample needs one 32-bit sum.
        TestImage tmp(src, 2),
            colSum(src.width, 1, src.format == VTL_FORMAT_UINT8 ? VTL_FORMAT_UINT16 : VTL_FORMAT_INT32);
        return blur(out, in, &tmp, &colSum, wx, wy, on.queue);
      },
      src, InPlace::kYes);
}

// The sizes include even windows, a window of 0 and windows larger than the image. A window is
// taken as its half to either side of the pixel, so 4 covers 2 * (4 / 2) + 1 = 5 samples and 0
// covers just the pixel itself.
TEST(QueueBoxBlur, EqualsTwoRoundedPasses) {
  const struct {
    int width, height, wx, wy;
  } cases[] = {{65, 9, 3, 5}, {7, 7, 4, 2}, {20, 5, 0, 1}, {99, 30, 41, 25}, {3, 2, 9, 127}};
  for (const auto& c : cases) {
    // The first argument only carries the sample type T; its value is not used.
    const auto expect = [&]<class T>(T, auto blur, vtl_ImageFormat format, int channels, int columnBits) {
      const TestImage src = randomImage(c.width, c.height, format);
      // The row pass steps by the number of channels, so that a UINT88 sample is averaged with
      // neighbours of its own channel. The last argument is the precision of the reciprocal in
      // bits: 15 for rows, and for columns 15 with bytes or 31 with 16-bit values.
      const Grid means = gridOf<T>(src).lineMeans(channels, 0, c.wx / 2, 15).lineMeans(0, 1, c.wy / 2, columnBits);
      EXPECT_TRUE(matches<T>(blurred(blur, src, c.wx, c.wy), means));
    };
    expect(uint8_t{}, box_blur_u8, VTL_FORMAT_UINT8, 1, 15);
    expect(uint8_t{}, box_blur_u88, VTL_FORMAT_UINT88, 2, 15);
    expect(uint16_t{}, box_blur_u16, VTL_FORMAT_UINT16, 1, 31);
  }
}

// Dividing by multiplying with a truncated 15-bit reciprocal loses a little. For a window of 3 it
// is 32768 / 3 = 10922, and 255 * 3 * 10922 / 32768 = 254.98 still rounds to 255.
TEST(QueueBoxBlur, WhiteDarkensOnlyWhereTheReciprocalFallsShort) {
  const TestImage white = TestImage(40, 4, VTL_FORMAT_UINT8).generate([](int, int) { return 255; });
  for (const int window : {3, 5, 25, 101, 127})
    EXPECT_TRUE(samePixels(blurred(box_blur_u8, white, window, window), white));
  // For 99 the reciprocal is 330 instead of 330.99. The row pass gives 255 * 99 * 330 / 32768 =
  // 254.2, so 254, and the column pass turns that into 253.2, so 253.
  EXPECT_TRUE(matches(blurred(box_blur_u8, white, 99, 99), [](int, int) { return 253; }));
}

TEST(QueueBoxBlur, Refusals) {
  TestImage image(8, 8, VTL_FORMAT_UINT8), tmp(image), low(8, 7, VTL_FORMAT_UINT8), colSum(8, 1, VTL_FORMAT_UINT16);
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, nullptr, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // The scratch image is one row shorter than the source, 7 instead of 8.
  EXPECT_EQ(box_blur_u8(&image, &image, &low, &colSum, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, &colSum, 3, -1, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // Both heights change together, so that the sizes still agree and the empty image is the only
  // thing left to refuse.
  image.height = tmp.height = 0;
  EXPECT_EQ(box_blur_u8(&image, &image, &tmp, &colSum, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
  image.height = tmp.height = 8;
}

TEST(QueueBoxBlur, PlanesOfWordsOffTheirSamplesAreRefused) {
  const TestImage src = randomImage(12, 9, VTL_FORMAT_UINT16, 0, 3), dst(12, 9, VTL_FORMAT_UINT16);
  // The 13th entry is spare: 12 sums of 4 bytes, moved by one byte, still end inside the buffer,
  // so only the odd address is wrong.
  TestImage tmp(src, 1), colSum(13, 1, VTL_FORMAT_INT32);
  for (const bool ofTmp : {true, false}) {
    SCOPED_TRACE(ofTmp ? "tmp" : "colSum");
    expectRefusal(
        VTL_STATUS_BAD_ARGUMENT,
        [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
          // These are copies of the descriptors, which point at the same pixels. Moving a plane by
          // one byte here leaves the images outside the callback as they were for the next run.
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
      // Slicing to plain descriptors lets one plane pointer be cleared while the test images keep
      // theirs. The other descriptors still point at the real pixels, so a write before the
      // refusal would show in the comparisons below.
      std::array<vtl_Image, 4> images = {dst, src, tmp, colSum};
      images[role].plane0 = nullptr;
      EXPECT_EQ(blur(&images[0], &images[1], &images[2], &images[3], 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(dst, dstBefore));
      EXPECT_TRUE(samePixels(tmp, tmpBefore));
      EXPECT_TRUE(samePixels(colSum, colSumBefore));
    }
  }
}

// The limits come from the largest unsigned sums: 257 * 255 = 65535 in 16 bits, and 16,843,009 *
// 255 = 65,537 * 65535 = 4,294,967,295 in 32 bits.
TEST(QueueBoxBlur, AWindowWhoseSumsDoNotFitTheirTypeIsRefusedAndNothingIsWritten) {
  // Rows are summed in 32 bits, the columns of bytes in 16 and those of 16-bit values in 32: at most 257 bytes of 255
  // a column, 16,843,009 a row, and 65,537 values of 65535 either way. A window that large is still right on white.
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  const struct {
    decltype(&box_blur_u8) blur;
    vtl_ImageFormat format;
    int wx, wy;
    // Decided by the odd window really used, not by the number passed. A height of 258 means 259
    // samples and is too large, while a width of 16,843,008 means 16,843,009 and just fits.
    bool fits;
  } cases[] = {
      {box_blur_u8, VTL_FORMAT_UINT8, 1, 257, true},          {box_blur_u8, VTL_FORMAT_UINT8, 3, 258, false},
      {box_blur_u8, VTL_FORMAT_UINT8, 16'843'009, 3, true},   {box_blur_u8, VTL_FORMAT_UINT8, 16'843'010, 1, false},
      {box_blur_u8, VTL_FORMAT_UINT8, kMost, 1, false},       {box_blur_u8, VTL_FORMAT_UINT8, 1, 65'536, false},
      {box_blur_u88, VTL_FORMAT_UINT88, 3, 257, true},        {box_blur_u88, VTL_FORMAT_UINT88, 1, 258, false},
      {box_blur_u88, VTL_FORMAT_UINT88, 16'843'008, 1, true}, {box_blur_u88, VTL_FORMAT_UINT88, 16'843'011, 1, false},
      {box_blur_u16, VTL_FORMAT_UINT16, 65'537, 3, true},     {box_blur_u16, VTL_FORMAT_UINT16, 65'538, 1, false},
      {box_blur_u16, VTL_FORMAT_UINT16, 3, 65'537, true},     {box_blur_u16, VTL_FORMAT_UINT16, 1, 65'539, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << formatInfo(c.format).name << " " << c.wx << " x " << c.wy);
    const bool words = c.format == VTL_FORMAT_UINT16;
    const int white = words ? 65535 : 255, channels = c.format == VTL_FORMAT_UINT88 ? 2 : 1;
    // White gives the largest sum a window can have, so an accepted window at the limit is tried
    // at the very top of its sum type.
    const TestImage src = TestImage(8, 3, c.format).generate([=](int, int) { return white; });
    // Random content in the output and scratch images makes a stray write visible. The blur gets
    // copies, and these originals stay for comparison.
    const TestImage dst = randomImage(8, 3, c.format), tmp = randomImage(8, 3, c.format);
    const TestImage colSum = randomImage(8 * channels, 1, words ? VTL_FORMAT_INT32 : VTL_FORMAT_UINT16);
    TestImage out(dst), rows(tmp), sums(colSum);
    const vtl_Status status = c.blur(&out, &src, &rows, &sums, c.wx, c.wy, nullptr);
    if (!c.fits) {
      EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(out, dst));
      EXPECT_TRUE(samePixels(rows, tmp));
      EXPECT_TRUE(samePixels(sums, colSum));
      continue;
    }
    ASSERT_OK(status);
    // A row too long for a reciprocal is divided exactly; a column has one, truncated.
    const auto expect = [&]<class T>(T) {
      const Grid samples = gridOf<T>(src);
      // Above 32768 samples a 15-bit reciprocal would truncate to 0, hence the exact division. The
      // exact mean of a white row is white, so the samples themselves stand in for the row means.
      const Grid rowMeans = 2 * (c.wx / 2) + 1 > 32768 ? samples : samples.lineMeans(channels, 0, c.wx / 2, 15);
      // White need not stay white here: over 257 rows the reciprocal is 32768 / 257 = 127, and 255
      // * 257 * 127 / 32768 = 253.996 rounds to 254.
      EXPECT_TRUE(matches<T>(out, rowMeans.lineMeans(0, 1, c.wy / 2, words ? 31 : 15)));
    };
    words ? expect(uint16_t{}) : expect(uint8_t{});
  }
}

// An example is the 16-bit blur on a UINT8 image 32 wide: a row holds 32 bytes where the samples
// need 64.
TEST(QueueBoxBlur, AnImageWhoseFormatDoesNotHoldTheSamplesOfItsRowsIsRefusedAndNothingIsWritten) {
  // The other images are INT32, whose rows hold any samples of the call.
  const struct {
    decltype(&box_blur_u8) blur;
    vtl_ImageFormat format;
    int width, height;
  } cases[] = {{box_blur_u16, VTL_FORMAT_UINT8, 32, 24},
               {box_blur_u88, VTL_FORMAT_UINT8, 32, 24},
               {box_blur_u16, VTL_FORMAT_YUV420_SEMIPLANAR, 32, 24},
               {box_blur_u88, VTL_FORMAT_YUV422_PLANAR, 41, 23},
               {box_blur_u16, VTL_FORMAT_YUV444_PLANAR, 3, 1},
               {box_blur_u16, VTL_FORMAT_BAYER8_RGGB, 32, 24},
               {box_blur_u16, VTL_FORMAT_BAYER10_M8L2PACKED_GRBG, 32, 24},
               {box_blur_u8, VTL_FORMAT_NONE, 32, 24},
               {box_blur_u88, VTL_FORMAT_NONE, 32, 24},
               {box_blur_u16, VTL_FORMAT_NONE, 32, 24}};
  for (const auto& c : cases) {
    for (int role = 0; role < 3; ++role) {  // dst, src, tmp
      SCOPED_TRACE(testing::Message() << formatInfo(c.format).name << " " << c.width << "x" << c.height << ", image "
                                      << role);
      PageEndImage odd(c.format, c.width, c.height);
      const TestImage dst = randomImage(c.width, c.height, VTL_FORMAT_INT32, 0, 2), tmp(dst);
      const TestImage src = randomImage(c.width, c.height, VTL_FORMAT_INT32, 0, 3);
      const TestImage colSum = randomImage(c.width, 1, VTL_FORMAT_INT32, 0, 4);
      TestImage out(dst), rows(tmp), sums(colSum), in(src);
      std::array<vtl_Image*, 3> images = {&out, &in, &rows};
      images[role] = &odd.image;
      // A 1 x 1 window is within every sum limit, which leaves the odd format as the reason for
      // the refusal.
      EXPECT_EQ(c.blur(images[0], images[1], images[2], &sums, 1, 1, nullptr), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(out, dst));
      EXPECT_TRUE(samePixels(rows, tmp));
      EXPECT_TRUE(samePixels(sums, colSum));
      EXPECT_TRUE(odd.untouched());
    }
  }
}

TEST(QueueBoxBlur, AnImageWhosePitchDoesNotHoldARowIsRefusedAndNothingIsWritten) {
  const struct {
    decltype(&box_blur_u8) blur;
    vtl_ImageFormat format;
  } blurs[] = {{box_blur_u8, VTL_FORMAT_UINT8}, {box_blur_u88, VTL_FORMAT_UINT88}, {box_blur_u16, VTL_FORMAT_UINT16}};
  for (const auto& [blur, format] : blurs) {
    // The bytes of 10 pixels: 10 for UINT8, and 20 for both UINT88 with its two channels and
    // UINT16.
    const int rowBytes = 10 * sampleBytes(format) * (format == VTL_FORMAT_UINT88 ? 2 : 1);
    // For UINT16 these are 0, 2, 18 and -18. Falling short by 2 rather than 1 keeps the pitch a
    // multiple of the sample size, so it is wrong only in length.
    for (const int pitch : {0, sampleBytes(format), rowBytes - 2, -rowBytes + 2}) {
      for (int role = 0; role < 3; ++role) {  // dst, src, tmp
        SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", pitch " << pitch << ", image " << role);
        const TestImage dst = randomImage(10, 6, format, 0, 2), tmp = randomImage(10, 6, format, 0, 3);
        // Twenty INT32 entries are enough column sums for each of the three blurs, so the pitch
        // stays the only fault.
        TestImage out(dst), rows(tmp), in = randomImage(10, 6, format, 0, 4), colSum(20, 1, VTL_FORMAT_INT32);
        std::array<vtl_Image, 3> images = {out, in, rows};
        images[role].pitch0 = pitch;
        if (pitch < 0) images[role].plane0 += 5 * rowBytes;  // the last row first
        EXPECT_EQ(blur(&images[0], &images[1], &images[2], &colSum, 3, 3, nullptr), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_TRUE(samePixels(out, dst));
        EXPECT_TRUE(samePixels(rows, tmp));
      }
    }
  }
}

TEST(QueueBoxBlur, ImagesWhoseFormatsHoldTheSamplesAreTaken) {
  // The luma of NV12 for bytes, and INT32 rows for 16-bit values: the same means as in their own formats. The column
  // sums need only a first row of their bytes, in any format.
  const TestImage bytes = randomImage(33, 10, VTL_FORMAT_UINT8), words = randomImage(33, 10, VTL_FORMAT_UINT16);
  TestImage luma(33, 10, VTL_FORMAT_YUV420_SEMIPLANAR), lumaTmp(luma), lumaOut(luma);
  copyPlane(plane<uint8_t>(luma), plane<const uint8_t>(bytes));
  TestImage wide(33, 10, VTL_FORMAT_INT32), wideTmp(wide), wideOut(wide);
  // The 16-bit values are packed at the start of each INT32 row: 33 of them take 66 of its 132
  // bytes.
  copyPlane(rawPlane<uint16_t>(wide), plane<const uint16_t>(words));
  TestImage byteSums(33, 1, VTL_FORMAT_UINT16), wordSums(33, 1, VTL_FORMAT_INT32);

  // The expected images come from the same blurs run on the plain formats, so this test shows that
  // the format makes no difference, not that the means are right.
  TestImage expectedBytes(bytes), bytesTmp(bytes), expectedWords(words), wordsTmp(words);
  ASSERT_OK(box_blur_u8(&expectedBytes, &bytes, &bytesTmp, &byteSums, 5, 3, nullptr));
  ASSERT_OK(box_blur_u16(&expectedWords, &words, &wordsTmp, &wordSums, 5, 3, nullptr));
  // 66 single bytes are room for 33 sums of 16 bits, as many as the image has columns.
  TestImage sumBytes(66, 1, VTL_FORMAT_UINT8);
  ASSERT_OK(box_blur_u8(&lumaOut, &luma, &lumaTmp, &sumBytes, 5, 3, nullptr));
  ASSERT_OK(box_blur_u16(&wideOut, &wide, &wideTmp, &wordSums, 5, 3, nullptr));
  EXPECT_TRUE(matches(lumaOut, [&](int x, int y) { return expectedBytes.at<uint8_t>(x, y); }));
  // The output is viewed as UINT16 again, because its means lie packed at the row starts just as
  // the input did.
  EXPECT_TRUE(matches<uint16_t>(withFormat(wideOut, VTL_FORMAT_UINT16),
                                [&](int x, int y) { return expectedWords.at<uint16_t>(x, y); }));
}

}  // namespace
}  // namespace vtl::test
