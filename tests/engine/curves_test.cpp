/*
 * Compares the gamma, RGB gamma and byte table operations with expected images worked out one
 * pixel at a time. For the two gammas a test supplies the operation and its curve as a plain
 * function; expectCurve runs the operation on random frames, and curved takes the same frames
 * through RGB and back. The table involves no colour conversion and is checked by direct lookup.
 * The other tests expect refusals for destinations that overlap the source and for sources that
 * are too small.
 */
#include "vantil/engine/ops/curves.h"

#include <cmath>

#include "support/naive_arithmetic.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

using Curve = std::function<int(int level, int channel)>;

// Rounds eighths of a level to the nearest level, halves going up: 11 gives 1 and 12 gives 2.
int toLevel(int eighths) { return toByte((eighths + 4) >> 3); }

TestImage curved(const TestImage& src, const Curve& curve) {
  const int uByte = src.format == VTL_FORMAT_YVU420_SEMIPLANAR;
  const auto inGroup = [&](int x) { return x < (src.width & ~7); };
  const auto convert = [&](int x, int y, int eighths, std::array<int, 3> weights, int sum) {
    // The factor 16 and the shift by 15 bits turn Q14 coefficients into eighths of a level: 22970
    // * 16 / 32768 is 8 * 1.402.
    const int u = 16 * (src.at((x & ~1) + uByte, y / 2, 1) - 128), v = 16 * (src.at((x | 1) - uByte, y / 2, 1) - 128);
    // In whole groups of eight columns the two green terms are rounded separately; past them their
    // sum is rounded once, which can differ by an eighth. At width 47, columns 40 to 46 take the
    // second path.
    const int green = inGroup(x) ? round15(-11698 * v) + round15(-5636 * u) : round15(-11698 * v - 5636 * u);
    const int offsets[] = {round15(22970 * v), green, round15(29032 * u)};
    for (int c = 0; c < 3; ++c) sum += round15(weights[c] * 16 * curve(toLevel(eighths + offsets[c]), c));
    return toLevel(sum);
  };
  const auto luma = [&](int x, int y) { return convert(x, y, 8 * src.at(x, y), {4898, 9617, 1867}, 0); };
  const auto chroma = [&](int byte, int row) {
    const int x = byte & ~1, y = 2 * row;
    int eighths = 0;
    // Four samples at 2 each make 8 times their mean, which is eighths again. Past the last whole
    // group the top left sample stands for all four.
    for (int i = 0; i < 4; ++i) eighths += 2 * (inGroup(x) ? src.clampedAt(x + i % 2, y + i / 2) : src.at(x, y));
    // The start value of 1024 is level 128 in eighths, the middle of the chroma range.
    return convert(x, y, eighths, byte % 2 == uByte ? std::array{-2768, -5423, 8192} : std::array{8192, -6864, -1327},
                   1024);
  };
  // Both generators read src and not the copy they fill, so chroma is made from luma that has not
  // been through the curve.
  return TestImage(src).generate(luma).generate(chroma, 1);
}

void expectCurve(const Operation& operation, const Curve& curve) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR}) {
    for (const auto& [width, height] : {std::pair{72, 10}, {47, 5}, {1, 1}}) {
      const TestImage src = randomImage(width, height, format);
      EXPECT_TRUE(samePixels(runEveryWay(operation, src, InPlace::kYes), curved(src, curve)));
    }
  }
  const TestImage grey(8, 2, VTL_FORMAT_UINT8);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, operation, grey, grey);
}

TEST(EngineCurves, GammaInterpolatesBetweenEveryEighthLevel) {
  for (const std::array<double, 3>& p : {std::array{1.2, 0.7, -9.5}, {0.3, -1.3, 0}, {0, 1, 77.9}}) {
    // Sample k lies at level 8 * k, so the last one, k = 32, is at 256, which level 255 needs as
    // its upper neighbour. Level 13 blends samples 1 and 2 by 3 to 5. With the exponent -1.3,
    // sample 0 is infinite before truncateTo.
    const auto sample = [&](int k) {
      return int{truncateTo<uint8_t>(p[0] * 255 * std::pow(k * 8 / 255.0, p[1]) + p[2])};
    };
    expectCurve(
        [&](auto& on, auto dst, auto src) { return vtl_ImageStab4ImageFunc_gamma(on.pool, dst, src, p.data()); },
        [&](int q, int) { return (sample(q / 8) * (8 - q % 8) + sample(q / 8 + 1) * (q % 8) + 4) >> 3; });
  }
}

TEST(EngineCurves, GammaRgbHasACurveForEachChannel) {
  // Green has no value below level 26, which counts as 0.
  const double p[3][4] = {{1.1, 0.8, 0.01, -0.05}, {0.9, 1.4, -0.1, 0.11}, {-0.7, 0.5, 0.02, 0.93}};
  expectCurve([&](auto& on, auto dst,
                  auto src) { return vtl_ImageStab4ImageFunc_gammaRGB(on.pool, dst, src, p[0], p[1], p[2]); },
              [&](int q, int c) {
                return truncateTo<uint8_t>(255 * (p[c][0] * std::pow(q / 255.0 + p[c][2], p[c][1]) + p[c][3]));
              });
}

TEST(EngineCurves, TableMapsEveryByte) {
  uint8_t table[256];
  // 7 is odd, so the 256 entries are all different and a byte looked up in the wrong place shows.
  for (int level = 0; level < 256; ++level) table[level] = level * 7 + 3;
  const auto map = [&](auto& on, auto dst, auto src) {
    return vtl_ImageStab4ImageFunc_table(on.queue, dst, src, table);
  };
  const TestImage src = randomImage(21, 35, VTL_FORMAT_UINT8);
  EXPECT_TRUE(matches(runEveryWay(map, src, InPlace::kYes), [&](int x, int y) { return table[src.at(x, y)]; }));
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, map, TestImage(21, 0, VTL_FORMAT_UINT8), src);
}

// Pixels are mapped a row or two at a time, so a destination that meets the source anywhere but in place is refused.
TEST(EngineCurves, RefuseImagesThatShareBytesOtherwise) {
  static uint8_t table[256] = {255};
  static constexpr double kGamma[3] = {1.3, 0.7, 4};
  expectOverlapsRefused([](const Runtime& on, vtl_Image* dst,
                           const vtl_Image* src) { return vtl_ImageStab4ImageFunc_table(on.queue, dst, src, table); },
                        40, 24, VTL_FORMAT_UINT8);
  expectOverlapsRefused([](const Runtime& on, vtl_Image* dst,
                           const vtl_Image* src) { return vtl_ImageStab4ImageFunc_gamma(on.pool, dst, src, kGamma); },
                        40, 24, VTL_FORMAT_YVU420_SEMIPLANAR);
}

// The source is read at the destination's size, so a smaller one is refused.
TEST(EngineCurves, RefuseASmallerSource) {
  static uint8_t table[256] = {255};
  static constexpr double kGamma[3] = {1.3, 0.7, 4}, kCurve[4] = {1, 0.8, 0, 0};
  const Operation curves[] = {
      [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
        return vtl_ImageStab4ImageFunc_table(on.queue, dst, src, table);
      },
      [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
        return vtl_ImageStab4ImageFunc_gamma(on.pool, dst, src, kGamma);
      },
      [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
        return vtl_ImageStab4ImageFunc_gammaRGB(on.pool, dst, src, kCurve, kCurve, kCurve);
      },
  };
  for (const Operation& curve : curves) {
    const vtl_ImageFormat format = &curve == &curves[0] ? VTL_FORMAT_UINT8 : VTL_FORMAT_YUV420_SEMIPLANAR;
    const TestImage dst = randomImage(64, 40, format);
    for (const auto& [width, height] : {std::pair{63, 40}, {64, 38}, {56, 34}}) {
      expectRefusal(VTL_STATUS_BAD_ARGUMENT, curve, dst, randomImage(width, height, format, 0, 2));
    }
  }
}

}  // namespace
}  // namespace vtl::test
