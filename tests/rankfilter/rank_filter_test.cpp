/*
 * Checks the 3x3 and cross-shaped rank filters against a plain reference that sorts each window.
 * expectSortedResults makes a random image and picks the sample type from its format;
 * expectSortedResult then runs a filter into a second image and in place, and compares both with
 * what sortAndPick gives. Tests that put a pool into proc.executor split the rows between workers.
 * Others look at status codes, untouched bytes, unusual pitches, NaN and failing allocations.
 */
#include "vantil/rankfilter/rank_filter.h"

#include <bit>
#include <cmath>
#include <optional>
#include <random>

#include "support/operation_harness.h"
#include "support/reserved_span.h"

namespace vtl::test {
namespace {

struct Filter {
  const char* name;
  decltype(&vtl_ImageProc_filterMax3x3) run;
  bool withCorners;
  int rank;  // among the sorted samples
};

// Ranks count from 0. Of nine samples, 8 is the largest and 4 the median; the cross has five, so
// its median has rank 2.
constexpr Filter kMedian = {"median", vtl_ImageProc_filterMedian3x3, true, 4};
constexpr Filter kFilters[] = {{"maximum", vtl_ImageProc_filterMax3x3, true, 8},
                               {"minimum", vtl_ImageProc_filterMin3x3, true, 0},
                               {"cross", vtl_ImageProc_filterMedianCross, false, 2},
                               kMedian};

/// An accepted source. Of the `stride` samples of a pixel, `channels` from `offset` on are filtered.
struct Source {
  vtl_ImageFormat format;
  vtl_ImageFormat into = VTL_FORMAT_UINT8;
  // Channel c of pixel x is sample x * stride + offset + c of its row. For UYVY, with stride 2 and
  // offset 1, pixel 3 is sample 7.
  int stride = 1, offset = 0, channels = 1;
};

constexpr vtl_ImageFormat kU8 = VTL_FORMAT_UINT8;
constexpr Source kFloat = {VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT};
constexpr Source kSources[] = {
    {kU8},
    {VTL_FORMAT_UINT16, VTL_FORMAT_UINT16},
    {VTL_FORMAT_INT32, VTL_FORMAT_INT32},
    kFloat,
    {VTL_FORMAT_RGB888, VTL_FORMAT_RGB888, 3, 0, 3},
    {VTL_FORMAT_YUV422_YUYV, kU8, 2, 0},
    {VTL_FORMAT_YUV422_YVYU, kU8, 2, 0},
    {VTL_FORMAT_YUV422_VYUY, kU8, 2, 1},
    {VTL_FORMAT_YUV422_UYVY, kU8, 2, 1},
    {VTL_FORMAT_YUV444_YUV, kU8, 3, 0},
    {VTL_FORMAT_YUV444_YVU, kU8, 3, 0},
    {VTL_FORMAT_YUV444_UYV, kU8, 3, 1},
    {VTL_FORMAT_YUV444_VYU, kU8, 3, 1},
    {VTL_FORMAT_YUV444_UVY, kU8, 3, 2},
    {VTL_FORMAT_YUV444_VUY, kU8, 3, 2},
    {VTL_FORMAT_YUV422_PLANAR},
    {VTL_FORMAT_YUV420_PLANAR},
    {VTL_FORMAT_YUV444_PLANAR},
    {VTL_FORMAT_YUV422_SEMIPLANAR},
    {VTL_FORMAT_YVU422_SEMIPLANAR},
    {VTL_FORMAT_YUV420_SEMIPLANAR},
    {VTL_FORMAT_YVU420_SEMIPLANAR},
};

// Computes one expected sample. Coordinates are clamped, so the border repeats: at x = 0 the
// window takes columns 0, 0 and 1, and the repeats count in the ranking.
template <class T>
T sortAndPick(const Filter& filter, const Source& source, const TestImage& image, int x, int y, int channel) {
  const auto samples = plane<const T>(image);
  std::array<T, 9> window;
  int count = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 && dy != 0 && !filter.withCorners) continue;
      // The pixel index is clamped before it is scaled by the stride, so a border window repeats
      // the same channel.
      const T sample =
          samples.clampedRow(y + dy)[clampIndex(x + dx, image.width) * source.stride + source.offset + channel];
      // This holds for NaN alone, and so not for integers. One NaN in the window decides the
      // result, and it must not reach the sort, whose comparison would no longer be a valid order.
      if (sample != sample) return std::numeric_limits<T>::quiet_NaN();
      window[count++] = sample;
    }
  }
  // Negative zero sorts before positive zero. The two are equal as floats but differ in their
  // bytes, which are what the tests compare.
  std::sort(window.begin(), window.begin() + count,
            [](T a, T b) { return a < b || (a == b && std::signbit(a) > std::signbit(b)); });
  return window[filter.rank];
}

class RankFilter : public HeapTest {
 protected:
  vtl_ImageProc proc = {env};

  /// Filters `src` into another image and in place, and compares every byte of both.
  template <class T>
  void expectSortedResult(const Filter& filter, const Source& source, const TestImage& src) {
    // The wanted images begin as copies, so samples that the loop below does not set, such as
    // chroma in place, must come out unchanged.
    TestImage separate(src.width, src.height, source.into, 2), wantedSeparate(separate);
    TestImage inPlace(src), wantedInPlace(src);
    const TestImage original(src);
    for (int y = 0; y < src.height; ++y) {
      for (int x = 0; x < src.width; ++x) {
        for (int c = 0; c < source.channels; ++c) {
          // A separate result is packed, while one in place keeps its layout: luma 3 of UYVY goes
          // to sample 3 of the one and sample 7 of the other.
          wantedSeparate.at<T>(x * source.channels + c, y) = wantedInPlace.at<T>(
              x * source.stride + source.offset + c, y) = sortAndPick<T>(filter, source, src, x, y, c);
        }
      }
    }
    EXPECT_OK(filter.run(&proc, &separate, &src));
    EXPECT_TRUE(samePixels(separate, wantedSeparate)) << filter.name << " of " << formatInfo(src.format).name;
    EXPECT_TRUE(samePixels(src, original)) << filter.name << " wrote its source";
    EXPECT_OK(filter.run(&proc, &inPlace, &inPlace));
    EXPECT_TRUE(samePixels(inPlace, wantedInPlace)) << filter.name << " in place";
  }

  void expectSortedResults(const Source& source, int width, int height) {
    const TestImage src = randomImage(width, height, source.format, width % 2 * 5, width);
    for (const Filter& filter : kFilters) {
      switch (source.format) {
        case VTL_FORMAT_UINT16: expectSortedResult<uint16_t>(filter, source, src); break;
        case VTL_FORMAT_INT32: expectSortedResult<int32_t>(filter, source, src); break;
        case VTL_FORMAT_FLOAT: expectSortedResult<float>(filter, source, src); break;
        default: expectSortedResult<uint8_t>(filter, source, src);
      }
    }
  }
};

TEST_F(RankFilter, EveryFormatMatchesSorting) {
  for (const Source& source : kSources) {
    for (const int width : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 33, 34, 35, 71}) {
      for (const int height : {1, 2, 5}) expectSortedResults(source, width, height);
    }
  }
}

TEST_F(RankFilter, BandsMeetWithoutSeams) {
  TestPool pool(env, 3);
  proc.executor = pool.get();
  for (const Source& source : kSources) {
    // A row at the edge of a band needs a row of the next band, and in place it needs that row as
    // it was before filtering.
    expectSortedResults(source, 19, 256);
    expectSortedResults(source, 2, 257);
  }
}

TEST_F(RankFilter, MoreWorkersThanRows) {
  vtl_ParallelExecutor pool;
  vtl_construct_ParallelExecutor(&pool, env);
  pool.startedThreads = 300;  // never started, so the bands run on this thread
  ASSERT_GT(vtl_ParallelExecutor_getNumberOfWorkers(&pool), 256);
  proc.executor = &pool;
  expectSortedResults({kU8}, 5, 256);
}

TEST_F(RankFilter, FloatsOrderZerosInfinitiesAndSubnormals) {
  // A zero of the wrong sign or a subnormal flushed to zero shows in the bytes. With eight -0 and
  // one +0 in a window, the maximum is +0 and the median -0.
  const std::vector<float> palettes[] = {
      {-0.0f, 0.0f},
      {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0f},
      {-INFINITY, -1, -1e-45f, -0.0f, 0.0f, 1e-45f, 1, std::nextafter(1.0f, 2.0f), INFINITY}};
  std::mt19937 random;
  for (const auto& palette : palettes) {
    TestImage src(13, 40, VTL_FORMAT_FLOAT);
    src.generate<float>([&](int, int) { return palette[random() % palette.size()]; });
    for (const Filter& filter : kFilters) expectSortedResult<float>(filter, kFloat, src);
  }
}

TEST_F(RankFilter, NanSpreadsOverItsNeighbourhood) {
  for (const Filter& filter : kFilters) {
    for (int x = 0; x < 13; ++x) {
      // At width 13 the median's groups cover columns 1 to (13 - 2) / 4 * 4 = 8. A NaN at x
      // reaches x - 1 to x + 1, so x from 2 to 7 stays inside, where the reference's rule for NaN
      // holds.
      if (filter.run == kMedian.run && (x < 2 || x > 7)) continue;  // it would reach beyond columns 1 to 8
      TestImage src = randomImage(13, 5, VTL_FORMAT_FLOAT);
      src.at<uint32_t>(x, 2) = x % 2 ? 0x7FC01234 : 0xFFC00001;
      expectSortedResult<float>(filter, kFloat, src);
    }
  }
}

TEST_F(RankFilter, MedianSkipsNanOutsideItsGroupsOfFourColumns) {
  constexpr float n = NAN;
  // Nine samples in row order, and the median of those that are not NaN. When their number is
  // even, the place of the NaN decides which middle one comes out: without the centre, 4 and 6
  // give 4; without the sixth sample, 4 and 5 give 5.
  const std::pair<std::array<float, 9>, float> cases[] = {
      {{1, 2, 3, 4, n, 6, 7, 8, 9}, 4}, {{1, 2, 3, n, 5, 6, 7, 8, 9}, 5}, {{1, 2, 3, 4, 5, n, 7, 8, 9}, 5},
      {{n, n, n, 1, 5, 9, 2, 3, 8}, 5}, {{1, 5, 9, n, n, n, 2, 3, 8}, 5}, {{2, 3, 8, 1, 5, 9, n, n, n}, 5},
      {{n, n, n, n, n, n, 9, 2, 4}, 4}, {{n, n, 7, n, n, n, n, n, n}, 7}, {{n, n, n, n, n, n, n, n, n}, n}};
  for (const auto& [window, median] : cases) {
    for (int width = 3; width <= 15; ++width) {
      for (int x = 1; x + 1 < width; ++x) {
        TestImage image = randomImage(width, 3, VTL_FORMAT_FLOAT), separate(image);
        for (int i = 0; i < 9; ++i) image.at<float>(x - 1 + i % 3, i / 3) = window[i];
        ASSERT_OK(kMedian.run(&proc, &separate, &image) | kMedian.run(&proc, &image, &image));
        // The inner columns go in groups of four, in which a NaN wins; those left over skip it. At
        // width 7 the limit is (7 - 2) / 4 * 4 = 4: columns 1 to 4 give NaN, and column 5 the
        // median.
        const float wanted = x <= (width - 2) / 4 * 4 ? n : median;
        EXPECT_EQ(image.at<uint32_t>(x, 1), std::bit_cast<uint32_t>(wanted)) << "column " << x << " of " << width;
        EXPECT_TRUE(samePixels(separate, image));
      }
    }
  }

  TestImage image(10, 3, VTL_FORMAT_FLOAT);
  // NaN sits at both ends of the middle row. Columns 1 to 8 make two groups, so 1 and 8 turn to
  // NaN, while 0 and 9 skip their own.
  image.generate<float>([&](int x, int y) { return y == 1 && x % 9 == 0 ? n : 2; });
  ASSERT_OK(kMedian.run(&proc, &image, &image));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(std::isnan(image.at<float>(x, 1)), x == 1 || x == 8) << x;
}

TEST_F(RankFilter, InPlaceGoesByTheDestinationsPitch) {
  TestImage image = randomImage(9, 4, kU8, 3), wanted(image);
  ASSERT_OK(kMedian.run(&proc, &wanted, &image));
  vtl_Image alias = image;
  // The shared plane 0 makes this in place even though the pitches differ; stepping by 1 byte
  // would read rows that overlap.
  alias.pitch0 = 1;
  ASSERT_OK(kMedian.run(&proc, &image, &alias));
  EXPECT_TRUE(samePixels(image, wanted));
}

// Two images with their own plane 0 are filtered from one into the other by bands at once, which must not meet.
TEST_F(RankFilter, RefusesImagesThatMeetWithoutSharingPlane0) {
  TestPool pool(env, 3);
  vtl_ImageProc pooled = {env, pool.get()};
  for (const int height : {24, 300}) {  // on the calling thread, and split over the pool
    const TestImage sheet = randomImage(40, height + 8, kU8, 0, 3);
    for (const Filter& filter : kFilters) {
      for (const int shift : {-2, 2}) {
        TestImage buffer = sheet;
        vtl_Image src = buffer;
        src.height = height;
        // The source starts at row 4 and the destination at row 2 or 6, so both fit in the sheet's
        // height + 8 rows and overlap in all but two.
        src.plane0 += 4 * src.pitch0;
        vtl_Image dst = src;
        dst.plane0 += shift * src.pitch0;
        EXPECT_EQ(filter.run(&pooled, &dst, &src), VTL_STATUS_BAD_ARGUMENT) << filter.name << " " << shift;
        EXPECT_TRUE(samePixels(buffer, sheet));
      }
    }
  }
}

TEST_F(RankFilter, RowsMayRunUpwardsInMemory) {
  // Row 0 of the view is the last row of the buffer, found while the pitch still has its old sign.
  const auto upsideDown = [](vtl_Image image) {
    image.plane0 = plane<uint8_t>(image).row(image.height - 1);
    image.pitch0 = -image.pitch0;
    return image;
  };
  TestImage src = randomImage(21, 4, kU8, 3), wanted(src), separate(src);
  ASSERT_OK(kMedian.run(&proc, &wanted, &src));
  vtl_Image from = upsideDown(src), to = upsideDown(separate);
  // A window turned upside down holds the same nine samples, so the median lands on the same bytes
  // as in the upright run.
  ASSERT_OK(kMedian.run(&proc, &to, &from));
  EXPECT_TRUE(samePixels(separate, wanted));
  ASSERT_OK(kMedian.run(&proc, &from, &from));
  EXPECT_TRUE(samePixels(src, wanted));
}

TEST_F(RankFilter, AcceptsOnlyTheListedPairs) {
  // 3x3 images in the middle of buffers of a pattern that no filter would leave as it is. A refusal writes no byte.
  constexpr int kSide = 3, kPitch = 64, kGuard = 32;
  // 32 + 3 * 64 + 32 makes 256 bytes, and since 151 is odd, i * 151 + 7 takes each byte value
  // once, so no two samples are equal.
  std::vector<uint8_t> pattern(kGuard + kSide * kPitch + kGuard);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 151 + 7);
  std::array<std::vector<uint8_t>, 2> bytes;
  const auto image = [&](int index, vtl_ImageFormat format) {
    bytes[index] = pattern;
    return vtl_Image{.width = kSide,
                     .height = kSide,
                     .format = format,
                     .external = 1,
                     .plane0 = bytes[index].data() + kGuard,
                     .plane1 = bytes[index].data() + kGuard,  // chroma, which is not read, on the same bytes
                     .plane2 = bytes[index].data() + kGuard,
                     .pitch0 = kPitch,
                     .pitch1 = kPitch,
                     .pitch2 = kPitch};
  };
  const auto untouched = [&] { return bytes[0] == pattern && bytes[1] == pattern; };
  for (const Filter& filter : kFilters) {
    for (vtl_ImageFormat from = 0; from <= VTL_FORMAT_COUNT; ++from) {
      const Source* source =
          std::find_if(std::begin(kSources), std::end(kSources), [&](Source s) { return s.format == from; });
      // `fits` runs after the format has been found in the table, as it may read source->into,
      // which does not exist past the end.
      const auto statusIf = [&](auto fits) {
        return source != std::end(kSources) && fits() ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED;
      };
      for (vtl_ImageFormat to = 0; to <= VTL_FORMAT_COUNT; ++to) {
        vtl_Image src = image(0, from), same = withFormat(src, to), other = image(1, to);
        const vtl_Status inPlace = statusIf([&] { return to == from; });
        ASSERT_EQ(filter.run(&proc, &same, &src), inPlace) << to << " on " << from;
        ASSERT_TRUE(inPlace == VTL_STATUS_OK || untouched()) << filter.name << " wrote " << to << " on " << from;
        src = image(0, from);
        const vtl_Status separate = statusIf([&] { return to == source->into; });
        ASSERT_EQ(filter.run(&proc, &other, &src), separate) << to << " from " << from;
        ASSERT_TRUE(separate == VTL_STATUS_OK || untouched()) << filter.name << " wrote " << to << " from " << from;
      }
    }
  }
}

TEST_F(RankFilter, RefusesNullBeforeBadSizes) {
  TestImage square(4, 4, kU8), wide(5, 4, kU8), tall(4, 5, kU8), noColumns(0, 4, kU8), noRows(4, 0, kU8);
  vtl_Image noPixels = {4, 4, kU8};
  for (const Filter& filter : kFilters) {
    // The first three calls pair the null with sizes that would be refused as unsupported, so the
    // status shows which check comes first.
    EXPECT_EQ(filter.run(nullptr, &wide, &square), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(filter.run(&proc, nullptr, &noRows), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(filter.run(&proc, &noRows, nullptr), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(filter.run(&proc, &square, &noPixels), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(filter.run(&proc, &wide, &square), VTL_STATUS_UNSUPPORTED);
    EXPECT_EQ(filter.run(&proc, &square, &tall), VTL_STATUS_UNSUPPORTED);
    EXPECT_EQ(filter.run(&proc, &noColumns, &noColumns), VTL_STATUS_UNSUPPORTED);
    EXPECT_EQ(filter.run(&proc, &noRows, &noRows), VTL_STATUS_UNSUPPORTED);
  }
}

TEST_F(RankFilter, OnlyInPlaceNeedsMemory) {
  const TestImage src = randomImage(40, 6, VTL_FORMAT_YUV422_UYVY);
  TestImage image(src), luma(40, 6, kU8);
  // Counted in 32 bits, the size would wrap to 0 and a tiny allocation would pass for enough.
  vtl_Image huge = {1 << 28, 1, VTL_FORMAT_INT32, 1, image.plane0};  // four rows make 2^32 bytes
  EXPECT_EQ(kMedian.run(&proc, &huge, &huge), VTL_STATUS_OUT_OF_MEMORY);

  const Starvation starvation(env);
  EXPECT_EQ(kMedian.run(&proc, &image, &image), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_TRUE(samePixels(image, src));
  EXPECT_OK(kMedian.run(&proc, &luma, &src));
}

// Images that meet are refused however long their rows: here a row of floats of more than 2^31 bytes, and the
// destination one float into it. Neither is ever read.
TEST_F(RankFilter, MeasuresARowOfMoreThan2GBWhole) {
  // A row takes 4 * (2^29 + 1) = 2^31 + 4 bytes, which as a signed 32-bit number is negative. With
  // such a length the two rows would seem not to meet.
  constexpr int kWide = (1 << 29) + 1;
  const ReservedSpan span((size_t{1} << 31) + (1 << 16));
  ASSERT_TRUE(span.ok());
  const vtl_Image src = {
      .width = kWide, .height = 1, .format = VTL_FORMAT_FLOAT, .external = 1, .plane0 = span.at(0), .pitch0 = 4};
  vtl_Image dst = src;
  dst.plane0 = span.at(4);
  for (const Filter& filter : kFilters) {
    SCOPED_TRACE(filter.name);
    expectRefusedUntouched(VTL_STATUS_BAD_ARGUMENT, [&] { return filter.run(&proc, &dst, &src); });
  }
}

/// The pool takes its task records from the same heap, so a starved heap fails forks too.
TEST_F(RankFilter, StarvedOnAPoolFailsCleanly) {
  TestPool pool(env, 3);
  proc.executor = pool.get();
  const TestImage original = randomImage(21, 256, VTL_FORMAT_RGB888, 3);
  for (const Filter& filter : kFilters) {
    TestImage wanted(original.width, original.height, original.format);
    vtl_ImageProc alone = {env};
    ASSERT_OK(filter.run(&alone, &wanted, &original));
    for (const bool inPlace : {false, true}) {
      // Lives outside the lambda so that the image of the last, successful attempt is still there
      // to check; each attempt sets it back to the original.
      std::optional<TestImage> image;
      const int failures = expectCleanFailuresUntilItFits(env, [&] {
        image.emplace(original);
        TestImage separate(original.width, original.height, original.format);
        vtl_Image* dst = inPlace ? &*image : &separate;
        const vtl_Status status = filter.run(&proc, dst, &*image);
        // In place, it writes nothing until it is sure of its memory.
        if (inPlace && status != VTL_STATUS_OK) {
          EXPECT_TRUE(samePixels(*image, original)) << filter.name;
        }
        if (!inPlace && status == VTL_STATUS_OK) {
          EXPECT_TRUE(samePixels(separate, wanted)) << filter.name;
        }
        return status;
      });
      // A separate run needs no memory of its own, so its failures come from the pool's records.
      EXPECT_GT(failures, 0) << filter.name << (inPlace ? " in place" : "");
      if (inPlace) {
        EXPECT_TRUE(samePixels(*image, wanted)) << filter.name << " in place";
      }
    }
  }
}

TEST_F(RankFilter, UsesThePoolFrom256RowsAndReportsItsFailure) {
  for (const auto& [workers, height] : {std::pair{2, 255}, {2, 256}, {1, 256}}) {
    TestPool pool(env, workers);
    proc.executor = pool.get();
    // A pool that has been shut down cancels its work, so the status tells whether the filter used
    // it: 255 rows or a single worker still give OK, 256 rows on two workers do not.
    ASSERT_OK(vtl_ParallelExecutor_shutdown(pool.get()));
    TestImage src(3, height, kU8), dst(src);
    const vtl_Status wanted = height < 256 || workers == 1 ? VTL_STATUS_OK : VTL_STATUS_CANCELLED;
    EXPECT_EQ(kMedian.run(&proc, &dst, &src), wanted);
    EXPECT_EQ(kMedian.run(&proc, &dst, &dst), wanted);
  }
}

}  // namespace
}  // namespace vtl::test
