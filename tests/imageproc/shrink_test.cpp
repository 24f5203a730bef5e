/*
 * Checks shrinking to arbitrary sizes and halving, each against a model computed straight from the
 * source. Most formats are compared with areaMean, the exact mean in doubles, within a tolerance
 * that allows for coarser weights. RGB888 and halving have integer rules of their own and must
 * match them exactly. The remaining tests cover what has no mean to compare: destinations without
 * chroma, empty images, refused formats and sizes, and rows that are not aligned to their samples.
 */
#include "vantil/imageproc/shrink.h"

#include "imageproc/operations.h"

namespace vtl::test {
namespace {

const Operation shrink = with(vtl_ImageProc_shrinkImage);
const Operation halve = with(vtl_ImageProc_shrink2);

/// The mean in doubles of what an output sample covers, in a plane of `channels` interleaved channels.
template <class T>
auto areaMean(const TestImage& src, const TestImage& dst, int channels = 1, int planeIndex = 0) {
  return [=, in = plane<const T>(src, planeIndex), out = plane<const T>(dst, planeIndex)](int x, int y) {
    // The number of source samples per output sample along each axis, which may be fractional or,
    // for a larger destination, below 1.
    const double width = 1.0 * in.width / out.width, height = 1.0 * in.height / out.height;
    // Length shared by source pixel [pixel, pixel + 1) and the stretch that the output covers.
    // Going from 3 to 2 pixels, size is 1.5 and output 1 covers 1.5 to 3: pixel 1 counts 0.5 and
    // pixel 2 counts 1.
    const auto overlap = [](int pixel, int output, double size) {
      return std::max(0.0, std::min(pixel + 1.0, (output + 1) * size) - std::max<double>(pixel, output * size));
    };
    double sum = 0;
    for (int j = 0; j < in.height; ++j) {
      if (overlap(j, y, height) == 0) continue;
      // Starts at the channel of x and steps over the others, so interleaved chroma samples never
      // mix. The overlap is then taken between pixel indices, not sample indices.
      for (int i = x % channels; i < in.width; i += channels) {
        sum += in.at(i, j) * overlap(i / channels, x / channels, width) * overlap(j, y, height);
      }
    }
    return sum / (width * height);
  };
}

// Compares plane 0 and, for semiplanar destinations, also the two interleaved channels of plane 1.
// Each size reads source width, source height, destination width, destination height, and includes
// fractional ratios such as 46 to 14 as well as an unchanged size.
template <class T>
void expectAreaMeans(vtl_ImageFormat to, vtl_ImageFormat from, double tolerance) {
  // The last three are one row high or cover 128 pixels and more.
  constexpr int kSizes[][4] = {{40, 24, 20, 12}, {46, 26, 14, 10}, {8, 6, 8, 6},
                               {20, 2, 6, 1},    {48, 24, 4, 2},   {60, 50, 2, 2}};
  for (const auto& size : kSizes) {
    if (isSemiplanar(to) && size[3] == 1) continue;
    const TestImage src = randomImage(size[0], size[1], from);
    const TestImage out = runEveryWay(shrink, TestImage(size[2], size[3], to), src);
    EXPECT_TRUE(matches<T>(out, areaMean<T>(src, out), tolerance));
    if (isSemiplanar(to)) {
      EXPECT_TRUE(matches<T>(out, areaMean<T>(src, out, 2, 1), tolerance, 1));
    }
  }
}

TEST(Shrink, TakesAreaMeans) {
  // Each edge is up to 1/256 pixel off, which on noise is up to 1/128 of the range.
  expectAreaMeans<uint8_t>(VTL_FORMAT_UINT8, VTL_FORMAT_UINT8, 2.5);
  expectAreaMeans<uint8_t>(VTL_FORMAT_UINT8, VTL_FORMAT_YVU420_SEMIPLANAR, 2.5);
  expectAreaMeans<uint8_t>(VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR, 2.5);
  // The tolerance is 1/128 of the range of the samples: 512 here, and 2^25 for INT32. The 2.5 for
  // bytes is 256 / 128 plus a half.
  expectAreaMeans<uint16_t>(VTL_FORMAT_UINT16, VTL_FORMAT_UINT16, 65536 / 128);
  expectAreaMeans<int32_t>(VTL_FORMAT_INT32, VTL_FORMAT_INT32, 0x1p32 / 128);
  expectAreaMeans<float>(VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT, 2000.0 / 128);
}

TEST(Shrink, ALargerDestinationTakesTheMeansOfWhatItsPixelsCover) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR}) {
    // The second case grows in height only: an output covers 10 / 6 source columns but just 4 / 10
    // of a row.
    for (const auto& [width, height, srcWidth, srcHeight] : {std::array{12, 12, 8, 8}, {6, 10, 10, 4}}) {
      const TestImage src = randomImage(srcWidth, srcHeight, format);
      const TestImage out = runEveryWay(shrink, TestImage(width, height, format), src);
      EXPECT_TRUE(matches(out, areaMean<uint8_t>(src, out), 2.5));
      if (format != VTL_FORMAT_UINT8) {
        EXPECT_TRUE(matches(out, areaMean<uint8_t>(src, out, 2, 1), 2.5, 1));
      }
    }
  }
  // Blocks of whole pixels hold none.
  const TestImage out = runEveryWay(shrink, TestImage(9, 4, VTL_FORMAT_RGB888), randomImage(8, 8, VTL_FORMAT_RGB888));
  // 8 / 9 is 0 whole columns per block, so the sum is empty and the result must be 0.
  EXPECT_TRUE(matches(out, [](int, int) { return 0; }));
}

TEST(Shrink, WeighsInWhole256ths) {
  // At 2:1 the first output weighs two columns by 256 and 255, and the second three by 1, 256 and 255.
  TestImage src(4, 2, VTL_FORMAT_UINT16);
  // The value makes the results whole. The first output is 511 * 128 * 255 / (256 + 255) = 32640;
  // the second is 511 * 128 * 1 / 512 = 127.75, rounded to 128. Exact area means would be 32704
  // and 0.
  src.generate<uint16_t>([](int x, int) { return x == 1 ? 511 * 128 : 0; });
  const TestImage out = runEveryWay(shrink, TestImage(2, 1, VTL_FORMAT_UINT16), src);
  EXPECT_TRUE(matches<uint16_t>(out, [](int x, int) { return x == 0 ? 255 * 128 : 128; }));
}

TEST(Shrink, AOnePixelWideDestinationKeepsItsChroma) {
  // One column has no chroma column, so the last chroma row of an odd height has no row before it to repeat.
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  for (const auto& [height, srcWidth, srcHeight] : {std::array{11, 4, 22}, {3, 2, 6}, {5, 3, 10}}) {
    // The destination starts with random chroma from another seed than the source, so that a write
    // to plane 1 shows up.
    const TestImage before = randomImage(1, height, VTL_FORMAT_YUV420_SEMIPLANAR, 0, 2);
    const TestImage src = randomImage(srcWidth, srcHeight, before.format);
    TestImage out(before);
    ASSERT_OK(vtl_ImageProc_shrinkImage(&proc, &out, &src));
    EXPECT_TRUE(samePlanes(out, before, 0b10)) << "1x" << height << " from " << srcWidth << "x" << srcHeight;
  }
}

TEST(Shrink, WhiteStaysWhiteAtLargeFactors) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_RGB888}) {
    TestImage src(144, 144, format);
    src.generate([](int, int) { return 255; });
    // Blocks of 144 and 20736 pixels. The 15-bit reciprocal used in RgbTakesWholeBlocks is too
    // coarse for them: it would turn white into 254 and 161.
    for (const int side : {12, 1}) {
      EXPECT_TRUE(matches(runEveryWay(shrink, TestImage(side, side, format), src), [](int, int) { return 255; }));
    }
  }
}

TEST(Shrink, RgbTakesWholeBlocks) {
  const TestImage src = randomImage(17, 9, VTL_FORMAT_RGB888);
  EXPECT_TRUE(matches(runEveryWay(shrink, TestImage(5, 4, VTL_FORMAT_RGB888), src), [&](int x, int y) {
    int sum = 0;
    // 17 / 5 and 9 / 4 give blocks of 3 by 2, leaving the last two columns and the last row
    // unused. x counts bytes: x = 7 is channel 1 of pixel 2, the sum of bytes 19, 22 and 25 in two
    // rows.
    for (int k = 0; k < 6; ++k) sum += src.at((x / 3 * 3 + k % 3) * 3 + x % 3, 2 * y + k / 3);
    return (sum * (32768 / 6) + 16384) >> 15;
  }));
}

TEST(Shrink, HalvingFloorsLumaAndPicksChroma) {
  const TestImage src = randomImage(75, 14, VTL_FORMAT_YVU420_SEMIPLANAR);
  const TestImage out = runEveryWay(halve, TestImage(37, 7, src.format), src);
  // The division drops the remainder, so 1, 2, 2 and 2 give 1. Column 74 of the odd source width
  // is not read.
  EXPECT_TRUE(matches(out, [&](int x, int y) {
    return (src.at(2 * x, 2 * y) + src.at(2 * x + 1, 2 * y) + src.at(2 * x, 2 * y + 1) + src.at(2 * x + 1, 2 * y + 1)) /
           4;
  }));
  // Chroma is not averaged: each output pair copies the top left of four. x = 5 is the second
  // sample of pair 2 and comes from the second sample of pair 4, at 9.
  EXPECT_TRUE(matches(
      out, [&](int x, int y) { return src.at(x / 2 * 4 + x % 2, 2 * y, 1); }, 0, 1));
}

TEST(Shrink, Refusals) {
  const TestImage bytes(4, 4, VTL_FORMAT_UINT8), frame(4, 4, VTL_FORMAT_YUV420_SEMIPLANAR);
  expectRefusal(VTL_STATUS_FAILURE, shrink, bytes, randomImage(8, 8, VTL_FORMAT_UINT16));
  // The two formats store their chroma in opposite order, and shrinking does not convert between
  // them.
  expectRefusal(VTL_STATUS_FAILURE, shrink, frame, randomImage(8, 8, VTL_FORMAT_YVU420_SEMIPLANAR));
  // An empty source offers nothing to average for a destination that has pixels.
  expectRefusal(VTL_STATUS_FAILURE, shrink, bytes, TestImage(0, 8, VTL_FORMAT_UINT8));
  expectRefusal(VTL_STATUS_FAILURE, shrink, TestImage(4, 4, VTL_FORMAT_RGB888), TestImage(0, 8, VTL_FORMAT_RGB888));
  // An empty destination has nothing to fill, whatever the source.
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_RGB888}) {
    expectRefusal(VTL_STATUS_OK, shrink, TestImage(0, 0, format), TestImage(0, 0, format));
    expectRefusal(VTL_STATUS_OK, shrink, TestImage(0, 4, format), TestImage(0, 8, format));
  }
  // A source with a side of 1 has no chroma for a larger destination, which is decided before the luma is written.
  for (const auto& [width, height, srcWidth, srcHeight] : {std::array{43, 19, 11, 1}, {35, 89, 1, 92}, {4, 2, 3, 1}}) {
    expectRefusal(VTL_STATUS_FAILURE, shrink, randomImage(width, height, frame.format, 0, 2),
                  randomImage(srcWidth, srcHeight, frame.format));
  }
  expectRefusal(VTL_STATUS_FAILURE, shrink, TestImage(4, 4, VTL_FORMAT_RGB565), randomImage(8, 8, VTL_FORMAT_RGB565));
  expectRefusal(VTL_STATUS_UNSUPPORTED, halve, frame, randomImage(8, 8, VTL_FORMAT_BGR888));
  // Halving does not extract luma into a UINT8 image, unlike shrinkImage, which accepts a
  // semiplanar source for one.
  expectRefusal(VTL_STATUS_UNSUPPORTED, halve, bytes, randomImage(8, 8, frame.format));
  // A width of 7 is less than twice the 4 of the destination.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, halve, frame, randomImage(7, 8, frame.format));
}

TEST(Shrink, RefusesRowsThatStartOffTheirSamples) {
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT16, VTL_FORMAT_INT32, VTL_FORMAT_FLOAT}) {
    // Half a sample is 1 byte for UINT16 and 2 for the 32-bit formats, so the address is always
    // off the sample size.
    const int half = sampleBytes(format) / 2;
    // A pitch of 41 for UINT16 rows of 32 bytes; planes at an odd address, or two bytes off for 32-bit samples.
    for (const auto& [onDst, address, pitch] :
         {std::tuple(false, 0, 9), {false, half, 0}, {true, 0, 9}, {true, half, 0}, {false, 0, 0}, {true, 0, 0}}) {
      std::vector<uint8_t> bytes;
      const TestImage src = randomImage(16, 8, format), dst(8, 4, format);
      TestImage target(dst, 0);
      const vtl_Image skewed = skewedCopy(onDst ? dst : src, address, pitch, bytes);
      vtl_Image to = onDst ? skewed : static_cast<const vtl_Image&>(target);
      const vtl_Image from = onDst ? static_cast<const vtl_Image&>(src) : skewed;
      // Taken after skewedCopy has filled `bytes`, so that a refusal can be shown to leave them as
      // they were.
      const std::vector<uint8_t> before = bytes;
      const vtl_Status status = vtl_ImageProc_shrinkImage(&proc, &to, &from);
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << (onDst ? ", dst" : ", src") << " at +" << address
                                      << ", pitch " << skewed.pitch0);
      // The two cases without any skew are the controls: they show that the refusals come from the
      // address or pitch and not from the copy itself.
      if (address == 0 && pitch == 0) {
        EXPECT_OK(status);
      } else {
        EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(bytes, before);
        EXPECT_TRUE(samePixels(target, dst));
      }
    }
  }
}

TEST(Shrink, BandRecordsTakeTheirPointers) {
  vtl_ImageProc proc = {};
  vtl_Image dst = {}, src = {};
  for (const auto setArgs :
       {vtl_ImageProc_shrinkaverageImageUint8_setArgs, vtl_ImageProc_shrinkaverageImageUint16_setArgs,
        vtl_ImageProc_shrinkaverageImageUV_setArgs, vtl_ImageProc_shrinkaverageImageInt32_setArgs}) {
    vtl_ImageProcShrinkTask record = {};
    // Zeroed images are enough, as the call is only expected to store the three pointers and
    // report success.
    EXPECT_OK(setArgs(&record, &proc, &dst, &src));
    EXPECT_TRUE(record.self == &proc && record.dst == &dst && record.src == &src);
  }
}

}  // namespace
}  // namespace vtl::test
