/*
 * Tests the direct Gaussian blur and the pyramid blur, which reaches a large sigma through small
 * passes and halved images. Wide kernels are compared with a reference computed per pixel by
 * gaussAt, small ones with the seven-tap filters, and the pyramid with the same steps replayed
 * through the public resize and blur calls. Captured log lines reveal how many passes ran. Further
 * tests require that a refused call leaves the destination as it was, and pin down chroma at odd
 * and one-pixel sizes.
 */
#include "vantil/imageproc/gauss_blur.h"

#include "imageproc/gauss_reference.h"
#include "imageproc/operations.h"
#include "support/log_capture.h"
#include "vantil/base/raw_double.h"
#include "vantil/imageproc/resize.h"

namespace vtl::test {
namespace {

Operation blur(double sigma) { return with(vtl_ImageProc_gaussBlur2, sigma); }

Operation pyramidBlur(double sigma) { return with(vtl_ImageProc_pgaussBlur, sigma); }

template <class T>
void expectGaussian(vtl_ImageFormat format, int channels, double tolerance) {
  // The radius is where the weights fall under 1/4096, or half the shorter side unless that is 0.
  const struct {
    int width, height;
    double sigma;
    int radius;
  } cases[] = {{37, 19, 1.81, 6}, {10, 11, 6, 5}, {1, 13, 3, 10}, {30, 1, 3, 10}, {2, 2, 3, 1}};
  for (const auto& c : cases) {
    const TestImage src = randomImage(c.width, c.height, format);
    const auto expected = [&](int x, int y) { return gaussAt<T>(src, x, y, c.sigma, c.radius, channels); };
    EXPECT_TRUE(matches<T>(runEveryWay(blur(c.sigma), src, InPlace::kYes), expected, tolerance));
  }
}

TEST(GaussBlur, WideKernelsFollowTheCurve) {
  // Tolerances are in units of the sample, so 12 for 16 bits is a smaller share of the range than
  // 0.56 for a byte.
  expectGaussian<uint8_t>(VTL_FORMAT_UINT8, 1, 0.56);
  expectGaussian<uint8_t>(VTL_FORMAT_RGB888, 3, 0.56);
  expectGaussian<uint8_t>(VTL_FORMAT_UINT88, 2, 1.05);
  expectGaussian<uint16_t>(VTL_FORMAT_UINT16, 1, 12);
  expectGaussian<float>(VTL_FORMAT_FLOAT, 1, 1e-3);
}

TEST(GaussBlur, SmallSigmasTakeSevenTaps) {
  const auto expectSame = [](vtl_ImageFormat format, auto filter) {
    const TestImage src = randomImage(21, 9, format);
    // 1.8 is still handled by the seven-tap filters, so the general call must equal the filter for
    // the format bit for bit. The wide cases above start at 1.81.
    EXPECT_TRUE(samePixels(runEveryWay(blur(1.8), src), runEveryWay(with(filter, 1.8), src)));
  };
  expectSame(VTL_FORMAT_UINT8, vtl_ImageProc_filterGaussianBlur7x7_uint8);
  expectSame(VTL_FORMAT_UINT88, vtl_ImageProc_filterGaussianBlur7x7_uint88);
  expectSame(VTL_FORMAT_UINT16, vtl_ImageProc_filterGaussianBlur7x7_uint16);

  for (const vtl_ImageFormat format : {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_RGB888, VTL_FORMAT_FLOAT}) {
    const TestImage src = randomImage(10, 6, format);
    // A sigma that is zero, negative or NaN blurs nothing and yields a copy, also for formats
    // without a seven-tap comparison above.
    for (const double sigma : {0.0, -2.0, std::nan("")}) EXPECT_TRUE(samePixels(runEveryWay(blur(sigma), src), src));
  }
}

TEST(GaussBlur, ChromaGetsHalfTheSigma) {
  const TestImage src = randomImage(34, 22, VTL_FORMAT_YVU420_SEMIPLANAR);
  for (const double sigma : {1.6, 3.0}) {
    const auto luma = [&](int x, int y) { return gaussAt(src, x, y, sigma, sigma < 2 ? 3 : 10); };
    // The last arguments select two interleaved channels in plane 1. At sigma 3 the chroma's own
    // 1.5 lies under 1.8, yet the model takes radius 5, because it chooses by the luma's sigma.
    const auto chroma = [&](int x, int y) { return gaussAt(src, x, y, sigma / 2, sigma < 2 ? 3 : 5, 2, 1); };
    const TestImage out = runEveryWay(blur(sigma), src, InPlace::kYes);
    EXPECT_TRUE(matches(out, luma, 0.56));
    EXPECT_TRUE(matches(out, chroma, 1.1, 1));
    // A UINT8 destination takes just the luma of a semiplanar source.
    EXPECT_TRUE(matches(runEveryWay(blur(sigma), TestImage(34, 22, VTL_FORMAT_UINT8), src), luma, 0.56));
  }
}

TEST(GaussBlur, WhiteStaysWhiteWhenTheTapsSumToTooMuch) {
  // 161 equal taps of 203.53 round up to a sum of 32844.
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_UINT16}) {
    TestHeap heap;
    vtl_ImageProc proc = {heap.env()};
    TestImage image(160, 160, format);
    image.generate([](int, int) { return 255; });
    // Half of 160 gives a radius of 80, hence 161 taps, and a sigma of 1e6 makes them equal. Each
    // is 32768 / 161 = 203.53, rounded to 204. Unchecked, 255 * 32844 / 32768 = 255.6 would round
    // to 256, which a byte cannot hold.
    ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &image, &image, 1e6));
    EXPECT_TRUE(matches(image, [](int, int) { return 255; }));
  }
}

TEST(GaussBlur, NormalizesWeights) {
  std::array<float, 3> weights = {1, 6, 1}, zeros = {};
  EXPECT_OK(vtl_ImageProc_gaussBlur2_normalize(weights.data(), 3) |
            vtl_ImageProc_gaussBlur2_normalize(zeros.data(), 3));
  // The weights are divided by their sum of 8. Zero weights have no sum to divide by and must stay
  // 0 rather than become NaN.
  EXPECT_EQ(weights, (std::array{0.125f, 0.75f, 0.125f}));
  EXPECT_EQ(zeros, (std::array<float, 3>{}));
}

TEST(GaussBlur, RefusesOtherPairs) {
  const std::pair<vtl_ImageFormat, vtl_ImageFormat> pairs[] = {
      {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR},
      {VTL_FORMAT_UINT8, VTL_FORMAT_UINT16},
      {VTL_FORMAT_INT32, VTL_FORMAT_INT32}};
  for (const auto& [to, from] : pairs) {
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, blur(3), TestImage(8, 8, to), randomImage(8, 8, from));
  }
  const TestImage small = randomImage(8, 8, VTL_FORMAT_UINT8);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, blur(3), TestImage(8, 9, VTL_FORMAT_UINT8), small);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, pyramidBlur(INFINITY), small, small);
  // The small filters have no chroma rows to spread over those of 4:2:2, which is decided before the luma is written.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, pyramidBlur(1), TestImage(8, 8, VTL_FORMAT_YUV422_SEMIPLANAR),
                randomImage(8, 8, VTL_FORMAT_YUV420_SEMIPLANAR));
}

TEST(PyramidBlur, ApproximatesAWideGaussian) {
  TestImage src(80, 72, VTL_FORMAT_YUV420_SEMIPLANAR);
  src.generate([](int x, int y) { return std::abs(x - 40) < 10 && std::abs(y - 36) < 10 ? 200 : 40; });
  // Columns count bytes, so the two channels step in opposite directions at the middle: even bytes
  // go from 100 to 160 and odd ones from 160 to 100. A blur that mixed the channels would flatten
  // the step.
  src.generate([](int x, int) { return (x < 40) == (x % 2 == 0) ? 100 : 160; }, 1);
  const TestImage out = runEveryWay(pyramidBlur(5), src, InPlace::kYes);
  // Seven taps cut off the tails of each pass, so the blur falls a little short.
  for (int x = 0; x < 80; ++x) {
    // Row 36 runs through the middle of the bright square, and row 18 of the chroma is the same
    // place at half size, where the sigma is halved too.
    EXPECT_NEAR(out.at(x, 36), gaussAt(src, x, 36, 5, 18), 8);
    EXPECT_NEAR(out.at(x, 18, 1), gaussAt(src, x, 18, 2.5, 9, 2, 1), 2);
  }
}

TEST(PyramidBlur, HalvesOnceAndThenRepeatsSmallPasses) {
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  const TestImage src = randomImage(40, 40, VTL_FORMAT_UINT8);
  TestImage half(20, 20, VTL_FORMAT_UINT8), expected = src, out = src;
  ASSERT_OK(vtl_ImageProc_resizeImage(&proc, &half, &src));
  // Variances of successive Gaussian passes add up. Of 8 * 8 = 64, the last full-size pass covers
  // 1.8 * 1.8 = 3.24. The remaining 60.76 is 15.19 at half size, four passes of 1.8 take 12.96 of
  // it, and 2.23 is left, a sigma of 1.49 that runs first.
  for (const double sigma : {std::sqrt((64 - 3.24) / 4 - 4 * 3.24), 1.8, 1.8, 1.8, 1.8}) {
    ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &half, &half, sigma));
  }
  ASSERT_OK(vtl_ImageProc_resizeImage(&proc, &expected, &half));
  ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &expected, &expected, 1.8));

  // The capture starts after the replay, so the log holds only the lines of the pyramid call.
  LogCapture log;
  ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &out, &src, 8));
  EXPECT_TRUE(samePixels(out, expected));
  std::vector<std::string> trace;
  // The levels nest: five are entered, for variances 64, 15.19, 11.95, 8.71 and 5.47, before the
  // first of them finishes. The 530 lines therefore come together at the end, one for each pass of
  // 1.8 on the way out.
  for (int level = 0; level < 5; ++level) trace.insert(trace.end(), {"515", "528"});
  trace.insert(trace.end(), 5, "530");
  EXPECT_EQ(log.lines("vantil_tervane_6"), trace);
}

/// The passes that ran at one size, from the lines that each logs.
int64_t passesLogged(const LogCapture& log) {
  const auto lines = log.lines("vantil_tervane_6");
  return std::count(lines.begin(), lines.end(), "530");
}

TEST(PyramidBlur, PassesAtOneSizeStopOnceTheImageStopsChanging) {
  // On a side of 32 or less, every level is one more pass of sigma 1.8 at the same size, after one of what is left.
  const struct {
    vtl_ImageFormat format;
    int width, height;
  } cases[] = {{VTL_FORMAT_UINT8, 32, 32}, {VTL_FORMAT_UINT8, 1, 60}, {VTL_FORMAT_UINT16, 7, 5},
               {VTL_FORMAT_UINT88, 9, 32}, {VTL_FORMAT_RGB888, 6, 6}, {VTL_FORMAT_FLOAT, 5, 3}};
  constexpr double kSigma = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(formatInfo(c.format).name);
    TestHeap heap;
    vtl_ImageProc proc = {heap.env()};
    const TestImage src = randomImage(c.width, c.height, c.format);
    TestImage expected = src;
    int64_t passes = 0;
    double sigma = kSigma;
    // From 1600, 493 steps of 3.24 leave 2.68, a sigma of about 1.64 for the first blur. The
    // pixels are compared exactly, so sigma is reduced with the library's own square root.
    for (; sigma > 1.8; ++passes) sigma = vtl_RawDouble_sqrt(sigma * sigma - 3.24);
    ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &expected, &expected, sigma));
    // The replay runs each pass. Once a pass returns its input unchanged, the same pass can change
    // nothing later, so stopping there must give identical pixels.
    for (int64_t pass = 0; pass < passes; ++pass) ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &expected, &expected, 1.8));

    EXPECT_TRUE(samePixels(runEveryWay(pyramidBlur(kSigma), src, InPlace::kYes), expected));
    TestImage out = src;
    const LogCapture log;
    ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &out, &src, kSigma));
    // At most 163 of the 493 passes may be logged, which fails if the call runs them to the end.
    EXPECT_LT(passesLogged(log), passes / 3) << "of " << passes;
  }
}

TEST(PyramidBlur, AHugeSigmaOnASmallImageEndsWhereItsPassesSettle) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, VTL_FORMAT_FLOAT}) {
    TestHeap heap;
    vtl_ImageProc proc = {heap.env()};
    TestImage image = randomImage(32, 20, format);
    const LogCapture log;
    ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &image, &image, 1000));  // 308641 levels
    EXPECT_LT(passesLogged(log), 20000) << formatInfo(format).name;
    const TestImage settled = image;
    // One more pass must leave the image alone, which shows that the call ended at a settled image
    // and not at an arbitrary limit.
    ASSERT_OK(vtl_ImageProc_gaussBlur2(&proc, &image, &image, 1.8));
    EXPECT_TRUE(samePixels(image, settled));
  }
}

TEST(PyramidBlur, ThousandsOfPassesNeedOneCopy) {
  // Sigma 100 takes 3086 passes of 1.8. A copy of the 16 pixels for each would need 49376 bytes,
  // about six times the 8192 given here.
  TestHeap heap(8 << 10);
  vtl_ImageProc proc = {heap.env()};
  TestImage image(4, 4, VTL_FORMAT_UINT8);
  image.generate([](int x, int) { return x < 2 ? 0 : 200; });
  ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &image, &image, 100));
  // Half the pixels are 0 and half 200, so a full blur tends to their mean of 100, with 2 allowed
  // for rounding.
  EXPECT_TRUE(matches(
      image, [](int, int) { return 100; }, 2));
}

TEST(PyramidBlur, ARefusalAtAnySizeOrSigmaWritesNothing) {
  // The luma passes run before the chroma's, which get half the sigma, and the last pass blurs the destination in
  // place, so each refusal must come before the first of them.
  const std::pair<vtl_ImageFormat, vtl_ImageFormat> pairs[] = {
      {VTL_FORMAT_UINT8, VTL_FORMAT_UINT8},
      {VTL_FORMAT_UINT88, VTL_FORMAT_UINT88},
      {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR},
      {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR},
      {VTL_FORMAT_YVU420_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR},
      {VTL_FORMAT_YUV422_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR},
      {VTL_FORMAT_YVU422_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR},
      {VTL_FORMAT_INT32, VTL_FORMAT_UINT8},
      {VTL_FORMAT_YUV422_SEMIPLANAR, VTL_FORMAT_FLOAT},
      {VTL_FORMAT_YUV420_PLANAR, VTL_FORMAT_FLOAT}};
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 2}, {3, 3}, {11, 1}, {5, 4}};
  // The values sit on both sides of the switch at 1.8, and 3.6 and 3.61 do the same for chroma,
  // which gets half: 1.8 and 1.805.
  const double sigmas[] = {-1, 0, 1, 1.8, 1.81, 3, 3.6, 3.61, 6, 10, INFINITY, NAN};
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  int refused = 0;
  for (const auto& [to, from] : pairs) {
    for (const auto& [width, height] : sizes) {
      // Each destination size is tried with a source of its own size and with one of 40x24, so
      // mismatched sizes are covered as well.
      for (const auto& [srcWidth, srcHeight] : {std::pair{width, height}, std::pair{40, 24}}) {
        const TestImage src = randomImage(srcWidth, srcHeight, from);
        const TestImage dst = randomImage(width, height, to, 0, 2);
        for (const double sigma : sigmas) {
          for (const auto function : {vtl_ImageProc_gaussBlur2, vtl_ImageProc_pgaussBlur}) {
            TestImage out(dst);
            // Each call gets a fresh copy of dst, so an earlier success cannot hide a write.
            // Successful calls are passed over, since just the refusals are judged here.
            if (function(&proc, &out, &src, sigma) == VTL_STATUS_OK) continue;
            ++refused;
            EXPECT_TRUE(samePixels(out, dst))
                << (function == vtl_ImageProc_pgaussBlur ? "pyramid " : "") << formatInfo(to).name << " " << width
                << "x" << height << " from " << formatInfo(from).name << " " << srcWidth << "x" << srcHeight
                << " at sigma " << sigma;
          }
        }
      }
    }
  }
  // Without this the test would pass having checked nothing, should no call be refused.
  EXPECT_GT(refused, 0);
}

TEST(PyramidBlur, ASideOfOneHasNoChromaAtAnySigma) {
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  for (const auto& [width, height, srcWidth, srcHeight] : {std::array{11, 1, 11, 1}, std::array{40, 1, 40, 24}}) {
    const TestImage src = randomImage(srcWidth, srcHeight, VTL_FORMAT_YUV420_SEMIPLANAR);
    // The planes are blurred on views of the destination's size.
    TestImage luma(width, height, VTL_FORMAT_UINT8);
    // For the 40x1 destination this takes only the first row of the 24, so the rows below must not
    // bleed into the result.
    luma.generate([&](int x, int y) { return src.at(x, y); });
    for (const double sigma : {1.2, 3.0, 6.0, 10.0}) {
      for (const vtl_ImageFormat format : {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR}) {
        const TestImage before = randomImage(width, height, format, 0, 2);
        TestImage out(before), expected(width, height, VTL_FORMAT_UINT8);
        ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &out, &src, sigma)) << width << "x" << height << " at " << sigma;
        ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &expected, &luma, sigma));
        // The mask 0b10 picks plane 1. A height of 1 halves to no chroma rows, so the plane must
        // keep its former bytes while the call still succeeds.
        EXPECT_TRUE(samePlanes(out, before, 0b10));
        TestImage outLuma(width, height, VTL_FORMAT_UINT8);
        outLuma.generate([&](int x, int y) { return out.at(x, y); });
        EXPECT_TRUE(samePixels(outLuma, expected)) << width << "x" << height << " at " << sigma;
      }
    }
  }
}

TEST(GaussBlur, AOnePixelWideDestinationKeepsItsChroma) {
  // One column has no chroma column, so the last chroma row of an odd height has no row before it to repeat.
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  for (const int height : {3, 5, 11}) {
    const TestImage src = randomImage(1, height, VTL_FORMAT_YUV420_SEMIPLANAR, 0, 3);
    const TestImage before = randomImage(1, height, VTL_FORMAT_YUV420_SEMIPLANAR, 0, 2);
    for (const double sigma : {1.0, 3.0, 6.0}) {
      for (const auto function : {vtl_ImageProc_gaussBlur2, vtl_ImageProc_pgaussBlur}) {
        for (const bool inPlace : {false, true}) {
          TestImage out(before);
          // In place, out is its own source and starts with the bytes of before, so one comparison
          // serves both ways.
          ASSERT_OK(function(&proc, &out, inPlace ? &out : &src, sigma));
          EXPECT_TRUE(samePlanes(out, before, 0b10)) << (function == vtl_ImageProc_pgaussBlur ? "pyramid " : "") << "1x"
                                                     << height << " at sigma " << sigma << (inPlace ? " in place" : "");
        }
      }
    }
  }
}

TEST(PyramidBlur, RefusesFloatInto420AtEverySize) {
  // FLOAT has no chroma for the destination's, so the pair is refused alike whether the image is halved or not.
  for (const auto& [width, height] : {std::pair{41, 23}, {32, 32}, {1, 3}, {33, 64}, {160, 120}}) {
    const TestImage src = randomImage(width, height, VTL_FORMAT_FLOAT);
    for (const vtl_ImageFormat format : {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR}) {
      for (const double sigma : {1.81, 3.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << formatInfo(format).name << " " << width << "x" << height << " at sigma "
                                        << sigma);
        expectRefusal(VTL_STATUS_UNSUPPORTED, pyramidBlur(sigma), randomImage(width, height, format, 0, 2), src);
      }
    }
  }
}

TEST(PyramidBlur, FillsEveryChromaSampleOf422AtAnOddSize) {
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  const TestImage src = randomImage(41, 25, VTL_FORMAT_YUV420_SEMIPLANAR);
  // The chroma is blurred on views of the destination's size: 20 pairs of 25 rows from 20 pairs of 12 rows.
  TestImage chroma(20, 12, VTL_FORMAT_UINT88), expected(20, 25, VTL_FORMAT_UINT88);
  chroma.generate([&](int x, int y) { return src.at(x, y, 1); });
  // Chroma gets half the sigma, so 3 here matches the 6 passed for the whole image below.
  ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &expected, &chroma, 3));
  for (const vtl_ImageFormat format : {VTL_FORMAT_YUV422_SEMIPLANAR, VTL_FORMAT_YVU422_SEMIPLANAR}) {
    for (const int width : {41, 40}) {
      TestImage out(width, 25, format);
      ASSERT_OK(vtl_ImageProc_pgaussBlur(&proc, &out, &src, 6));
      // Every row keeps its own chroma, and the last pair of an odd width repeats the one before.
      EXPECT_TRUE(matches(
          out, [&](int x, int y) { return expected.at(2 * std::min(x / 2, 19) + x % 2, y); }, 0, 1));
    }
  }
}

}  // namespace
}  // namespace vtl::test
