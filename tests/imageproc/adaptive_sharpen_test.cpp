/*
 * Checks the 7 by 7 adaptive sharpening in two ways: within a tolerance against a floating-point
 * blend of two Gaussian blurs, and exactly against `sharpenedAt`, which repeats the fixed-point
 * steps. The exact tests have to tell that function at which columns each kind of rounding ends,
 * and this depends on the layout, the width and the amount.
 */
#include "vantil/imageproc/adaptive_sharpen.h"

#include "imageproc/gauss_reference.h"
#include "imageproc/operations.h"

namespace vtl::test {
namespace {

// The filter and both references share these, so a change here reaches all of them.
constexpr double kSigma1 = 0.5, kSigma2 = 1.5;

Operation sharpen(double amount,
                  decltype(&vtl_ImageProc_filterAdaSharp7x7_uint8) filter = vtl_ImageProc_filterAdaSharp7x7_uint8) {
  return with(filter, kSigma1, kSigma2, amount);
}

/// One pixel step by step. Columns [4, flooredEnd) floor their row terms; those below `groupedEnd` blend in 16 bits.
int sharpenedAt(const TestImage& luma, int x, int y, int64_t amount, int flooredEnd, int groupedEnd) {
  const auto blur = [&](const Taps& taps) {
    const auto rowAt = [&](int j) {
      const auto at = [&](int i) { return luma.clampedAt(x + i, y + j); };
      // The shifts of 10 and 15 and the final 5 add up to 30, which takes out 15 bits of weight in
      // each direction. In between, a value carries 5 fraction bits, so a luma of 100 is 3200.
      return x >= 4 && x < flooredEnd ? taps.floored(at, 10) : taps.rounded(at, 10);
    };
    if (x >= groupedEnd) return taps.rounded(rowAt, 15);
    // The middle row is floored by itself and the others are rounded pair by pair, so each sum
    // sets the other's terms to zero.
    return taps.floored([&](int j) { return j == 0 ? rowAt(0) : 0; }, 15) +
           taps.overPairs([&](int j) { return j == 0 ? 0 : rowAt(j); }, roundedTerm);
  };
  static const Taps narrow(3, kSigma1), wide(3, kSigma2);
  const int64_t base = blur(narrow), difference = blur(wide) - base;
  // `amount` counts in steps of 1 / 256. The 16-bit way scales by 16 and 8 first and saturates: a
  // difference of 3000 becomes 32767 instead of 48000, so the two ways part at strong edges.
  const int64_t detail = x >= groupedEnd ? roundShift(difference * amount, 8)
                                         : roundedTerm(saturate<int16_t>(16 * difference), 8 * amount);
  return saturate<uint8_t>(roundShift(base + detail, 5));
}

TEST(AdaptiveSharpen, BlendsTwoBlurs) {
  TestImage src = randomImage(27, 19, VTL_FORMAT_UINT8);
  src.generate([&](int x, int y) { return 80 + src.at(x, y) / 3; });
  for (const double amount : {0.0, 1.0, -1.5}) {
    const auto expected = [&](int x, int y) {
      // Amount 0 gives the narrow blur and 1 the wide one. A negative amount moves away from the
      // wide blur, which sharpens.
      return std::clamp(std::lerp(gaussAt(src, x, y, kSigma1, 3), gaussAt(src, x, y, kSigma2, 3), amount), 0.0, 255.0);
    };
    EXPECT_TRUE(matches(runEveryWay(sharpen(amount), src, InPlace::kYes), expected, 0.75));
  }
}

TEST(AdaptiveSharpen, LargeAmountsDoNotWrap) {
  const TestImage src = randomImage(35, 9, VTL_FORMAT_UINT8);
  for (const double amount : {-16.0, 15.9, 16.0, -40.0, 1e6}) {
    // Eight times the scaled amount has to fit in 16 bits: 15.9 gives 8 * 4070 = 32560, but 16
    // gives 32768. If it fits, the first 32 of the 35 columns are grouped, else none.
    const int grouped = amount >= -16 && amount < 16 ? 32 : 0;
    const auto expected = [&](int x, int y) { return sharpenedAt(src, x, y, amount * 256, 0, grouped); };
    EXPECT_TRUE(matches(runEveryWay(sharpen(amount), src), expected)) << amount;
  }
}

TEST(AdaptiveSharpen, WritesOnlyTheLumaOfEveryLayout) {
  const struct {
    int width, flooredEnd, groupedEnd;  // where luma and chroma bytes alternate
  } rows[] = {{1, 0, 0}, {12, 0, 8}, {13, 12, 8}, {24, 20, 16}};
  // Walks a range of the enum, so the order of its constants decides what is tested.
  for (vtl_ImageFormat format = VTL_FORMAT_YUV422_YUYV; format <= VTL_FORMAT_YVU420_SEMIPLANAR; ++format) {
    const std::string_view order = hasLumaPlane(format) ? "YY" : formatInfo(format).order;
    // In UYVY, pixel 5 is at 5 / 2 * 4 + 3 = 11. For a luma plane, "YY" turns this into x itself.
    const auto byteOf = [&](int x) { return x / 2 * order.size() + (x % 2 ? order.rfind('Y') : order.find('Y')); };
    const bool alternates = order.find("YY") == order.npos;
    for (const auto& row : rows) {
      const TestImage src = randomImage(row.width, 4, format);
      TestImage luma(row.width, 4, VTL_FORMAT_UINT8), expected = src;
      luma.generate([&](int x, int y) { return src.at(byteOf(x), y); });
      const int grouped = alternates ? row.groupedEnd : hasLumaPlane(format) ? row.width / 8 * 8 : 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < row.width; ++x) {
          // `expected` began as the source and only its luma bytes are replaced, so a changed
          // chroma byte fails. -512 is -2 in steps of 1 / 256.
          expected.at(byteOf(x), y) = sharpenedAt(luma, x, y, -512, alternates ? row.flooredEnd : 0, grouped);
        }
      }
      EXPECT_TRUE(samePixels(runEveryWay(sharpen(-2), src, src, InPlace::kYes), expected));
    }
  }
}

TEST(AdaptiveSharpen, TheSecondEntryReadsPlainBytesInEveryBand) {
  const TestImage src = randomImage(10, 26, VTL_FORMAT_YUV422_UYVY);
  TestImage bytes(10, 26, VTL_FORMAT_UINT8);
  bytes.generate([&](int x, int y) { return src.at(x, y); });
  const TestImage out = runEveryWay(sharpen(-1, vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc), src, src, InPlace::kYes);
  // A row has 20 bytes, and the first 10 are filtered as if each were luma, with byte 9 repeated
  // past the edge. The rest keep the source's values.
  EXPECT_TRUE(matches(out, [&](int x, int y) { return x < 10 ? sharpenedAt(bytes, x, y, -256, 0, 8) : src.at(x, y); }));
}

TEST(AdaptiveSharpen, RefusesOtherAndMismatchedLayouts) {
  const std::pair<vtl_ImageFormat, vtl_ImageFormat> pairs[] = {{VTL_FORMAT_RGB888, VTL_FORMAT_RGB888},
                                                               {VTL_FORMAT_YUV444_PLANAR, VTL_FORMAT_UINT8},
                                                               {VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_YUV422_UYVY},
                                                               {VTL_FORMAT_UINT8, VTL_FORMAT_YUV422_YYUV}};
  for (const auto& [to, from] : pairs) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, sharpen(1), TestImage(8, 4, to), randomImage(8, 4, from));
  }
}

}  // namespace
}  // namespace vtl::test
