/*
 * Checks how image sizes for the tracker are chosen and how images are halved, reduced by a ratio
 * and normalised. The expected pixels are recomputed from integer formulas, so truncation is part
 * of what is fixed here. Ratios are in Q15, with 32768 for 1, and passing an executor to the
 * reduction can change its pixels, not just its speed.
 */
#include "vantil/tracking/pyramid.h"

#include <cmath>

#include "image/scoped_image.h"
#include "support/operation_harness.h"
#include "support/reserved_span.h"

namespace vtl::test {
namespace {

using Pyramid = HeapTest;

TEST_F(Pyramid, SizesFollowFromTheAreas) {
  uint32_t value = 0;
  EXPECT_OK(vtl_FeatTrackerUtil_calcShrinkRatio(&value, 76800, 640, 480));
  EXPECT_EQ(value, 2u);
  // The area of 2^32 would wrap to 0 in 32 bits, so it has to be computed in more.
  EXPECT_OK(vtl_FeatTrackerUtil_calcResoNum(&value, 1 << 30, 1 << 16, 1 << 16));
  EXPECT_EQ(value, 2u);
  // The two refusals differ: this one leaves the value alone, the one of calcShrinkRatio sets it
  // to 1.
  EXPECT_EQ(vtl_FeatTrackerUtil_calcResoNum(&value, 0, 640, 480), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(vtl_FeatTrackerUtil_calcShrinkRatio(&value, 0, 640, 480), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(value, 1u);
}

TEST_F(Pyramid, TheNextLevelWeighsSixPixelsOfEachBlock) {
  // The weights add up to 8, the divisor below. Odd columns use the pattern mirrored from left to
  // right.
  constexpr int kWeights[4][4] = {{0, 0, 1, 0}, {0, 2, 0, 1}, {1, 0, 2, 0}, {0, 1, 0, 0}};
  TestPool pool(env, 2);
  ScopedImage next(env);
  // The last is large enough for the pool to share it.
  for (const auto& size : {std::array{3, 3}, {4, 5}, {34, 10}, {77, 70}, {2050, 2050}}) {
    const TestImage level = randomImage(size[0], size[1], VTL_FORMAT_UINT8, size[0] % 2);
    ASSERT_OK(vtl_FeatTrackerUtil_shrink2ForMvecDetect(&next, &level, pool.get()));
    // Each output pixel reads a 4 x 4 block from (2x, 2y), so neighbouring blocks overlap and one
    // pixel fewer than half fits. 4 x 5 gives 1 x 1, and 3 x 3 gives an empty image and still
    // succeeds.
    EXPECT_EQ((std::array{next.width, next.height}), (std::array{size[0] / 2 - 1, size[1] / 2 - 1}));
    EXPECT_TRUE(matches(next, [&](int x, int y) {
      int sum = 0;
      for (int i = 0; i < 16; ++i) {
        sum += kWeights[i / 4][x % 2 ? 3 - i % 4 : i % 4] * level.at(2 * x + i % 4, 2 * y + i / 4);
      }
      return sum / 8;
    }));
  }
}

TEST_F(Pyramid, WholeRatiosSampleOrAverageEachCell) {
  const TestImage frame = randomImage(130, 110, VTL_FORMAT_YVU420_SEMIPLANAR, 3);
  const vtl_Rect roi = {3, 5, 130, 110};
  TestPool pool(env, 2, 3);
  // This size fits the region at a ratio of 6, as 3 + 6 * 21 = 129 and 5 + 6 * 17 = 107, but not
  // at 7, where 3 + 7 * 21 = 150 passes the right edge at 130.
  TestImage out(21, 17, VTL_FORMAT_UINT8, 2);
  for (vtl_ParallelExecutor* executor : {pool.get(), static_cast<vtl_ParallelExecutor*>(nullptr)}) {
    for (int k = 1; k <= 6; ++k) {
      ASSERT_OK(vtl_FeatTrackerUtil_shrinkImage(&out, &frame, &roi, k << 15, executor));
      EXPECT_TRUE(matches(out, [&](int x, int y) {
        const auto at = [&](int i, int j) -> int { return frame.at(3 + k * x + i, 5 + k * y + j); };
        if (k == 2) return (at(0, 0) + at(1, 1)) / 2;
        if (k == 3 || k == 4) return (at(0, 0) + at(2, 0) + at(0, 2) + at(2, 2)) / 4;
        // From 5 on the result depends on the executor: without one the first pixel of the cell is
        // taken, with one the mean of the cell.
        if (!executor) return at(0, 0);
        int sum = 0;
        for (int i = 0; i < k * k; ++i) sum += at(i % k, i / k);
        // The reciprocal is truncated, so a flat cell can lose a level: at 5 x 5 a flat 255 gives
        // 6375 * 167772 >> 22 = 254.
        return sum * (0x400000 / (k * k)) >> 22;
      })) << k;
    }
    EXPECT_EQ(vtl_FeatTrackerUtil_shrinkImage(&out, &frame, &roi, 7 << 15, executor), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(Pyramid, OtherRatiosPickPixelsAndStopAtTheEdge) {
  const vtl_Rect roi = {3, 1, 20, 8};
  TestImage out(12, 6, VTL_FORMAT_UINT8, 2);
  const auto reduce = [&](const vtl_Image& src) {
    return vtl_FeatTrackerUtil_shrinkImage(&out, &src, &roi, 49152, nullptr);
  };
  // 49152 is a ratio of 1.5. Row 5 would be 1 + 7 = 8 and is held at 7, the last row; columns
  // likewise stop at 17 although the region reaches 20.
  const auto row = [](int y) { return std::min(1 + y * 3 / 2, 7); };

  for (const auto& [format, stride] : {std::pair{VTL_FORMAT_YUV420_PLANAR, 1}, std::pair{VTL_FORMAT_YUV444_YUV, 3}}) {
    const TestImage src = randomImage(18, 8, format);
    ASSERT_OK(reduce(src));
    EXPECT_TRUE(
        matches(out, [&, n = stride](int x, int y) { return src.at(n * std::min(3 + x * 3 / 2, 17), row(y)); }));
  }

  const TestImage uyvy = randomImage(18, 8, VTL_FORMAT_YUV422_UYVY);
  // Pixels are picked in pairs that share chroma: output pair p takes source pair 1 + p * 3 / 2,
  // so pair 1 reads columns 4 and 5. The last two output pairs repeat the first luma of theirs.
  constexpr int kColumns[] = {2, 3, 4, 5, 8, 9, 10, 11, 14, 14, 16, 16};
  ASSERT_OK(reduce(uyvy));
  EXPECT_TRUE(matches(out, [&](int x, int y) { return uyvy.at(2 * kColumns[x] + 1, row(y)); }));
  EXPECT_EQ(reduce(TestImage(18, 8, VTL_FORMAT_RGB888)), VTL_STATUS_UNSUPPORTED);
}

// An interleaved row of more than 2^31 bytes counts all its bytes when the reduction decides whether the destination
// meets it: here its one pixel lies on the second luma of the row. Neither is ever read.
TEST_F(Pyramid, AReductionMeasuresARowOfMoreThan2GBWhole) {
  // The odd width rounds up to 2^29 + 1 pairs, or 2^31 + 4 bytes. In a signed 32-bit count that is
  // negative, and the overlap would go unnoticed.
  constexpr int kWide = (1 << 30) + 1;  // in pairs of 4 bytes
  const ReservedSpan span((size_t{1} << 31) + (1 << 16));
  ASSERT_TRUE(span.ok());
  const vtl_Image src = {
      .width = kWide, .height = 1, .format = VTL_FORMAT_YUV422_YUYV, .external = 1, .plane0 = span.at(0), .pitch0 = 4};
  vtl_Image out = {
      .width = 1, .height = 1, .format = VTL_FORMAT_UINT8, .external = 1, .plane0 = span.at(2), .pitch0 = 1};
  const vtl_Rect roi = {0, 0, 2, 1};
  expectRefusedUntouched(VTL_STATUS_BAD_ARGUMENT,
                         [&] { return vtl_FeatTrackerUtil_shrinkImage(&out, &src, &roi, 49152, nullptr); });
}

TEST_F(Pyramid, ASourceWithPixelsAndNoPlaneIsRefusedAndNothingIsWritten) {
  TestImage src = randomImage(20, 20, VTL_FORMAT_UINT8);
  const TestImage before = src;
  vtl_Image withoutPlane = src;
  withoutPlane.plane0 = nullptr;
  ScopedImage out(env);
  EXPECT_EQ(vtl_FeatTrackerUtil_normalizeImage(&out, &withoutPlane, nullptr, nullptr, 16, nullptr),
            VTL_STATUS_BAD_ARGUMENT);
  // Here the destination is the same descriptor, so it has the right size but no plane either.
  EXPECT_EQ(vtl_FeatTrackerUtil_normalizeImage(&withoutPlane, &withoutPlane, nullptr, nullptr, 16, nullptr),
            VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_FeatTrackerUtil_shrink2ForMvecDetect(&out, &withoutPlane, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(out.plane0, nullptr);
  EXPECT_TRUE(samePixels(src, before));
}

TEST_F(Pyramid, NormalisingMapsOneDeviationTo64Levels) {
  ScopedImage out(env);
  for (int side : {20, 200}) {  // the larger is measured row by row
    TestImage src(side, side, VTL_FORMAT_UINT8, 1);
    src.generate([](int x, int y) { return (x + y) % 2 ? 68 : 132; });
    const auto expectLevels = [&](const vtl_Image& image, int low, int high) {
      EXPECT_TRUE(matches(image, [&](int x, int y) { return (x + y) % 2 ? low : high; }));
    };

    int32_t mean = 0, deviation = 0;
    // With both values 0 on entry they are measured and returned. The least deviation of 16 has no
    // effect on the measured 32.
    ASSERT_OK(vtl_FeatTrackerUtil_normalizeImage(&out, &src, &mean, &deviation, 16, nullptr));
    EXPECT_EQ((std::array{mean, deviation}), (std::array{100, 32}));
    expectLevels(out, 64, 192);

    // A mean other than 0 on entry is used as given: 68 itself lands on 128, and 132 goes past 255
    // and is clamped.
    mean = 68, deviation = 0;
    ASSERT_OK(vtl_FeatTrackerUtil_normalizeImage(&out, &src, &mean, &deviation, 0, nullptr));
    expectLevels(out, 128, 255);

    // The least deviation of 64 replaces the measured 32, so the levels lie 32 from 128 instead of
    // 64. This call overwrites src and therefore has to come last.
    ASSERT_OK(vtl_FeatTrackerUtil_normalizeImage(&src, &src, nullptr, nullptr, 64, nullptr));
    expectLevels(src, 96, 160);
  }

  // Means are truncated: of all pixels up to 32767 of them, else of the rows' truncated means.
  for (const auto& [width, height] : std::vector<std::array<int, 2>>{{181, 181}, {182, 181}, {7, 13}}) {
    // Each row's mean is just under a whole number, which is alternately 100 and 101.
    const TestImage src =
        TestImage(width, height, VTL_FORMAT_UINT8, 3).generate([](int x, int y) { return 100 + y % 2 + (x > 0); });
    const bool byRows = width * height >= 32768;
    int64_t sum = 0, squares = 0;
    for (int y = 0; y < height; ++y) {
      int64_t rowSum = 0, rowSquares = 0;
      for (int x = 0; x < width; ++x) rowSum += src.at(x, y), rowSquares += src.at(x, y) * src.at(x, y);
      sum += byRows ? rowSum / width : rowSum;
      squares += byRows ? rowSquares / width : rowSquares;
    }
    const int64_t divisor = byRows ? height : width * height, m = sum / divisor, q = squares / divisor;
    // Truncated row means widen the deviation: at 182 x 181 the mean square is 10299 and the root
    // of 10299 - 10000 gives 17, though the pixels span just 100 to 102. The minimum of 1 keeps
    // the gain below from dividing by 0.
    const int d = std::max(static_cast<int>(std::sqrt(static_cast<double>(q - m * m))), 1);
    int32_t mean = 0, deviation = 0;
    ASSERT_OK(vtl_FeatTrackerUtil_normalizeImage(&out, &src, &mean, &deviation, 0, nullptr));
    EXPECT_EQ((std::array<int64_t, 2>{mean, deviation}), (std::array<int64_t, 2>{m, d})) << width;
    const int gain = 32768 / (2 * d);
    // The shift rounds down, so steps are uneven around the mean: with d = 9 the gain is 1820, and
    // one level above gives 135 but one below 120.
    EXPECT_TRUE(matches(
        out, [&](int x, int y) { return std::clamp<int64_t>(((src.at(x, y) - m) * 128 * gain >> 15) + 128, 0, 255); }));
  }
}

}  // namespace
}  // namespace vtl::test
