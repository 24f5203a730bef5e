/*
 * Checks the conversions between Bayer mosaics and images with three samples per pixel, in both
 * directions and for 8-bit and 16-bit samples. colorAt tells which colour a mosaic has at a
 * position, and interpolated builds on it to work out each demosaiced sample slowly and directly;
 * the tests compare the library with that. The remaining tests cover refusals: wrong formats, null
 * planes, overlapping rows, misaligned words, a source inside the destination's block and a lack
 * of memory. They also check that a refused call leaves its destination as it was.
 */
#include "vantil/image/bayer.h"

#include "image/scoped_image.h"
#include "support/test_heap.h"
#include "support/test_image.h"
#include "vantil/image/convert.h"

namespace vtl::test {
namespace {

using Bayer = HeapTest;

char colorAt(vtl_ImageFormat format, int x, int y) {
  const std::string_view name = formatInfo(format).name;
  // The last four letters of the name are the 2 x 2 tile, row by row: for RGGB, (1, 0) is letter
  // 1, a G, and (1, 1) is letter 3, the B. The mask also maps -1 to 1, so positions just outside
  // the image work.
  return name[name.size() - 4 + (y & 1) * 2 + (x & 1)];
}

/// The rounded mean of the samples of a colour in the 3 x 3 pixels around (x, y).
template <class T>
int interpolated(const TestImage& mosaic, int x, int y, char color) {
  const bool isOwn = colorAt(mosaic.format, x, y) == color;
  // A byte mosaic keeps its own sample. In 16-bit mosaics green is smoothed instead: its own
  // sample weighs 4 and the four diagonal greens 1 each, so 100 among four 108s gives (400 + 432 +
  // 4) / 8 = 104.
  if (isOwn && (color != 'G' || sizeof(T) == 1)) return mosaic.at<T>(x, y);
  // Reflecting about the edge pixel keeps the parity and so the colour: -1 becomes 1, and `size`
  // becomes size - 2. With a size of 1 both results lie outside, which is why the sample is read
  // with clampedAt.
  const auto mirror = [](int i, int size) { return i < 0 ? 1 : i == size ? size - 2 : i; };
  int sum = 0, count = 0;
  for (int i = 0; i < 9; ++i) {
    const int atX = x + i % 3 - 1, atY = y + i / 3 - 1, weight = i == 4 ? 4 : 1;
    // Any 3 x 3 pixels contain all three colours, so `count` ends above 0.
    if (colorAt(mosaic.format, atX, atY) != color) continue;
    sum += weight * mosaic.clampedAt<T>(mirror(atX, mosaic.width), mirror(atY, mosaic.height));
    count += weight;
  }
  return (sum + count / 2) / count;
}

TEST_F(Bayer, DemosaicsBytes) {
  // Relies on the four patterns having consecutive values.
  for (vtl_ImageFormat format = VTL_FORMAT_BAYER8_RGGB; format <= VTL_FORMAT_BAYER8_BGGR; ++format) {
    for (const auto& [width, height] : {std::pair{1, 1}, {2, 2}, {515, 5}}) {
      const TestImage src = randomImage(width, height, format, 3);
      // One destination brings its own pixels, and the other starts without any and gets them from
      // the call. Both have to end up equal, and the first must still be marked external.
      TestImage given(width, height, VTL_FORMAT_RGB888, 5);
      ScopedImage owned(env);
      ASSERT_OK(vtl_Image_conv_toRgb888(&given, &src));
      ASSERT_OK(vtl_ImageBayer8_toRgb888(&owned, &src));
      EXPECT_TRUE(given.external);
      // Here x counts samples, not pixels: x / 3 is the pixel and x % 3 the channel.
      EXPECT_TRUE(matches(given, [&](int x, int y) { return interpolated<uint8_t>(src, x / 3, y, "RGB"[x % 3]); }));
      EXPECT_TRUE(samePixels(owned, given));
    }
  }
}

TEST_F(Bayer, DemosaicsWordsWithLevelsAndAMatrix) {
  // Black levels, gains and matrix entries have 15 fractional bits, so 32768 stands for 1. The
  // negative black level raises blue by 9.
  const vtl_ImageBayer16ConvParam param = {{64 << 15, 70 << 15, -(9 << 15)},
                                           {70000, 32768, 40000},
                                           {},
                                           {40000, -5000, -2000, -3000, 38000, -1000, 500, -9000, 41000}};
  for (const auto& [format, values] : {std::pair<vtl_ImageFormat, int>{VTL_FORMAT_BAYER10_UNPACKED_RGGB, 1024},
                                       {VTL_FORMAT_BAYER12_UNPACKED_GRBG, 4096},
                                       {VTL_FORMAT_BAYER16_GBRG, 65536},
                                       {VTL_FORMAT_BAYER16_BGGR, 65536}}) {
    const int64_t size = values;
    TestImage src = randomImage(21, 7, format, 3);
    // The last row keeps values beyond the depth.
    src.generate<uint16_t>([&](int x, int y) { return src.at<uint16_t>(x, y) % (y < 6 ? size : 65536); });
    ScopedImage dst(env);
    ASSERT_OK(vtl_ImageBayer16_toRgb888WithParam(&dst, &src, &param));
    EXPECT_TRUE(matches(dst, [&](int x, int y) {
      int64_t sum = 0;
      for (int c = 0; c < 3; ++c) {
        // Clipping to the depth comes after interpolation. At 10 bits, samples of 2000 and 0
        // average to 1000; clipped first, they would give 512.
        const int64_t raw = std::min<int64_t>(interpolated<uint16_t>(src, x / 3, y, "RGB"[c]), size - 1);
        // At 10 bits a red value of 164 becomes (164 - 64) * 70000 >> 15 = 213. The product needs
        // 64 bits: 65535 * 70000 is beyond 32.
        const int64_t level = std::max<int64_t>((raw - (param.blackLevel[c] >> 15)) * param.gain[c] >> 15, 0);
        // Each output channel has a row of the matrix. Levels are brought to 10 bits first, so the
        // shift by 17 below removes the 15 fractional bits and the 2 bits above a byte.
        sum += param.colorMatrix[x % 3 * 3 + c] * (level * 1024 / size);
      }
      return std::clamp<int64_t>(sum >> 17, 0, 255);
    }));
  }
}

TEST_F(Bayer, TheDefaultsKeepTheHighBits) {
  const TestImage src = randomImage(6, 4, VTL_FORMAT_BAYER16_GRBG);
  ScopedImage dst(env, 0, 0, VTL_FORMAT_RGB888), byParam(env);
  vtl_ImageBayer16ConvParam param;
  ASSERT_OK(vtl_ImageBayer16ConvParam_init(&param));
  // At least one allocation has to fail cleanly before the call succeeds; that last call fills
  // `byParam` for the comparison below.
  EXPECT_GT(
      expectCleanFailuresUntilItFits(env, [&] { return vtl_ImageBayer16_toRgb888WithParam(&byParam, &src, &param); }),
      0);
  ASSERT_OK(vtl_Image_conv_toRgb888(&dst, &src));
  EXPECT_TRUE(matches(dst, [&](int x, int y) { return interpolated<uint16_t>(src, x / 3, y, "RGB"[x % 3]) >> 8; }));
  EXPECT_TRUE(samePixels(byParam, dst));
}

TEST_F(Bayer, WritesMosaics) {
  struct Case {
    vtl_Status (*write)(vtl_Image*, const vtl_Image*);
    // The same conversion, told by four offsets within a row where the samples of a 2 x 2 tile
    // are.
    decltype(&vtl_ImageRgb888_toBayer8_mosaic) bySites;
    vtl_ImageFormat firstPattern, from;
    // The colours that the function takes the three samples of a pixel for, by position. It need
    // not agree with the source format: the last case takes the first sample of a BGR888 pixel for
    // red.
    std::string_view order;
    // What a sample is multiplied by: the last function turns 200 into 51200, while the other
    // 16-bit one stores 200.
    int scale = 1;
  };
  constexpr vtl_ImageFormat kBytes = VTL_FORMAT_BAYER8_RGGB, kWords = VTL_FORMAT_BAYER16_RGGB;
  const Case cases[] = {
      {vtl_Image_conv_toBayer8, vtl_ImageRgb888_toBayer8_mosaic, kBytes, VTL_FORMAT_RGB888, "RGB"},
      {vtl_ImageRgb888_toBayer8, vtl_ImageRgb888_toBayer8_mosaic, kBytes, VTL_FORMAT_BGR888, "BGR"},
      {vtl_ImageYuv444Interleaved_toBayer8, vtl_ImageYuv444Interleaved_toBayer8_mosaic, kBytes, VTL_FORMAT_YUV444_VUY,
       "RGB"},
      {vtl_Image_conv_toBayer16, vtl_ImageRgb888_toBayer16_mosaic, kWords, VTL_FORMAT_RGB888, "RGB"},
      {vtl_Image_conv_Rgb888ToBayer16, vtl_Image_conv_Rgb888ToBayer16_mosaic, kWords, VTL_FORMAT_BGR888, "RGB", 256},
  };
  for (const Case& c : cases) {
    for (vtl_ImageFormat format = c.firstPattern; format < c.firstPattern + 4; ++format) {
      const TestImage src = randomImage(7, 5, c.from, 3);
      // The index within a source row of the sample that a mosaic pixel takes. An RGGB tile from
      // the order RGB uses 0 and 4 in its even rows, 1 and 5 in its odd rows.
      const auto site = [&](int x, int y) { return 3 * x + static_cast<int>(c.order.find(colorAt(format, x, y))); };
      const auto expected = [&](int x, int y) { return src.at(site(x, y), y) * c.scale; };
      ScopedImage dst(env, 0, 0, format), bySites(env, 0, 0, format);
      ASSERT_OK(c.write(&dst, &src));
      // A mosaic consists of whole tiles, so the odd last column and row of the 7 x 5 source are
      // dropped.
      ASSERT_EQ(std::pair(dst.width, dst.height), std::pair(6, 4));
      EXPECT_TRUE(c.firstPattern == kBytes ? matches(dst, expected) : matches<uint16_t>(dst, expected));

      // Two pixels have the samples 0 to 5, so the offset 6 is refused and no plane is allocated.
      c.bySites(&bySites, &src, 0, 6, 0, 0);
      EXPECT_EQ(bySites.plane0, nullptr);
      c.bySites(&bySites, &src, site(0, 0), site(1, 0), site(0, 1), site(1, 1));
      EXPECT_TRUE(samePixels(bySites, dst));
    }
  }
}

TEST_F(Bayer, Refusals) {
  const TestImage rgb(4, 4, VTL_FORMAT_RGB888), bytes(4, 4, VTL_FORMAT_BAYER8_RGGB);
  TestImage grey(4, 4, VTL_FORMAT_UINT8);
  ScopedImage twelveBits(env, 0, 0, VTL_FORMAT_BAYER12_UNPACKED_RGGB), mosaic(env, 0, 0, VTL_FORMAT_BAYER8_RGGB);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&grey, &bytes), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&mosaic, &rgb), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer16_toRgb888(&mosaic, &bytes), VTL_STATUS_BAD_ARGUMENT);
  // The 16-bit writer does not accept a 12-bit pattern as the destination format.
  EXPECT_EQ(vtl_Image_conv_toBayer16(&twelveBits, &rgb), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageRgb888_toBayer8(&mosaic, &grey), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_ImageYuv444Interleaved_toBayer8(&mosaic, &grey), VTL_STATUS_BAD_ARGUMENT);

  // Comes last because allocations fail from here on. The refused calls above left `mosaic`
  // without a plane, so both calls below have to allocate.
  const Starvation starvation(env);
  EXPECT_EQ(vtl_ImageRgb888_toBayer8(&mosaic, &rgb), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&mosaic, &bytes), VTL_STATUS_OUT_OF_MEMORY);
}

TEST_F(Bayer, AnImageWithPixelsAndANullPlaneIsRefusedAndNothingIsWritten) {
  const TestImage bytes = randomImage(4, 4, VTL_FORMAT_BAYER8_GRBG), words = randomImage(4, 4, VTL_FORMAT_BAYER16_BGGR);
  // Copies of the descriptors, so clearing their planes leaves the images themselves intact.
  vtl_Image bytesWithoutPlane = bytes, wordsWithoutPlane = words;
  bytesWithoutPlane.plane0 = wordsWithoutPlane.plane0 = nullptr;
  TestImage rgb(4, 4, VTL_FORMAT_RGB888);
  const TestImage before = rgb;
  vtl_Image rgbWithoutPlane = rgb;
  rgbWithoutPlane.plane0 = nullptr;
  ScopedImage owned(env);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&rgbWithoutPlane, &bytes), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&rgb, &bytesWithoutPlane), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&owned, &bytesWithoutPlane), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer16_toRgb888(&owned, &wordsWithoutPlane), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(samePixels(rgb, before));
  EXPECT_EQ(owned.plane0, nullptr);
}

TEST_F(Bayer, RowsThatOverlapAreRefusedAndNothingIsWritten) {
  const auto overlapping = [](const TestImage& image) {
    vtl_Image rows = image;
    // Takes off a whole sample, so that 16-bit rows still start on a word and only the overlap is
    // wrong. Packed rows of 8 words go from 16 bytes to 14.
    rows.pitch0 -= sampleBytes(image.format);
    return rows;
  };
  const TestImage bytes = randomImage(8, 6, VTL_FORMAT_BAYER8_GRBG), words = randomImage(8, 6, VTL_FORMAT_BAYER16_BGGR);
  const TestImage rgbSource = randomImage(8, 6, VTL_FORMAT_RGB888);
  TestImage rgb(8, 6, VTL_FORMAT_RGB888);
  const TestImage before = rgb;
  // Shares its pixels with `rgb`, so the comparison with `before` covers this destination too.
  vtl_Image into = overlapping(rgb);
  const vtl_Image bytesRows = overlapping(bytes), wordsRows = overlapping(words), rgbRows = overlapping(rgbSource);
  ScopedImage owned(env), mosaic(env, 0, 0, VTL_FORMAT_BAYER8_RGGB), words16(env, 0, 0, VTL_FORMAT_BAYER16_RGGB);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&rgb, &bytesRows), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&into, &bytes), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageBayer16_toRgb888(&owned, &wordsRows), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageRgb888_toBayer8(&mosaic, &rgbRows), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageYuv444Interleaved_toBayer8(&mosaic, &rgbRows), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageRgb888_toBayer16(&words16, &rgbRows), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(samePixels(rgb, before));
  EXPECT_EQ(owned.plane0, nullptr);
  EXPECT_EQ(mosaic.plane0, nullptr);
  EXPECT_EQ(words16.plane0, nullptr);
}

TEST_F(Bayer, AnOwnedDestinationWhoseBlockHoldsTheMosaicIsRefusedAsItWas) {
  ScopedImage owned(env);
  ASSERT_OK(vtl_Image_init(&owned, 8, 8, nullptr, VTL_FORMAT_RGB888));
  std::memset(owned.plane0, 7, 8 * 8 * 3);
  const vtl_Image before = owned;
  // A 4 x 4 view into the 8 x 8 block that `owned` holds. Giving the destination a new block for
  // the smaller size would take away the bytes that the source is read from.
  const vtl_Image mosaic = {.width = 4,
                            .height = 4,
                            .format = VTL_FORMAT_BAYER8_GRBG,
                            .external = 1,
                            .plane0 = owned.plane0 + 3,
                            .pitch0 = owned.pitch0};
  EXPECT_EQ(vtl_ImageBayer8_toRgb888(&owned, &mosaic), VTL_STATUS_BAD_ARGUMENT);
  // Compares the whole descriptor, including the pointer to the block, so a replaced block would
  // show even with equal pixels.
  EXPECT_EQ(std::memcmp(&owned, &before, sizeof before), 0);
  EXPECT_TRUE(matches(owned, [](int, int) { return 7; }));
}

TEST_F(Bayer, DemosaicsWordsOnlyFromRowsThatStartOnAWord) {
  for (const vtl_ImageFormat format :
       {VTL_FORMAT_BAYER10_UNPACKED_GRBG, VTL_FORMAT_BAYER12_UNPACKED_BGGR, VTL_FORMAT_BAYER16_RGGB}) {
    const TestImage mosaic = randomImage(8, 6, format);
    // An odd address puts every row off its words. An odd pitch does so only for every second row,
    // so looking at the first row is not enough. The last entry shows that the copy itself is
    // accepted.
    for (const auto& [address, pitch] : {std::pair(1, 0), {0, 1}, {0, 0}}) {
      // Holds the pixels of `skewed`, so it has to live as long as that is used.
      std::vector<uint8_t> bytes;
      const vtl_Image skewed = skewedCopy(mosaic, address, pitch, bytes);
      ScopedImage rgb(env);
      const vtl_Status status = vtl_ImageBayer16_toRgb888(&rgb, &skewed);
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << " at +" << address << ", pitch " << skewed.pitch0);
      if (address == 0 && pitch == 0) {
        EXPECT_OK(status);
      } else {
        EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(rgb.plane0, nullptr);
      }
    }
  }
}

}  // namespace
}  // namespace vtl::test
