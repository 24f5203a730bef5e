/*
 * Checks sharpening and the Laplacian against models built on one quantity, the difference between
 * a sample and its 3 by 3 surroundings. detailAt computes it with coordinates clamped to the
 * image; expectSharpened adds a scaled part of it in fixed point, and the Laplacian test takes its
 * magnitude for integer formats. Both compare through hasValues, which also expects the planes
 * after plane 0 to stay untouched.
 */
#include "vantil/imageproc/sharpen.h"

#include "imageproc/samples.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

// Sides of 1 and 2 are smaller than the 3 by 3 window, so clamping acts on both edges at once.
constexpr std::pair<int, int> kSizes[] = {{1, 1}, {1, 4}, {2, 2}, {18, 1}, {43, 27}};

const Pairs kLumaPairs = {{kU8, kU8}, {kU8, kNv12}, {kU8, kNv21}, {kNv12, kNv12}, {kNv21, kNv21}};

double neighbour(const TestImage& image, int x, int y) {
  return valueAt(image, clampIndex(x, image.width), clampIndex(y, image.height));
}

/// Nine times the sample less the sum of nine.
int64_t detailAt(const TestImage& image, int x, int y) {
  double detail = 9 * valueAt(image, x, y);
  // The nine include the sample itself, which leaves 8 times the sample less its eight neighbours:
  // 0 on a flat area, 2040 for 255 among zeros.
  for (int i = 0; i < 9; ++i) detail -= neighbour(image, x - 1 + i % 3, y - 1 + i / 3);
  return static_cast<int64_t>(detail);
}

Operation sharpenBy(int amount) { return with(vtl_ImageProc_filterSharpen, amount); }

const Operation laplacian = with(vtl_ImageProc_filterLaplacian);

void expectSharpened(vtl_ImageFormat to, const TestImage& src, int amount) {
  const TestImage result = runEveryWay(sharpenBy(amount), TestImage(src.width, src.height, to), src,
                                       src.format == kU8 ? InPlace::kYes : InPlace::kNo);
  EXPECT_TRUE(hasValues(result,
                        [&](int x, int y) {
                          // `amount` counts 1024ths of the detail, as 32 * 1024 is 1 << 15, and
                          // 3640 / 32768 approximates a ninth. For 255 among zeros and an amount
                          // of 1024, 2295 + 2040 = 4335 becomes 482 and saturates to 255.
                          const int64_t ninefold =
                              9 * src.at(x, y) + ((detailAt(src, x, y) * 32 * amount + 16384) >> 15);
                          return saturate<uint8_t>((ninefold * 3640 + 16384) >> 15);
                        }))
      << "by " << amount;
}

TEST(Sharpen, EveryPairAndSize) {
  Pairs pairs = kLumaPairs;
  pairs.insert({VTL_FORMAT_YUV420_PLANAR, VTL_FORMAT_YUV420_PLANAR});
  forEachPair(pairs, sharpenBy(1), [](vtl_ImageFormat to, vtl_ImageFormat from) {
    for (const auto& [width, height] : kSizes) expectSharpened(to, randomImage(width, height, from), 700);
  });
}

TEST(Sharpen, ExtremeAmountsOnExtremeContrast) {
  TestImage src = randomImage(43, 12, kU8);
  // Row 6 has single white samples on black and row 10 single black ones on white, for details of
  // 2040 and -2040.
  src.generate([&](int x, int y) { return y < 4 ? src.at(x, y) : (x % 3 == 0 && y % 4 == 2) == (y < 8) ? 255 : 0; });
  for (const int amount : {-32767, -1024, 1, 1024, 32767}) expectSharpened(kU8, src, amount);
  // Amounts beyond 32767 must act like 32767.
  EXPECT_TRUE(samePixels(runEveryWay(sharpenBy(1 << 20), src), runEveryWay(sharpenBy(32767), src)));
}

TEST(Sharpen, NoAmountChangesNothing) {
  TestImage src(16, 16, kU8);
  // Holds each of the 256 values once. As 9 * 3640 is 8 short of 32768, 255 comes to 254.94 and
  // needs the rounding to return to 255.
  src.generate([](int x, int y) { return x + 16 * y; });
  EXPECT_TRUE(samePixels(runEveryWay(sharpenBy(0), src), src));
}

TEST(Laplacian, EveryPairAndSize) {
  Pairs pairs = kLumaPairs;
  pairs.insert({{kU16, kU16}, {kF32, kF32}});
  forEachPair(pairs, laplacian, [](vtl_ImageFormat to, vtl_ImageFormat from) {
    for (const auto& [width, height] : kSizes) {
      TestImage src = randomImage(width, height, from);
      if (from == kF32) {
        src.generate<float>([&](int x, int y) { return src.at<float>(x, y) / 7; });  // so that sums round
      }
      const TestImage result =
          runEveryWay(laplacian, TestImage(width, height, to), src, isSemiplanar(from) ? InPlace::kNo : InPlace::kYes);
      EXPECT_TRUE(hasValues(result, [&](int x, int y) -> double {
        if (from != kF32) return std::min<int64_t>(std::abs(detailAt(src, x, y)), from == kU16 ? 65535 : 255);
        // Float sums depend on the order of the subtractions and hasValues allows no tolerance, so
        // this order is part of the expected result.
        constexpr std::pair<int, int> kOrder[] = {{-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {0, 1}, {1, 1}};
        float rest = 8 * src.at<float>(x, y);
        for (const auto& [dx, dy] : kOrder) rest -= src.clampedAt<float>(x + dx, y + dy);
        return rest;
      }));
    }
  });
}

}  // namespace
}  // namespace vtl::test
