#include "vantil/imageproc/small_filters.h"

#include <numeric>

#include "imageproc/filter/row_ring.h"
#include "imageproc/gauss_reference.h"
#include "imageproc/operations.h"
#include "support/log_capture.h"

namespace vtl::test {
namespace {

constexpr std::pair<int, int> kSizes[] = {{1, 1},  {2, 9},  {5, 2},  {13, 1}, {16, 5},
                                          {17, 7}, {24, 4}, {25, 3}, {53, 27}};

using Filter = decltype(&vtl_ImageProc_filterGaussianBlur7x7_uint8);

TEST(RowRing, EveryWindowHoldsTheRowsFromBeforeTheWriting) {
  TestHeap heap;
  for (int height = 1; height <= 12; ++height) {
    for (int count = 1; count <= 14; ++count) {
      std::vector<int> rows(height);
      std::iota(rows.begin(), rows.end(), 0);
      const auto write = [&](int y, const RowWindow<int, 3>& window) {
        for (int k = -3; k <= 3; ++k) EXPECT_EQ(*window[3 + k], clampIndex(y + k, height)) << count << " bands";
        rows[y] = -1;
      };
      EXPECT_OK(filterThroughRings<int, 3>(
          heap.env(), nullptr, ceilingBands(height, count), 1, [&](int* out, int y) { *out = rows[y]; }, write));
      EXPECT_EQ(rows, std::vector<int>(height, -1));
    }
  }
}

TEST(GaussKernel, FollowsTheCurveAndSumsToOne) {
  for (const int count : {1, 3, 5, 7}) {
    for (const double sigma : {0.3, 0.8, 1.8, 4.0, 1e9}) {
      std::vector<uint16_t> taps(count);
      ASSERT_OK(vtl_ImageProc_makeGaussKernel(taps.data(), count, sigma));
      const auto weight = [&](int i) { return std::exp(-std::pow((i - count / 2) / sigma, 2) / 2); };
      double total = 0;
      for (int i = 0; i < count; ++i) total += weight(i);
      for (int i = 0; i < count; ++i) EXPECT_NEAR(taps[i], weight(i) * 32768 / total, i == count / 2 ? 3 : 0.5);
      EXPECT_EQ(std::accumulate(taps.begin(), taps.end(), 0), 32768);
    }
  }
  for (const int count : {-1, 0, 4, 9}) {
    EXPECT_EQ(vtl_ImageProc_makeGaussKernel(nullptr, count, 1), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST(SmallGaussians, SigmaZeroIsTheIdentity) {
  const std::pair<Filter, vtl_ImageFormat> filters[] = {
      {vtl_ImageProc_filterGaussianBlur7x7_uint8, VTL_FORMAT_UINT8},
      {vtl_ImageProc_filterGaussianBlur7x7_uint88, VTL_FORMAT_UINT88},
      {vtl_ImageProc_filterGaussianBlur7x7_uint16, VTL_FORMAT_UINT16},
      {vtl_ImageProc_filterGaussianBlur5x5_uint16, VTL_FORMAT_UINT16},
      {vtl_ImageProc_filterGaussianBlur3x3_uint16, VTL_FORMAT_UINT16}};
  for (const auto& [filter, format] : filters) {
    const TestImage src = randomImage(43, 5, format);
    for (const double sigma : {0.0, 0.1}) EXPECT_TRUE(samePixels(runEveryWay(with(filter, sigma), src), src));
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, with(filter, 1), TestImage(44, 5, format), src);
  }
}

TEST(SmallGaussians, Bytes) {
  const Taps taps(3, 1.3);
  for (const auto& [width, height] : kSizes) {
    const TestImage src = randomImage(width, height, VTL_FORMAT_UINT8);
    const TestImage out = runEveryWay(with(vtl_ImageProc_filterGaussianBlur7x7_uint8, 1.3), src, InPlace::kYes);
    EXPECT_TRUE(matches(
        out, [&](int x, int y) { return gaussAt(src, x, y, 1.3, 3); }, 0.55));
    EXPECT_TRUE(matches(out, [&](int x, int y) {
      return taps.rounded([&](int j) { return taps.rounded([&](int i) { return src.clampedAt(x + i, y + j); }, 10); },
                          20);
    }));
  }
}

TEST(SmallGaussians, PairsOfBytes) {
  const Taps taps(3, 0.9);
  for (const auto& [width, height] : kSizes) {
    const TestImage src = randomImage(width, height, VTL_FORMAT_UINT88);
    const TestImage out = runEveryWay(with(vtl_ImageProc_filterGaussianBlur7x7_uint88, 0.9), src, InPlace::kYes);
    EXPECT_TRUE(matches(
        out, [&](int x, int y) { return gaussAt(src, x, y, 0.9, 3, 2); }, 0.75));
    EXPECT_TRUE(matches(out, [&](int x, int y) {
      const auto rowAt = [&](int j) {
        const auto at = [&](int i) { return src.clampedAt(clampIndex(x / 2 + i, src.width) * 2 + x % 2, y + j); };
        const bool inGroup = x / 2 >= 4 && (x / 2 - 4) / 8 * 8 < src.width - 16;
        return inGroup ? taps.floored(at, 10) : taps.rounded(at, 10);
      };
      return roundShift(
          x / 2 < src.width / 4 * 4 ? taps.overPairs(rowAt, roundedTerm) : taps.overTaps(rowAt, roundedTerm), 5);
    }));
  }
}

TEST(SmallGaussians, WordsOverTheirWholeRange) {
  const Filter filters[] = {vtl_ImageProc_filterGaussianBlur3x3_uint16, vtl_ImageProc_filterGaussianBlur5x5_uint16,
                            vtl_ImageProc_filterGaussianBlur7x7_uint16};
  for (int radius = 1; radius <= 3; ++radius) {
    const Taps taps(radius, 1.1);
    for (const auto& [width, height] : kSizes) {
      const TestImage src = randomImage(width, height, VTL_FORMAT_UINT16);
      const TestImage out = runEveryWay(with(filters[radius - 1], 1.1), src, InPlace::kYes);
      EXPECT_TRUE(matches<uint16_t>(
          out, [&](int x, int y) { return gaussAt<uint16_t>(src, x, y, 1.1, radius); }, 12));
      EXPECT_TRUE(matches<uint16_t>(out, [&](int x, int y) {
        const auto rowAt = [&](int j) {
          const auto at = [&](int i) { return src.clampedAt<uint16_t>(x + i, y + j); };
          const bool inGroup = x > radius && (x - radius - 1) / 8 * 8 < src.width - 13 - radius;
          return inGroup ? taps.floored(at, 15) : taps.rounded(at, 15);
        };
        return x < src.width / 8 * 8 ? taps.floored(rowAt, 15) : taps.rounded(rowAt, 15);
      }));
    }
  }
}

TEST(SmallGaussians, TraceTheirPhasesAndSurviveAnyPool) {
  TestHeap heap;
  TestImage image = randomImage(9, 40, VTL_FORMAT_UINT8);
  const auto traceOn = [&](vtl_ParallelExecutor* pool) {
    LogCapture log;
    vtl_ImageProc proc = {heap.env(), pool};
    EXPECT_OK(vtl_ImageProc_filterGaussianBlur7x7_uint8(&proc, &image, &image, 1));
    return log.lines("vantil_tervane_7");
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(traceOn(TestPool(heap.env(), 2, 2).get()), (Lines{"2037", "2065", "2071", "2078", "2083"}));
  const TestImage before = image;
  vtl_ParallelExecutor neverStarted;
  vtl_construct_ParallelExecutor(&neverStarted, heap.env());
  EXPECT_EQ(traceOn(&neverStarted), (Lines{"2037", "2083"}));
  EXPECT_FALSE(samePixels(image, before));
  vtl_destruct_ParallelExecutor(&neverStarted);
}

TEST(Averaging, IsTheMeanOfNineOnLumaOnly) {
  const Operation average = with(vtl_ImageProc_filterAveraging3x3);
  for (const auto& [width, height] : kSizes) {
    const TestImage src = randomImage(width, height, VTL_FORMAT_YVU420_SEMIPLANAR);
    const auto mean = [&](int x, int y) {
      int sum = 0;
      for (int k = 0; k < 9; ++k) sum += src.clampedAt(x + k % 3 - 1, y + k / 3 - 1);
      return (sum * 3640 + 16384) >> 15;
    };
    EXPECT_TRUE(matches(runEveryWay(average, TestImage(width, height, VTL_FORMAT_UINT8), src), mean));
    EXPECT_TRUE(matches(runEveryWay(average, src, src, InPlace::kYes), mean));
    EXPECT_TRUE(matches(
        runEveryWay(average, src), [](int, int) { return TestImage::kFill; }, 0, 1));
  }
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YVU420_SEMIPLANAR}) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, average, TestImage(4, 4, VTL_FORMAT_YUV420_SEMIPLANAR),
                  randomImage(4, 4, format));
  }
}

}  // namespace
}  // namespace vtl::test
