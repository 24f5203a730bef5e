/*
 * Checks box blurs, their separate passes and box sums against naive windows computed over a grid
 * or directly in double precision. Template helpers run an operation through the harness over a
 * shared table of sizes and compare the result with the reference, which models the fixed-point
 * arithmetic of each pass. A single pass exchanges the sides of the image, so two passes restore
 * them. The later tests cover refused arguments, images that share bytes, and sizes that exceed 32
 * bits.
 */
#include "vantil/imageproc/box_filter.h"

#include "imageproc/operations.h"
#include "support/naive_windows.h"
#include "support/operation_harness.h"
#include "support/reserved_span.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

/// Even windows, windows beyond the image, and the sizes at which the arithmetic changes.
constexpr struct Case {
  int width, height, k;
} kCases[] = {{70, 9, 1},   {70, 9, 2}, {67, 13, 3}, {75, 11, 8}, {41, 12, 9},
              {50, 37, 35}, {1, 1, 5},  {5, 3, 255}, {5, 3, 257}};

/// The sums of a window of floats in double precision.
auto floatSums(const TestImage& src, int radiusX, int radiusY, double scale = 1) {
  return [=, &src](int x, int y) {
    double sum = 0;
    for (int v = -radiusY; v <= radiusY; ++v) {
      for (int u = -radiusX; u <= radiusX; ++u) sum += src.clampedAt<float>(x + u, y + v);
    }
    return sum * scale;
  };
}

// The expected image is a mean along the rows followed by a mean down the columns. The bit counts
// give the precision of the reciprocal in each pass, and the order matters because the first pass
// already drops fractions.
template <class T>
void expectBlur(bool rounded, vtl_ImageFormat format, int channels, int rowBits, int columnBits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.k);
    const TestImage src = randomImage(c.width, c.height, format);
    const Operation blur = rounded ? with(vtl_ImageProc_boxBlur2, c.k) : with(vtl_ImageProc_boxBlur, c.k);
    const TestImage dst = runEveryWay(blur, src, src, InPlace::kYes);
    // An even window acts as the next smaller odd one: k = 8 gives radius 3, seven samples, and k
    // = 2 gives radius 0, a plain copy.
    const int r = (c.k - 1) / 2;
    EXPECT_TRUE(matches<T>(
        dst, gridOf<T>(src).lineMeans(channels, 0, r, rowBits, rounded).lineMeans(0, 1, r, columnBits, rounded)));
    if (!isSemiplanar420(format)) continue;
    // The second form blurs chroma with about half the window, forced odd: k = 9 gives 5 and
    // radius 2, k = 3 gives 3 and radius 1. The first form has radius 0 here, so its chroma is
    // expected unchanged.
    const int chromaRadius = rounded ? (((c.k >> 1) + 1) | 1) / 2 : 0;
    // A step of 2 along the row keeps the two interleaved chroma channels from mixing.
    EXPECT_TRUE(matches(dst, gridOf(src, 1).lineMeans(2, 0, chromaRadius, 15).lineMeans(0, 1, chromaRadius, 15), 0, 1));
  }
}

TEST(BoxBlur, TruncatesInBothPasses) {
  expectBlur<uint8_t>(false, VTL_FORMAT_UINT8, 1, 15, 15);
  expectBlur<uint8_t>(false, VTL_FORMAT_YVU420_SEMIPLANAR, 1, 15, 15);
  expectBlur<uint16_t>(false, VTL_FORMAT_UINT16, 1, 15, 15);
  expectBlur<int32_t>(false, VTL_FORMAT_INT32, 1, 15, 15);
}

TEST(BoxBlur, TheSecondFormRounds) {
  expectBlur<uint8_t>(true, VTL_FORMAT_UINT8, 1, 10, 20);
  expectBlur<uint8_t>(true, VTL_FORMAT_RGB888, 3, 10, 20);
  expectBlur<uint8_t>(true, VTL_FORMAT_YUV420_SEMIPLANAR, 1, 10, 20);
  expectBlur<uint16_t>(true, VTL_FORMAT_UINT16, 1, 15, 15);
  expectBlur<int32_t>(true, VTL_FORMAT_INT32, 1, 15, 15);

  // With an 8-bit destination, only the luma of the two-plane frame is blurred, at the same
  // precision as a plain 8-bit image.
  const TestImage frame = randomImage(20, 10, VTL_FORMAT_YVU420_SEMIPLANAR);
  EXPECT_TRUE(matches(runEveryWay(with(vtl_ImageProc_boxBlur2, 5), TestImage(20, 10, VTL_FORMAT_UINT8), frame),
                      gridOf(frame).lineMeans(1, 0, 2, 10).lineMeans(0, 1, 2, 20)));
}

TEST(BoxBlur, Floats) {
  const TestImage src = randomImage(45, 8, VTL_FORMAT_FLOAT);
  for (const int k : {1, 4, 11}) {
    const int r = (k - 1) / 2, side = 2 * r + 1;
    for (const Operation& blur : {with(vtl_ImageProc_boxBlur, k), with(vtl_ImageProc_boxBlur2, k)}) {
      // A window of one sample must return the source exactly, so only wider windows get a
      // tolerance.
      EXPECT_TRUE(matches<float>(runEveryWay(blur, src, InPlace::kYes), floatSums(src, r, r, 1.0 / (side * side)),
                                 k == 1 ? 0 : 0.01));
    }
  }
}

TEST(BoxBlur, WhatBecomesOfWhite) {
  const TestImage white = TestImage(40, 4, VTL_FORMAT_UINT8).generate([](int, int) { return 255; });
  const auto expect = [&](const Operation& blur, int grey) {
    EXPECT_TRUE(matches(runEveryWay(blur, white), [&](int, int) { return grey; }));
  };
  // The reciprocal of 3 in 15 bits is cut to 10922. The row gives 765 * 10922 >> 15 = 254, and the
  // column 762 * 10922 >> 15 = 253, so one level is lost in each pass.
  expect(with(vtl_ImageProc_boxBlur, 3), 253);
  expect(with(vtl_ImageProc_boxBlur, 2), 255);
  // The reciprocal of so large a window is zero in 15 bits, so the sum has to be divided exactly
  // and white stays white.
  expect(with(vtl_ImageProc_boxBlur, INT32_MAX), 255);
  // The second form also cuts its reciprocal but rounds the product. In the row, 1024 / 5 is cut
  // to 204, and (1275 * 204 + 512) >> 10 = 254; the 20-bit column pass keeps 254.
  expect(with(vtl_ImageProc_boxBlur2, 5), 254);
  // Rounding rescues this size: 1024 / 7 is cut to 146, and (1785 * 146 + 512) >> 10 = 255.
  expect(with(vtl_ImageProc_boxBlur2, 7), 255);
  // The 10-bit reciprocal is coarse here: 1024 / 25 = 40.96 is cut to 40, and (6375 * 40 + 512) >>
  // 10 = 249.
  expect(with(vtl_ImageProc_boxBlur2, 25), 249);
  // 1025 is the first odd window whose 10-bit reciprocal is zero, so the row pass divides exactly.
  expect(with(vtl_ImageProc_boxBlur2, 1025), 255);
  expect(with(vtl_ImageProc_boxBlur2, UINT32_MAX), 255);
}

TEST(BoxBlur, AWindowWithoutAReciprocalIsDividedExactly) {
  // The first window holds -2 20001 times and -1 20000 times, the second the other way round.
  const TestImage src = TestImage(2, 1, VTL_FORMAT_INT32).generate<int32_t>([](int x, int) { return x - 2; });
  // The means are -60002 / 40001, just below -1.5, and -60001 / 40001, just above it. Rounded to
  // nearest they are -2 and -1, which is the source again.
  EXPECT_TRUE(samePixels(runEveryWay(with(vtl_ImageProc_boxBlur2, 40'001), src), src));
  // The first form rounds down rather than towards zero, so both means become -2.
  EXPECT_TRUE(matches<int32_t>(runEveryWay(with(vtl_ImageProc_boxBlur, 40'001), src), [](int, int) { return -2; }));

  const TestImage white = TestImage(9, 2, VTL_FORMAT_UINT16).generate<uint16_t>([](int, int) { return 65535; });
  // A window of 70001 samples of 65535 sums to 4587515535, which is more than 2^32.
  EXPECT_TRUE(samePixels(runEveryWay(with(vtl_ImageProc_boxBlur2, 70'001), white), white)) << "sums beyond 32 bits";
}

using Pass = vtl_Status (*)(vtl_ImageProc*, vtl_Image*, const vtl_Image*, uint32_t);

/// One pass gives the means along the rows of the source, down the columns of an image with the sides exchanged.
template <class Out, class In>
void expectPass(Pass pass, vtl_ImageFormat to, vtl_ImageFormat from, int bits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.k);
    const TestImage src = randomImage(c.width, c.height, from);
    const TestImage dst = runEveryWay(with(pass, c.k), TestImage(c.height, c.width, to), src);
    const Grid means = gridOf<In>(src).lineMeans(1, 0, (c.k - 1) / 2, bits);
    // The swapped arguments undo the exchange of sides: destination (x, y) is the mean around
    // source (y, x). Saturation matters when 16-bit means go into bytes, since random sources
    // exceed 255.
    EXPECT_TRUE(matches<Out>(dst, [&](int x, int y) { return saturate<Out>(means(y, x)); }));
  }
}

TEST(BoxBlur, EachPassOfTheSecondFormOnItsOwn) {
  expectPass<uint16_t, uint8_t>(vtl_ImageProc_boxBlur2_pass1_uint8, VTL_FORMAT_UINT16, VTL_FORMAT_UINT8, 10);
  expectPass<uint8_t, uint16_t>(vtl_ImageProc_boxBlur2_pass2_uint8, VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, 20);
  expectPass<uint16_t, uint16_t>(vtl_ImageProc_boxBlur2_pass_uint16, VTL_FORMAT_UINT16, VTL_FORMAT_UINT16, 15);
  expectPass<int32_t, int32_t>(vtl_ImageProc_boxBlur2_pass_int32, VTL_FORMAT_INT32, VTL_FORMAT_INT32, 15);

  const TestImage floats = randomImage(45, 8, VTL_FORMAT_FLOAT);
  // Size 6 acts as 5, hence radius 2 and the factor 1 / 5. The 45 x 8 source turns into an 8 x 45
  // destination.
  const TestImage across =
      runEveryWay(with(vtl_ImageProc_boxBlur2_pass_float, 6), TestImage(8, 45, VTL_FORMAT_FLOAT), floats);
  const auto means = floatSums(floats, 2, 0, 1.0 / 5);
  EXPECT_TRUE(matches<float>(
      across, [&](int x, int y) { return means(y, x); }, 0.01));
}

// A row of floats longer than 2^31 bytes counts all its bytes when a pass decides whether the images meet: here the
// destination's column starts one float into the source's row. Neither is ever read.
TEST(BoxBlur, APassMeasuresARowOfMoreThan2GBWhole) {
  // The row takes 2^31 + 4 bytes. Held in a signed 32-bit integer that would be negative, and the
  // overlap below could be missed.
  constexpr int kWide = (1 << 29) + 1;
  const ReservedSpan span((size_t{1} << 31) + (1 << 16));
  ASSERT_TRUE(span.ok());
  const vtl_Image src = {
      .width = kWide, .height = 1, .format = VTL_FORMAT_FLOAT, .external = 1, .plane0 = span.at(0), .pitch0 = 4};
  // The column runs from byte 4 to byte 2^31 + 8, which lies within the reserved span.
  vtl_Image dst = {
      .width = 1, .height = kWide, .format = VTL_FORMAT_FLOAT, .external = 1, .plane0 = span.at(4), .pitch0 = 4};
  expectRefusedUntouched(VTL_STATUS_BAD_ARGUMENT, [&] {
    vtl_ImageProc proc = {};
    return vtl_ImageProc_boxBlur2_pass_float(&proc, &dst, &src, 3);
  });
}

TEST(BoxBlur, TwoPassesMakeTheBlur) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.k);
    const TestImage src = randomImage(c.width, c.height, VTL_FORMAT_UINT8);
    // The intermediate image has its sides exchanged and 16-bit samples; the second pass turns it
    // back to the source's shape.
    TestImage across(c.height, c.width, VTL_FORMAT_UINT16), both(c.width, c.height, VTL_FORMAT_UINT8);
    vtl_ImageProc proc = {nullptr, nullptr};
    ASSERT_OK(vtl_ImageProc_boxBlur2_pass1_uint8(&proc, &across, &src, c.k));
    ASSERT_OK(vtl_ImageProc_boxBlur2_pass2_uint8(&proc, &both, &across, c.k));
    EXPECT_TRUE(samePixels(both, runEveryWay(with(vtl_ImageProc_boxBlur2, c.k), src)));
  }
}

// Sums wrap modulo the sample type instead of saturating: nine 16-bit samples of 65535 make
// 589815, which is stored as 65527. RGB sums step by 3 along a row to stay within one channel.
template <class Sum, class In>
void expectSums(const Operation& sum, const TestImage& src, vtl_ImageFormat format, int radiusX, int radiusY) {
  const Grid sums =
      gridOf<In>(src).lineSums(format == VTL_FORMAT_RGB161616 ? 3 : 1, 0, radiusX).lineSums(0, 1, radiusY);
  const TestImage dst =
      runEveryWay(sum, TestImage(src.width, src.height, format), src, inPlaceIfSame(format, src.format));
  EXPECT_TRUE(matches<Sum>(dst, [&](int x, int y) { return static_cast<Sum>(sums(x, y)); }));
}

TEST(BoxSum, EqualsNaiveWindowsModuloTheType) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.k);
    const TestImage shorts = randomImage(c.width, c.height, VTL_FORMAT_UINT16);
    const TestImage ints = randomImage(c.width, c.height, VTL_FORMAT_INT32);
    const TestImage rgb = randomImage(c.width, c.height, VTL_FORMAT_RGB888);
    // Here an even size grows rather than shrinks: k = 8 gives radius 4, nine samples. RGB takes
    // the radius as the blurs do, and sizes are capped at 15 because boxSum refuses 16 for RGB.
    const int r = c.k / 2, sizeForRgb = std::min(c.k, 15), rRgb = (sizeForRgb - 1) >> 1;
    expectSums<uint16_t, uint16_t>(with(vtl_ImageProc_boxSum, c.k), shorts, VTL_FORMAT_UINT16, r, r);
    expectSums<uint32_t, uint32_t>(with(vtl_ImageProc_boxSum, c.k), ints, VTL_FORMAT_INT32, r, r);
    // A second size of 0 is valid and means a single row, whereas a negative one is refused.
    expectSums<uint32_t, uint32_t>(with(vtl_ImageProc_boxSum2, c.k, 0), ints, VTL_FORMAT_INT32, r, 0);
    expectSums<uint16_t, uint8_t>(with(vtl_ImageProc_boxSum, sizeForRgb), rgb, VTL_FORMAT_RGB161616, rRgb, rRgb);
    // Up to 25 x 15 samples of 255 come to 95625, so this case can wrap in 16 bits.
    expectSums<uint16_t, uint8_t>(with(vtl_ImageProc_boxSum2, 25, sizeForRgb), rgb, VTL_FORMAT_RGB161616, 12, rRgb);
  }
}

TEST(BoxSum, Floats) {
  const TestImage src = randomImage(45, 8, VTL_FORMAT_FLOAT);
  EXPECT_TRUE(
      matches<float>(runEveryWay(with(vtl_ImageProc_boxSum, 4), src, InPlace::kYes), floatSums(src, 2, 2), 0.05));
  EXPECT_TRUE(matches<float>(runEveryWay(with(vtl_ImageProc_boxSum2, 3, 19), src), floatSums(src, 1, 9), 0.05));
}

TEST(BoxFilters, Refusals) {
  const TestImage bytes(8, 8, VTL_FORMAT_UINT8), shorts(8, 8, VTL_FORMAT_UINT16), ints(8, 8, VTL_FORMAT_INT32);
  const TestImage rgb(8, 8, VTL_FORMAT_RGB888), rgbSums(8, 8, VTL_FORMAT_RGB161616), low(8, 7, VTL_FORMAT_INT32);
  // The source is filled with random pixels in a copy, so the shared images stay as they were
  // made.
  const auto refused = [](const Operation& operation, const TestImage& dst, const TestImage& src) {
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, operation, dst, TestImage(src).randomize());
  };
  refused(with(vtl_ImageProc_boxBlur, 3), rgb, rgb);
  refused(with(vtl_ImageProc_boxBlur, 0), bytes, bytes);
  refused(with(vtl_ImageProc_boxBlur, 3), low, ints);
  refused(with(vtl_ImageProc_boxBlur2, 0), bytes, bytes);
  refused(with(vtl_ImageProc_boxBlur2, 3), shorts, bytes);
  refused(with(vtl_ImageProc_boxBlur2, 3), ints, low);
  // These two have exchanged sides, which makes wide to high a valid shape for a pass. A case
  // built on them can therefore fail for one reason alone, such as size 0 or a wrong source
  // format.
  const TestImage wide(8, 7, VTL_FORMAT_UINT16), high(7, 8, VTL_FORMAT_UINT16);
  refused(with(vtl_ImageProc_boxBlur2_pass1_uint8, 0), high, TestImage(8, 7, VTL_FORMAT_UINT8));
  refused(with(vtl_ImageProc_boxBlur2_pass1_uint8, 3), wide, TestImage(8, 7, VTL_FORMAT_UINT8));
  refused(with(vtl_ImageProc_boxBlur2_pass1_uint8, 3), high, wide);
  refused(with(vtl_ImageProc_boxBlur2_pass2_uint8, 3), bytes, bytes);
  refused(with(vtl_ImageProc_boxBlur2_pass_uint16, 3), wide, wide);
  refused(with(vtl_ImageProc_boxBlur2_pass_uint16, 3), shorts, bytes);
  refused(with(vtl_ImageProc_boxBlur2_pass_int32, 3), shorts, shorts);
  refused(with(vtl_ImageProc_boxBlur2_pass_float, 3), ints, ints);
  refused(with(vtl_ImageProc_boxSum, 3), bytes, bytes);
  refused(with(vtl_ImageProc_boxSum, 3), low, ints);
  refused(with(vtl_ImageProc_boxSum, -1), ints, ints);
  refused(with(vtl_ImageProc_boxSum, 16), rgbSums, rgb);
  refused(with(vtl_ImageProc_boxSum2, 3, 26), rgbSums, rgb);
  refused(with(vtl_ImageProc_boxSum2, 3, -1), ints, ints);
  refused(with(vtl_ImageProc_boxSum2, 3, 3), shorts, shorts);
}

TEST(BoxFilters, APassCannotTurnItsOwnPixels) {
  TestImage square = randomImage(8, 8, VTL_FORMAT_UINT16);
  const TestImage before(square);
  // The windows measure 8 x 7 and 7 x 8, so their shapes suit a pass and only the pixels they
  // share remain as grounds for refusal.
  vtl_Image rowsOfIt = windowOf(square, 0, 1, 8, 7), columnsOfIt = windowOf(square, 1, 0, 7, 8);
  vtl_ImageProc proc = {nullptr, nullptr};
  EXPECT_EQ(vtl_ImageProc_boxBlur2_pass_uint16(&proc, &square, &square, 3), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageProc_boxBlur2_pass_uint16(&proc, &rowsOfIt, &columnsOfIt, 3), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(samePixels(square, before));
}

// Only bytes that both images have count: rows of one that lie between rows of the other share none.
TEST(BoxFilters, APassJudgesSharingByTheBytesThemselves) {
  constexpr int kWidth = 16, kHeight = 12, kRowBytes = 64;  // room for a row of either image of 32-bit samples
  const struct {
    Operation pass;
    vtl_ImageFormat to, from;
  } passes[] = {
      {with(vtl_ImageProc_boxBlur2_pass1_uint8, 3u), VTL_FORMAT_UINT16, VTL_FORMAT_UINT8},
      {with(vtl_ImageProc_boxBlur2_pass2_uint8, 3u), VTL_FORMAT_UINT8, VTL_FORMAT_UINT16},
      {with(vtl_ImageProc_boxBlur2_pass_uint16, 3u), VTL_FORMAT_UINT16, VTL_FORMAT_UINT16},
      {with(vtl_ImageProc_boxBlur2_pass_int32, 3u), VTL_FORMAT_INT32, VTL_FORMAT_INT32},
      {with(vtl_ImageProc_boxBlur2_pass_float, 5u), VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT},
  };
  // The destination's rows run from the top of the sheet; the source's from the offset, `pitch` apart.
  const struct {
    const char* layout;
    Outcome outcome;
    ptrdiff_t srcAt;
    int32_t dstPitch, srcPitch;
  } cases[] = {
      {"even and odd rows", Outcome::kAsApart, kRowBytes, 2 * kRowBytes, 2 * kRowBytes},
      {"odd and even rows", Outcome::kAsApart, -kRowBytes, 2 * kRowBytes, 2 * kRowBytes},
      {"adjacent", Outcome::kAsApart, kWidth * kRowBytes, kRowBytes, kRowBytes},
      {"upward, over the destination's first rows", Outcome::kRefused, (kHeight - 1) * kRowBytes, kRowBytes,
       -kRowBytes},
      {"upward, ending over the destination's first row", Outcome::kRefused, 0, kRowBytes, -kRowBytes},
      {"upward, ending above the destination", Outcome::kAsApart, -kRowBytes, kRowBytes, -kRowBytes},
      {"upward and after it", Outcome::kAsApart, (kWidth + kHeight - 1) * kRowBytes, kRowBytes, -kRowBytes},
  };
  for (const auto& [pass, to, from] : passes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << formatInfo(to).name << " from " << formatInfo(from).name << ", " << c.layout);
      // Sixteen rows of headroom keep upward sources inside the sheet: the highest one starts a
      // row above the destination and climbs eleven more, ending at row 4.
      constexpr ptrdiff_t kDstAt = 16 * kRowBytes;
      Sheet sheet(64 * kRowBytes);
      const vtl_Image dst = sheet.image(kHeight, kWidth, to, {kDstAt}, {c.dstPitch});
      const vtl_Image src = sheet.image(kWidth, kHeight, from, {kDstAt + c.srcAt}, {c.srcPitch});
      expectOnSheet(c.outcome, pass, sheet, dst, src);
    }
  }
}

TEST(BoxFilters, ATemporaryBeyond32BitsIsRefused) {
  // 65536 x 16385 floats take 2^32 + 2^18 bytes, which a count of 32 bits would take for 256 KiB.
  TestHeap heap;
  vtl_ImageProc proc = {heap.env(), nullptr};
  // Four bytes stand behind an image of over 4 GiB, so each call has to fail before it touches a
  // pixel.
  alignas(float) uint8_t untouched[4] = {};
  vtl_Image huge = {};
  ASSERT_OK(vtl_Image_init(&huge, 65536, 16385, untouched, VTL_FORMAT_FLOAT));
  EXPECT_EQ(vtl_ImageProc_boxBlur(&proc, &huge, &huge, 3), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(vtl_ImageProc_boxBlur2(&proc, &huge, &huge, 3), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(vtl_ImageProc_boxSum(&proc, &huge, &huge, 3), VTL_STATUS_OUT_OF_MEMORY);
  // A refused temporary must leave nothing allocated behind.
  EXPECT_EQ(heap.used(), 0u);
}

}  // namespace
}  // namespace vtl::test
