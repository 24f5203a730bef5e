/*
 * Checks the luma shrinks against slow reference code that works one cell at a time. `sampleOf`
 * finds the luma or green of a pixel, `plainCell` and `mosaicCell` combine such samples into the
 * value of a cell, and the first test compares them with the library over formats, rectangles and
 * factors 1 to 7. The other tests cover bad arguments, edge columns and missing planes, and check
 * that a refused call leaves the destination's header and pixels alone. Destinations are reused
 * from call to call, so their state carries over within a test.
 */
#include "vantil/image/luma_shrink.h"

#include <functional>

#include "image/scoped_image.h"
#include "support/test_heap.h"
#include "support/test_image.h"

namespace vtl::test {
namespace {

using LumaShrink = HeapTest;

bool isMosaic(vtl_ImageFormat format) { return formatInfo(format).name.starts_with("BAYER"); }

/// The luma or green of a pixel, found from the format's name.
int sampleOf(const TestImage& image, int x, int y) {
  const vtl_ImageFormat format = image.format;
  const std::string_view name = formatInfo(format).name;
  // Green fills bits 5 to 10. Times 4 it spans 0 to 252, so the two low bits stay zero instead of
  // repeating the high ones.
  if (format == VTL_FORMAT_RGB565) return (image.at<uint16_t>(x, y) >> 5 & 63) * 4;
  if (format == VTL_FORMAT_RGB888) return image.at(3 * x + 1, y);
  // The place of G in the name is its byte offset within the pixel, as 1 for BGRA8888.
  if (vtl_Image_isUint8888(format)) return image.at(4 * x + name.find('G'), y);
  // The seven characters of a prefix such as YUV444_ are cut off, since their own Y would be found
  // first.
  if (vtl_Image_isYuv444Interleaved(format)) return image.at(3 * x + name.substr(7).find('Y'), y);
  if (vtl_Image_isYuv422Interleaved(format)) {
    // Two pixels share four bytes: the even one owns the first Y, the odd one the last. In YUYV,
    // pixel 5 is at 5 / 2 * 4 + 2 = 10.
    return image.at(x / 2 * 4 + (x % 2 ? name.substr(7).rfind('Y') : name.substr(7).find('Y')), y);
  }
  // Four pixels take five bytes and each fifth byte is skipped, so pixel 7 is at byte 7 + 1 = 8.
  if (vtl_Image_isBayer10M8L2Packed(format)) return image.at(x + x / 4, y);
  return vtl_Image_isBayerUnpacked(format) ? image.at<uint16_t>(x, y) : image.at(x, y);
}

int plainCell(const TestImage& image, int x, int y, int factor) {
  const auto s = [&](int i, int j) { return sampleOf(image, x + i, y + j); };
  // The mean of one diagonal, rounded down: 10 and 13 give 11.
  if (factor == 2) return (s(0, 0) + s(1, 1)) / 2;
  // Factors 3 and 4 both average the corners of a 3 by 3 block, so a cell of 4 ignores its last
  // row and column. Factor 1 and those above 4 take the top left sample alone.
  return factor == 3 || factor == 4 ? (s(0, 0) + s(2, 0) + s(0, 2) + s(2, 2)) / 4 : s(0, 0);
}

int mosaicCell(const TestImage& image, int left, int x, int y, int factor) {
  const std::string_view name = formatInfo(image.format).name;
  // The last four letters of the name are the 2 by 2 pattern, row by row. Parity comes from the
  // image's own coordinates and not the rectangle's: in RGGB, pixel (3, 2) has index 1, a G.
  const auto isGreen = [&](int i, int j) { return name[name.size() - 4 + (y + j) % 2 * 2 + (x + i) % 2] == 'G'; };
  const auto s = [&](int i, int j) { return sampleOf(image, x + i, y + j); };
  // 0 when the cell's corner is green, else 1, so that (g, 0) is the first green of the top row
  // either way.
  const int g = !isGreen(0, 0);
  // Two neighbours counted from `left` share one green, so the second of a pair looks back for it,
  // while the packed layout looks to the right at each column. The source is one column wider than
  // the rectangles, so the green to the right of the last column exists.
  if (factor == 1) return s(vtl_Image_isBayer10M8L2Packed(image.format) || (x - left) % 2 == 0 ? g : -g, 0);
  if (factor == 2) return (s(g, 0) + s(1 - g, 1)) / 2;
  if (factor == 3 && g) return (s(1, 0) + s(0, 1) + s(2, 1) + s(1, 2)) / 4;
  if (factor <= 4) return (s(g, 0) + s(g + 2, 0) + s(g, 2) + s(g + 2, 2)) / 4;
  // The 8-bit mosaic uses four of the 12 or 13 greens in a 5 by 5 cell. The other mosaics fall
  // through to the mean of them all.
  if (factor == 5 && vtl_Image_isBayer8(image.format)) {
    return (isGreen(1, 1) ? s(1, 1) + s(3, 1) + s(1, 3) + s(3, 3) : s(0, 1) + s(2, 1) + s(2, 3) + s(4, 3)) / 4;
  }
  // `i` walks the cell row by row. A 7 by 7 cell holds 25 greens if its corner is green and 24 if
  // not, so they have to be counted.
  int sum = 0, count = 0;
  for (int i = 0; i < factor * factor; ++i) {
    if (isGreen(i % factor, i / factor)) sum += s(i % factor, i / factor), ++count;
  }
  return sum / count;
}

TEST_F(LumaShrink, SamplesEveryFormatAndFactor) {
  ScopedImage dst(env);
  for (vtl_ImageFormat format = 0; format < VTL_FORMAT_COUNT; ++format) {
    TestImage src = randomImage(45, 17, format, 3);
    // The depth is the number after BAYER, where `stoi` stops at the first character that is no
    // digit. The packed layout counts as 8 bits, since `sampleOf` reads one byte of it.
    const int bits = !vtl_Image_isBayerUnpacked(format) ? 8 : std::stoi(formatInfo(format).name.data() + 5);
    // Random words fill 16 bits, so a shift by 6 brings a 10-bit sample into 0 to 1023.
    if (bits > 8) src.generate<uint16_t>([&](int x, int y) { return src.at<uint16_t>(x, y) >> (16 - bits); });

    for (const vtl_Rect rect : {vtl_Rect{0, 0, 44, 17}, {3, 2, 44, 15}}) {
      for (int factor = 1; factor <= 7; ++factor) {
        const vtl_Status status = vtl_Image_toYUint8Shrink(&dst, &src, &rect, factor);
        if (format == VTL_FORMAT_NONE || format == VTL_FORMAT_BGR888 || format > VTL_FORMAT_UINT8) {
          ASSERT_EQ(status, VTL_STATUS_UNSUPPORTED);
          continue;
        }
        ASSERT_OK(status);
        // Whole cells alone count: 41 columns by 7 give 5, and the last 6 are dropped.
        ASSERT_EQ(dst.width, (rect.right - rect.left) / factor);
        ASSERT_EQ(dst.height, (rect.bottom - rect.top) / factor);
        // Interleaved 4:2:2 starts at a whole pair, so a left edge of 3 becomes 2, while the width
        // still comes from the unrounded edge.
        const int left = vtl_Image_isYuv422Interleaved(format) ? rect.left & ~1 : rect.left;
        ASSERT_TRUE(matches(dst,
                            [&](int column, int row) {
                              const int x = left + column * factor, y = rect.top + row * factor;
                              // The mean is taken at full depth and cut to 8 bits afterwards. At
                              // factor 2, 10-bit greens of 7 and 9 give 8 >> 2 = 2, where cutting
                              // first would give 1.
                              return isMosaic(format) ? mosaicCell(src, left, x, y, factor) >> (bits - 8)
                                                      : plainCell(src, x, y, factor);
                            }))
            << formatInfo(format).name << " by " << factor;
      }
    }
  }
}

TEST_F(LumaShrink, TheTwoPlanarFormsDifferAtFactorThree) {
  const TestImage src = randomImage(10, 10, VTL_FORMAT_YUV444_PLANAR);
  const vtl_Rect rect = boundsOf(src);
  ScopedImage dst(env);
  // This form takes the top left sample of a 3 by 3 cell and the next one the mean of its corners,
  // so neither can replace the other.
  ASSERT_OK(vtl_ImageYuv444Planar_toYUint8Shrink(&dst, &src, &rect, 3));
  EXPECT_TRUE(matches(dst, [&](int x, int y) { return src.at(3 * x, 3 * y); }));
  ASSERT_OK(vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink(&dst, &src, &rect, 3));
  EXPECT_TRUE(matches(dst, [&](int x, int y) { return plainCell(src, 3 * x, 3 * y, 3); }));
}

TEST_F(LumaShrink, TheLastColumnOfAMosaicTakesTheGreenBeforeIt) {
  // The row reads R, G, R. Column 2 begins a pair whose green would lie outside the image, so all
  // three pixels come from column 1. `mosaicCell` has no such case and would look at column 3.
  const TestImage src = randomImage(3, 1, VTL_FORMAT_BAYER8_RGGB);
  const vtl_Rect rect = boundsOf(src);
  ScopedImage dst(env);
  ASSERT_OK(vtl_Image_toYUint8Shrink(&dst, &src, &rect, 1));
  EXPECT_TRUE(matches(dst, [&](int, int) { return src.at(1, 0); }));
}

TEST_F(LumaShrink, Refusals) {
  const TestImage src = randomImage(8, 8, VTL_FORMAT_UINT8);
  const vtl_Rect all = boundsOf(src);
  ScopedImage dst(env);
  for (const int factor : {0, -2}) {
    EXPECT_EQ(vtl_Image_toYUint8Shrink(&dst, &src, &all, factor), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_ImageUint8_toYUint8Shrink(&dst, &src, &all, factor), VTL_STATUS_BAD_ARGUMENT);
  }
  // In turn: a negative edge, a bottom past the 8 rows, a right edge before the left one, and a
  // width of 2^32 - 1, which does not fit in 32 bits.
  for (const vtl_Rect rect : {vtl_Rect{-2, 0, 4, 4}, {0, 2, 8, 10}, {6, 0, 2, 4}, {INT32_MIN, 0, INT32_MAX, 4}}) {
    EXPECT_EQ(vtl_Image_toYUint8Shrink(&dst, &src, &rect, 2), VTL_STATUS_BAD_ARGUMENT);
  }
  EXPECT_EQ(vtl_ImageRgb888_toYUint8Shrink(&dst, &src, &all, 2), VTL_STATUS_BAD_ARGUMENT);  // too few bytes
  EXPECT_EQ(vtl_ImageBayer16_toYUint8Shrink(&dst, &src, &all, 2), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(dst.plane0, nullptr);

  // Eight bytes a row are enough for this layout, so here the format is refused and not the size.
  EXPECT_EQ(vtl_ImageBayer8_toYUint8Shrink(&dst, &src, &all, 2), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(vtl_Image_toYUint8Shrink(&dst, &src, &all, 9), VTL_STATUS_OUT_OF_MEMORY);  // no whole cell
  EXPECT_EQ(dst.plane0, nullptr);
  // Declared after `dst`, so it ends before `dst` is destroyed. The destination still has no
  // pixels, so the call below needs a new block.
  const Starvation starvation(env);
  EXPECT_EQ(vtl_Image_toYUint8Shrink(&dst, &src, &all, 1), VTL_STATUS_OUT_OF_MEMORY);
}

using AnyShrink = std::function<vtl_Status(vtl_Image*, const vtl_Image*, const vtl_Rect*, int32_t)>;

/// Every luma shrink, with a format that it takes, and whether it takes only that format's family.
struct EveryShrink {
  AnyShrink shrink;
  vtl_ImageFormat format;
  bool checksFamily = false;
};

std::vector<EveryShrink> everyShrink() {
  const auto unpacked = [](vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
    return vtl_ImageBayerUnpacked_toYUint8Shrink(dst, src, rect, factor, 1, 8);
  };
  return {{vtl_Image_toYUint8Shrink, VTL_FORMAT_YUV420_SEMIPLANAR},
          {vtl_ImageUint8_toYUint8Shrink, VTL_FORMAT_UINT8},
          {vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink, VTL_FORMAT_YUV420_PLANAR},
          {vtl_ImageYuv444Planar_toYUint8Shrink, VTL_FORMAT_YUV444_PLANAR},
          {vtl_ImageRgb565_toYUint8Shrink, VTL_FORMAT_RGB565},
          {vtl_ImageRgb888_toYUint8Shrink, VTL_FORMAT_RGB888},
          {vtl_ImageUint8888_toYUint8Shrink, VTL_FORMAT_BGRA8888},
          {vtl_ImageYuv422Interleaved_toYUint8Shrink, VTL_FORMAT_YUV422_YUYV, true},
          {vtl_ImageYuv444Interleaved_toYUint8Shrink, VTL_FORMAT_YUV444_YUV, true},
          {vtl_ImageBayer8_toYUint8Shrink, VTL_FORMAT_BAYER8_RGGB, true},
          {vtl_ImageBayer10M8L2Packed_toYUint8Shrink, VTL_FORMAT_BAYER10_M8L2PACKED_RGGB, true},
          {vtl_ImageBayer10Unpacked_toYUint8Shrink, VTL_FORMAT_BAYER10_UNPACKED_RGGB, true},
          {vtl_ImageBayer12Unpacked_toYUint8Shrink, VTL_FORMAT_BAYER12_UNPACKED_RGGB, true},
          {vtl_ImageBayer16_toYUint8Shrink, VTL_FORMAT_BAYER16_RGGB, true},
          {unpacked, VTL_FORMAT_BAYER16_RGGB}};
}

TEST_F(LumaShrink, ARefusalLeavesTheDestinationAsItWas) {
  const vtl_Rect rect = {0, 0, 40, 24};
  for (const EveryShrink& each : everyShrink()) {
    const vtl_ImageFormat format = each.format;
    // A destination that owns pixels, and one as it was constructed.
    ScopedImage owned(env), fresh(env);
    ASSERT_OK(vtl_Image_init(&owned, 32, 24, nullptr, VTL_FORMAT_UINT8));
    // This fill and the check below treat the 32 * 24 bytes as one run, which needs rows without
    // gaps.
    std::memset(owned.plane0, 7, 32 * 24);
    const TestImage src = randomImage(64, 48, format);
    // Sources one pixel short of the rectangle each way, whose planes end where the pixels do, at every factor that
    // has a cell at the far edge: the rows and columns that are left over are not read.
    const TestImage narrow = randomImage(39, 24, format), low = randomImage(40, 23, format);
    const TestImage other = randomImage(64, 48, VTL_FORMAT_RGB888);
    for (vtl_Image* dst : {static_cast<vtl_Image*>(&owned), static_cast<vtl_Image*>(&fresh)}) {
      const vtl_Image before = *dst;
      const auto expectUntouched = [&](vtl_Status expected, const vtl_Image& from, const vtl_Rect& cells, int factor) {
        SCOPED_TRACE(testing::Message() << formatInfo(from.format).name << " " << from.width << "x" << from.height
                                        << " by " << factor << (dst == &owned ? " into an owned image" : ""));
        EXPECT_EQ(each.shrink(dst, &from, &cells, factor), expected);
        const bool kept = std::memcmp(dst, &before, sizeof before) == 0;
        EXPECT_TRUE(kept);
        // The pixels are read only while the header is unchanged; otherwise `plane0` might no
        // longer point to 768 bytes.
        if (kept && dst == &owned) {
          EXPECT_TRUE(std::all_of(owned.plane0, owned.plane0 + 32 * 24, [](uint8_t byte) { return byte == 7; }));
        }
      };
      expectUntouched(VTL_STATUS_OUT_OF_MEMORY, src, boundsOf(src), 49);  // no whole cell
      expectUntouched(VTL_STATUS_OUT_OF_MEMORY, src, {5, 5, 5, 40}, 1);
      // 40 and 24 are multiples of each factor, down to 5 by 3 cells at 8, so the last cell needs
      // the missing row or column.
      for (const int factor : {1, 2, 4, 8}) {
        expectUntouched(VTL_STATUS_BAD_ARGUMENT, narrow, rect, factor);
        expectUntouched(VTL_STATUS_BAD_ARGUMENT, low, rect, factor);
      }
      // An RGB888 row of 64 pixels has 192 bytes, no fewer than the formats with `checksFamily`
      // need, so the refusal can only come from the format.
      if (each.checksFamily) expectUntouched(VTL_STATUS_BAD_ARGUMENT, other, rect, 2);
      // Rows that overlap by a byte hold no image.
      vtl_Image overlapping = src;
      // The rectangle's 40 columns would still fit in this pitch, so the check has to look at the
      // full row of 64.
      overlapping.pitch0 = static_cast<int32_t>(plane<uint8_t>(src).width) - 1;
      for (const int factor : {1, 2, 5}) expectUntouched(VTL_STATUS_BAD_ARGUMENT, overlapping, rect, factor);
    }
  }
}

TEST_F(LumaShrink, ASourceWithPixelsAndANullPlaneIsRefusedThoughOnlyItsLumaIsRead) {
  using Shrink = decltype(&vtl_Image_toYUint8Shrink);
  const std::pair<Shrink, std::vector<vtl_ImageFormat>> shrinks[] = {
      {vtl_Image_toYUint8Shrink,
       {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV420_PLANAR, VTL_FORMAT_YUV422_SEMIPLANAR,
        VTL_FORMAT_YUV444_PLANAR}},
      {vtl_ImageUint8_toYUint8Shrink, {VTL_FORMAT_YVU420_SEMIPLANAR, VTL_FORMAT_YUV422_PLANAR}},
      {vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink, {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV420_PLANAR}},
      {vtl_ImageYuv444Planar_toYUint8Shrink, {VTL_FORMAT_YUV444_PLANAR}},
  };
  ScopedImage dst(env);
  ASSERT_OK(vtl_Image_init(&dst, 3, 2, nullptr, VTL_FORMAT_UINT8));
  std::memset(dst.plane0, 7, 6);
  const vtl_Image before = dst;
  for (const auto& [shrink, formats] : shrinks) {
    for (const vtl_ImageFormat format : formats) {
      const TestImage src = randomImage(12, 8, format);
      const vtl_Rect rect = boundsOf(src);
      for (int index = 1; index < planeCount(src); ++index) {
        SCOPED_TRACE(testing::Message() << formatInfo(format).name << " without plane " << index);
        // A copy of the header alone, so `src` keeps its planes for the good call below.
        vtl_Image withoutPlane = src;
        *std::array{&withoutPlane.plane0, &withoutPlane.plane1, &withoutPlane.plane2}[index] = nullptr;
        for (const int factor : {1, 2, 4}) {
          EXPECT_EQ(shrink(&dst, &withoutPlane, &rect, factor), VTL_STATUS_BAD_ARGUMENT) << "by " << factor;
        }
        EXPECT_EQ(std::memcmp(&dst, &before, sizeof before), 0);
        EXPECT_TRUE(std::all_of(dst.plane0, dst.plane0 + 6, [](uint8_t byte) { return byte == 7; }));
        EXPECT_OK(shrink(&dst, &src, &rect, 4)) << "with every plane";
        // The good call has overwritten the sevens. `before` is not taken again, so this has to
        // give back the same header, block address included, for the next comparison to hold.
        ASSERT_OK(vtl_Image_init(&dst, 3, 2, nullptr, VTL_FORMAT_UINT8));
        std::memset(dst.plane0, 7, 6);
      }
    }
  }
}

}  // namespace
}  // namespace vtl::test
