// The resize on the worker pool and the one on the kernel queue.
#include "vantil/imageproc/resize.h"

#include <cmath>

#include "imageproc/operations.h"
#include "vantil/concurrent/thread.h"
#include "vantil/imageproc/gauss_blur.h"
#include "vantil/imageproc/queue_resize.h"
#include "vantil/imageproc/shrink.h"

namespace vtl::test {
namespace {

// `onPool` and `onQueue` are plain functions of one type, so a test can loop over both and ask
// `resize == onPool` where their arithmetic differs.
vtl_Status onPool(const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
  return vtl_ImageProc_resizeImage(on.proc, dst, src);
}

vtl_Status onQueue(const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
  vtl_ImageProc2 proc = {on.env, on.queue};
  return vtl_ImageProc2_resizeImage(&proc, dst, src);
}

struct Sizes {
  int srcWidth, srcHeight, dstWidth, dstHeight;
};
// Widths such as 45 and 77 leave a remainder after groups of eight. No pair halves both sides,
// since the queue does that by block means and not by interpolation.
constexpr Sizes kSizes[] = {{1, 1, 19, 3},   {9, 7, 1, 1},    {2, 3, 45, 4},  {40, 9, 40, 5}, {41, 5, 42, 11},
                            {23, 6, 77, 13}, {67, 13, 50, 9}, {64, 9, 32, 7}, {99, 21, 13, 4}};

/// A plane of `channels` interleaved channels, interpolated in doubles at the centre of an output sample.
template <class T>
auto bilinear(const TestImage& src, const TestImage& dst, int channels = 1, int planeIndex = 0) {
  return [=, in = plane<const T>(src, planeIndex), out = plane<const T>(dst, planeIndex)](int x, int y) {
    // Pixel centres are mapped onto each other: from 64 columns to 32, x = 0 gives 0.5 * 2 - 0.5 =
    // 0.5, halfway between columns 0 and 1. Both widths count interleaved channels, so that factor
    // cancels in the ratio.
    const double u = (x / channels + 0.5) * in.width / out.width - 0.5, v = (y + 0.5) * in.height / out.height - 0.5;
    // Enlarging makes u negative at the left edge, about -0.47 from 1 column to 19. `floor` gives
    // column -1 and a weight of 0.53, and both neighbours clamp to column 0; truncating would
    // leave a negative weight.
    const int left = std::floor(u), top = std::floor(v);
    const auto at = [&](int i, int j) -> double {
      return in.clampedRow(top + j)[clampIndex(left + i, in.width / channels) * channels + x % channels];
    };
    return std::lerp(std::lerp(at(0, 0), at(1, 0), u - left), std::lerp(at(0, 1), at(1, 1), u - left), v - top);
  };
}

template <class T>
void expectBilinear(const Operation& resize, vtl_ImageFormat format, int channels, double tolerance) {
  for (const Sizes& s : kSizes) {
    const TestImage src = randomImage(s.srcWidth, s.srcHeight, format);
    const TestImage out = runEveryWay(resize, TestImage(s.dstWidth, s.dstHeight, format), src);
    EXPECT_TRUE(matches<T>(out, bilinear<T>(src, out, channels), tolerance));
  }
}

TEST(Resize, FollowsBilinearInterpolation) {
  // On noise the error is the range times that of the position: 1/400 of a pixel, and 1/64 with 7-bit weights.
  for (const auto resize : {onPool, onQueue}) {
    expectBilinear<uint8_t>(resize, VTL_FORMAT_UINT8, 1, 4.5);
    expectBilinear<uint8_t>(resize, VTL_FORMAT_UINT88, 2, 1.2);
    expectBilinear<uint16_t>(resize, VTL_FORMAT_UINT16, 1, 65536 / 64);
    expectBilinear<int32_t>(resize, VTL_FORMAT_INT32, 1, 0x1p32 / 400);
  }
  expectBilinear<float>(onPool, VTL_FORMAT_FLOAT, 1, 2000 / 400);
  expectBilinear<uint8_t>(onPool, VTL_FORMAT_RGB888, 3, 1.7);
}

/// The fixed-point resize of one sample, step by step.
class Exact {
 public:
  explicit Exact(Sizes sizes) : s_(sizes) {}

  // The centre of an output column in the source, in units of 1/32768 pixel. From 64 to 32 columns
  // the first is 16384 and the step 65536, so x = 1 lies at 81920, or 2.5 pixels. Both divisions
  // truncate, and x multiplies the truncated step, so the error grows along the row.
  int64_t position(int x) const { return (s_.srcWidth - s_.dstWidth) * 32768 / (2 * s_.dstWidth) + x * step(); }

  /// The same where enlarged rows go in groups of eight with 7-bit weights.
  int64_t groupedPosition(int x) const {
    // The groups start at the first column whose position is not negative: column 0 when
    // shrinking, column 10 from 1 to 19, where column 9 still lies at -5.
    int first = 0;
    while (position(first) < 0) ++first;
    const int lane = (x - first) % 8;
    // Exact positions remain when shrinking, left of the first group, and for groups that start
    // too near the end. 262144 is eight pixels in these units: from 41 to 42 columns the step is
    // 31987 and the quotient 8, so the groups at 1, 9, 17, 25 and 33 are coarse, while column 41
    // is past the limit of 34.
    if (s_.srcWidth > s_.dstWidth || x < first || x - lane >= s_.dstWidth - 262144 / step()) return position(x);
    // The start of the group is cut to 1/128 pixel and the lane's offset is rounded to it, then
    // both are added. From 41 to 42 columns, x = 3 is lane 2 of the group at 1: (31597 >> 8) +
    // (64102 >> 8) = 123 + 250 = 373, giving 95488 where `position` gives 95571.
    return ((position(x - lane) >> 8) + ((128 + lane * step()) >> 8)) << 8;
  }

  int64_t across(auto sampleAt, int64_t at, int bits) const {
    const auto clamped = [&](int64_t column) -> int64_t { return sampleAt(clampIndex(column, s_.srcWidth)); };
    // The right shift rounds down, so a position of -5 is column -1 with weight 32763, and
    // clamping makes both neighbours column 0. The weights add up to 32768, so shifting by 15
    // restores the sample's scale; a shift of 10 keeps 5 extra bits.
    return roundShift(clamped(at >> 15) * (32768 - (at & 32767)) + clamped((at >> 15) + 1) * (at & 32767), bits);
  }

  /// The top row and the weight of the row below it.
  std::pair<int, int> rows(int y) const {
    // Unlike the columns, each row is computed directly without adding up steps. From 9 rows to 7,
    // y = 1 gives 20 * 32768 / 14 = 46811, which is row 1 with weight 14043.
    const int at = ((2 * y + 1) * s_.srcHeight - s_.dstHeight) * 32768 / (2 * s_.dstHeight);
    return {at >> 15, at & 32767};
  }

 private:
  int64_t step() const { return s_.srcWidth * 32768 / s_.dstWidth; }
  Sizes s_;
};

template <class T>
void expectGroupedArithmetic(const Operation& resize, vtl_ImageFormat format) {
  for (const Sizes& s : kSizes) {
    const Exact exact(s);
    const TestImage src = randomImage(s.srcWidth, s.srcHeight, format);
    EXPECT_TRUE(matches<T>(runEveryWay(resize, TestImage(s.dstWidth, s.dstHeight, format), src), [&](int x, int y) {
      auto [top, weight] = exact.rows(y);
      // For bytes, the columns within whole groups of eight round the row weight to 7 bits as
      // well: 14043 becomes 55 * 256 = 14080. With a width of 50, columns 48 and 49 keep the full
      // weight.
      if (sizeof(T) == 1 && x < s.dstWidth / 8 * 8) weight = (weight + 128) >> 8 << 8;
      const auto row = [&](int j) {
        return exact.across([&](int i) { return src.clampedAt<T>(i, j); }, exact.groupedPosition(x), 15);
      };
      // `across` has already rounded each row to a whole sample, so this is a second rounding;
      // blending all four samples at once could give other values.
      return roundShift(row(top) * (32768 - weight) + row(top + 1) * weight, 15);
    }));
  }
}

TEST(Resize, GroupsOfEightHaveTheirOwnArithmetic) {
  for (const auto resize : {onPool, onQueue}) {
    expectGroupedArithmetic<uint8_t>(resize, VTL_FORMAT_UINT8);
    expectGroupedArithmetic<uint16_t>(resize, VTL_FORMAT_UINT16);
    for (const Sizes& s : kSizes) {
      const Exact exact(s);
      const TestImage src = randomImage(s.srcWidth, s.srcHeight, VTL_FORMAT_UINT88);
      EXPECT_TRUE(
          matches(runEveryWay(resize, TestImage(s.dstWidth, s.dstHeight, VTL_FORMAT_UINT88), src), [&](int x, int y) {
            const auto [top, weight] = exact.rows(y);
            const auto row = [&](int j) {
              return exact.across([&](int i) { return src.clampedAt(2 * i + x % 2, j); }, exact.position(x / 2), 10);
            };
            // Only the pool treats the columns after the last whole group of four pairs this way.
            // At width 19 that is from sample 32, pixel 16, on. The shift of 20 removes 15 bits of
            // weight and the 5 extra bits left by `across`.
            if (resize == onPool && x >= s.dstWidth / 4 * 8) {
              return roundShift(row(top) * (32768 - weight) + row(top + 1) * weight, 20);
            }
            // The weight drops to 14 bits, and the two routes round it differently: 4 becomes 3 on
            // the pool and 2 on the queue, while 5 becomes 3 on both.
            const int lower = (weight + (resize == onPool ? 2 : 1)) >> 1;
            // Each product is cut before the sum, which loses a fraction per row that a single
            // final rounding would keep. 5 + 14 - 15 leaves 4 extra bits for the last shift.
            return roundShift((row(top) * (16384 - lower) >> 15) + (row(top + 1) * lower >> 15), 4);
          }));
    }
  }
}

TEST(Resize, ScalesEveryPlaneOfAFrame) {
  const std::pair<Operation, vtl_ImageFormat> routes[] = {{onPool, VTL_FORMAT_YUV420_SEMIPLANAR},
                                                          {onPool, VTL_FORMAT_YVU420_SEMIPLANAR},
                                                          {onQueue, VTL_FORMAT_YUV420_SEMIPLANAR},
                                                          {onQueue, VTL_FORMAT_YVU420_SEMIPLANAR},
                                                          {onQueue, VTL_FORMAT_YUV420_PLANAR}};
  for (const auto& [resize, format] : routes) {
    const TestImage src = randomImage(46, 14, format);
    const TestImage out = runEveryWay(resize, TestImage(38, 20, format), src);
    for (int i = 0; i < planeCount(src); ++i) {
      EXPECT_TRUE(matches(out, bilinear<uint8_t>(src, out, i > 0 && isSemiplanar(format) ? 2 : 1, i), 2.2, i));
    }
    EXPECT_TRUE(samePixels(runEveryWay(resize, src), src));
  }
}

TEST(Resize, ConvertsBetweenImagesOfOneSize) {
  const TestImage src = randomImage(10, 6, VTL_FORMAT_YVU420_SEMIPLANAR);
  EXPECT_TRUE(matches(runEveryWay(onPool, TestImage(10, 6, VTL_FORMAT_UINT8), src),
                      [&](int x, int y) { return src.at(x, y); }));
}

TEST(Resize, TheQueueHalvesByBlockMeans) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_PLANAR, VTL_FORMAT_YVU420_SEMIPLANAR}) {
    const TestImage src = randomImage(77, 13, format);
    const TestImage out = runEveryWay(onQueue, TestImage(38, 6, format), src);
    for (int i = 0; i < planeCount(src); ++i) {
      const int channels = i > 0 && isSemiplanar(format) ? 2 : 1;
      const auto mean = [&](int x, int y) {
        // Starting at 2 makes the shift round to nearest: 1 + 2 + 2 + 2 gives 9 >> 2 = 2. In
        // interleaved chroma x = 3 is channel 1 of pixel 1 and averages columns 5 and 7. From
        // 77x13 the last luma column and row are not read.
        int sum = 2;
        for (int k = 0; k < 4; ++k) sum += src.at(2 * x - x % channels + k % 2 * channels, 2 * y + k / 2, i);
        return sum >> 2;
      };
      EXPECT_TRUE(matches(out, mean, 0, i));
    }
  }
}

TEST(Resize, Refusals) {
  const TestImage bytes = randomImage(8, 8, VTL_FORMAT_UINT8);
  for (const auto resize : {onPool, onQueue}) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, resize, TestImage(5, 5, VTL_FORMAT_BGR888),
                  randomImage(8, 8, VTL_FORMAT_BGR888));
    expectRefusal(VTL_STATUS_UNSUPPORTED, resize, TestImage(5, 5, VTL_FORMAT_UINT16), bytes);
    expectRefusal(VTL_STATUS_FAILURE, resize, TestImage(0, 5, VTL_FORMAT_UINT8), bytes);
    expectRefusal(VTL_STATUS_FAILURE, resize, bytes, TestImage(5, 0, VTL_FORMAT_UINT8));
  }
  expectRefusal(VTL_STATUS_FAILURE, onPool, TestImage(5, 5, VTL_FORMAT_RGB888), TestImage(0, 3, VTL_FORMAT_RGB888));
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, onPool, TestImage(8, 8, VTL_FORMAT_YVU420_SEMIPLANAR),
                randomImage(8, 8, VTL_FORMAT_YUV420_SEMIPLANAR));
  expectRefusal(VTL_STATUS_UNSUPPORTED, onQueue, bytes, randomImage(8, 8, VTL_FORMAT_UINT16));
  // 4x0 is half of 8x1 in whole numbers, so the queue takes its halving route, whose status for an
  // empty destination differs from the one for 0x5 above.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, onQueue, TestImage(4, 0, VTL_FORMAT_UINT8),
                randomImage(8, 1, VTL_FORMAT_UINT8));
}

// A side of 1 leaves 4:2:0 no chroma in one of the images, which fails the call before the luma is written.
TEST(Resize, AnImageWithoutChromaFailsBeforeTheLumaIsWritten) {
  constexpr vtl_Status kFailure = VTL_STATUS_FAILURE, kBad = VTL_STATUS_BAD_ARGUMENT;
  const struct {
    Sizes sizes;
    vtl_Status onPool, onQueue;
  } cases[] = {
      {{36, 1, 49, 11}, kFailure, kFailure},
      {{1, 47, 11, 47}, kFailure, kFailure},
      {{28, 31, 1, 7}, kFailure, kFailure},
      {{28, 28, 18, 1}, kFailure, kFailure},
      {{8, 8, 1, 1}, kFailure, kFailure},
      {{2, 3, 1, 1}, kFailure, kBad},  // the queue's halving, into no chroma rows
  };
  for (const vtl_ImageFormat format :
       {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR, VTL_FORMAT_YUV420_PLANAR}) {
    for (const auto& [s, onPoolStatus, onQueueStatus] : cases) {
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << " " << s.dstWidth << "x" << s.dstHeight << " from "
                                      << s.srcWidth << "x" << s.srcHeight);
      const TestImage dst(s.dstWidth, s.dstHeight, format), src = randomImage(s.srcWidth, s.srcHeight, format);
      if (format != VTL_FORMAT_YUV420_PLANAR) expectRefusal(onPoolStatus, onPool, dst, src);
      expectRefusal(onQueueStatus, onQueue, dst, src);
    }
  }
}

// Between images of one size the copy may be in place, with the source's first bytes and pitches, and copies each
// plane that is not, but images that share bytes in any other way are refused with nothing written, as the
// conversions refuse them, on either context.
TEST(Resize, ACopyAtOneSizeSharesBytesOnlyInPlace) {
  constexpr int kSide = 40, kRows = 24, kPitch = kSide;
  constexpr ptrdiff_t kChromaAt = 3 * kSide * kRows;
  const struct {
    const char* layout;
    Outcome outcome;
    std::array<ptrdiff_t, 3> dst;
    // Equal first bytes are not enough for a copy in place: with a destination pitch of 80 against
    // 40, destination row 1 lies on source row 2, and a copy from the top would overwrite it
    // before reading it.
    int32_t dstPitch = kPitch, srcPitch = kPitch;
  } cases[] = {
      {"in place", Outcome::kAsApart, {0, kChromaAt}},
      {"plane 0 in place, the chroma apart", Outcome::kAsApart, {0, kChromaAt + kPitch * kRows}},
      {"plane 0 in place with twice the pitch", Outcome::kRefused, {0, kChromaAt + 1}, 2 * kPitch},
      {"plane 0 in place with half the pitch", Outcome::kRefused, {0, kChromaAt + 1}, kPitch, 2 * kPitch},
      {"2 rows below", Outcome::kRefused, {2 * kPitch, kChromaAt + kPitch}},
  };
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_UINT16}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", " << c.layout);
      Sheet sheet(kChromaAt + 2 * kPitch * kRows);
      const vtl_Image src = sheet.image(kSide / 2, kRows, format, {0, kChromaAt}, {c.srcPitch, c.srcPitch});
      const vtl_Image dst = sheet.image(kSide / 2, kRows, format, c.dst, {c.dstPitch, c.dstPitch});
      for (const auto resize : {onPool, onQueue}) expectOnSheet(c.outcome, resize, sheet, dst, src);
    }
  }
}

TEST(Resize, ReadsWordsOnlyFromRowsThatStartOnAWord) {
  // Planes of bytes take any pitch; read as words, they need one of whole words.
  const std::pair<vtl_ImageFormat, vtl_ImageFormat> pairs[] = {{VTL_FORMAT_UINT16, VTL_FORMAT_UINT88},
                                                               {VTL_FORMAT_INT32, VTL_FORMAT_RGBA8888},
                                                               {VTL_FORMAT_FLOAT, VTL_FORMAT_RGBA8888}};
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  for (const auto& [to, from] : pairs) {
    alignas(4) uint8_t bytes[4][33] = {};
    // The pitch is one byte over a row of 8 pixels, 17 for pairs of bytes and 33 for RGBA. The
    // buffer is aligned to 4, so the first row starts on a word and the second does not.
    const int pitch = 8 * vtl_Image_getSize(1, 1, from, VTL_SIZE_PLANE0_PITCH) + 1;
    const vtl_ImagePlanes planes = {.one = {*bytes, pitch}};
    vtl_Image skewed = {};
    ASSERT_OK(vtl_Image_initWithPitch(&skewed, 8, 4, &planes, from));
    TestImage dst(5, 3, to);
    const TestImage untouched(dst), tight(skewed, 0);
    EXPECT_EQ(vtl_ImageProc_resizeImage(&proc, &dst, &skewed), VTL_STATUS_UNSUPPORTED) << formatInfo(to).name;
    EXPECT_TRUE(samePixels(dst, untouched));
    EXPECT_OK(vtl_ImageProc_resizeImage(&proc, &dst, &tight));
  }
}

TEST(Resize, BandRecordsTakeTheirPointers) {
  vtl_ImageProc proc = {};
  vtl_Image dst = {}, src = {};
  for (const auto setArgs : {vtl_ImageProc_resizerImageUint8_setArgs, vtl_ImageProc_resizerImageUint16_setArgs,
                             vtl_ImageProc_resizerImageUV_setArgs, vtl_ImageProc_resizerImageInt32_setArgs,
                             vtl_ImageProc_resizerImageFloat_setArgs}) {
    vtl_ImageProcResizeTask record = {.y1 = 7};
    EXPECT_OK(setArgs(&record, &proc, &dst, &src));
    EXPECT_TRUE(record.self == &proc && record.dst == &dst && record.src == &src && record.y1 == 7);
  }
}

TEST(QueueContext, LifeCycleAndBufferSize) {
  TestHeap heap;
  TestQueue queue(heap.env(), 1);
  vtl_ImageProc2 proc;
  EXPECT_EQ(vtl_construct_ImageProc2(&proc, nullptr), VTL_STATUS_BAD_ARGUMENT);
  ASSERT_OK(vtl_construct_ImageProc2(&proc, heap.env()) | vtl_ImageProc2_init(&proc));
  EXPECT_OK(vtl_ImageProc2_setPel(&proc, queue.get()));
  EXPECT_EQ(proc.pel, queue.get());
  EXPECT_EQ(vtl_ImageProc2_resizeImage(&proc, nullptr, nullptr), VTL_STATUS_BAD_ARGUMENT);
  // Recycling drops the queue and keeps the heap, while destruction clears the heap as well.
  EXPECT_OK(vtl_ImageProc2_recycle(&proc));
  EXPECT_TRUE(proc.heap && !proc.pel);
  EXPECT_OK(vtl_destruct_ImageProc2(&proc));
  EXPECT_FALSE(proc.heap);
  for (const auto call : {vtl_ImageProc2_init, vtl_ImageProc2_recycle, vtl_destruct_ImageProc2}) {
    EXPECT_EQ(call(nullptr), VTL_STATUS_BAD_ARGUMENT);
  }

  const uint32_t processors = vtl_Syscall_getNumberOfProcessors(nullptr);
  EXPECT_EQ(vtl_ImageProc2_getBufferSize(100, 100, VTL_IMAGEPROC2_RESIZE), 1600 * processors + 3072);
  EXPECT_EQ(vtl_ImageProc2_getBufferSize(100, 100, 0), 1024u);
  // A size too large for 32 bits saturates; a wrapped value would look like a small, sufficient
  // buffer.
  EXPECT_EQ(vtl_ImageProc2_getBufferSize(INT32_MAX, 1, VTL_IMAGEPROC2_RESIZE), UINT32_MAX);
}

TEST(OddSides, HaveTheirLastChromaWritten) {
  const Operation operations[] = {onPool,
                                  onQueue,
                                  with(vtl_ImageProc_shrinkImage),
                                  with(vtl_ImageProc_gaussBlur2, 1.0),
                                  with(vtl_ImageProc_gaussBlur2, 3.0),
                                  with(vtl_ImageProc_pgaussBlur, 5.0)};
  // In the interleaved chroma plane one channel is 90 throughout and the other 40. Scaling or
  // blurring a constant leaves it unchanged, so in the 19x13 result a last chroma column or row
  // that was not written stands out against these values.
  const auto color = [](int x, int) { return x % 2 ? 40 : 90; };
  TestImage src(30, 20, VTL_FORMAT_YVU420_SEMIPLANAR);
  src.generate(color, 1);
  for (const Operation& operation : operations) {
    EXPECT_TRUE(matches(runEveryWay(operation, TestImage(19, 13, src.format), src), color, 1, 1));
  }
}

}  // namespace
}  // namespace vtl::test
