#include "vantil/imageproc/warp.h"

#include <cmath>
#include <random>

#include "support/operation_harness.h"

namespace vtl::test {
namespace {

using Map = std::array<double, 9>;
using Corners = std::array<int32_t, 4>;

constexpr vtl_ImageProcRenderParam kDefaults = {1, 1, 1, 0};
constexpr int kUntouched = TestImage::kFill;

Map shifted(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

Operation render(Map m) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageProc_render(on.proc, dst, src, m.data());
  };
}

Operation render(Map m, vtl_ImageProcRenderParam param) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageProc_render_wParam(on.proc, &param, dst, src, m.data());
  };
}

/// A rectangle in pixels, from a quadrilateral in Q15.
Operation render(vtl_Rect to, Corners fromX, Corners fromY) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    const Corners x = {to.left * 32768, 0, to.right * 32768, 0}, y = {to.top * 32768, to.bottom * 32768, 0, 0};
    return vtl_ImageProc_render_with4Points(on.proc, dst, x.data(), y.data(), src, fromX.data(), fromY.data());
  };
}

/// A smooth scene that changes by up to 6 levels a pixel.
double scene(double x, double y, int channel = 0) {
  return 128 + 55 * std::sin(x / 10 + channel) + 55 * std::cos(y / 12 - channel);
}

/// Expects the scene where the map stays well inside the source, and `outside` where it lies well outside.
template <class T = uint8_t>
void expectWarpedScene(const TestImage& out, const TestImage& src, const Map& m, double outside, double tolerance,
                       int channels = 1, int planeIndex = 0, double gain = 1) {
  const int scale = 1 + planeIndex;
  const auto expected = [&](int column, int row) -> double {
    const double x = column / channels * scale, y = row * scale, depth = m[6] * x + m[7] * y + m[8];
    const double u = (m[0] * x + m[1] * y + m[2]) / depth, v = (m[3] * x + m[4] * y + m[5]) / depth;
    const double margin = std::min({u, v, src.width - 1 - u, src.height - 1 - v});
    if (margin > 6 * scale) return gain * scene(u, v, column % channels);
    return margin < -2 ? outside : out.at<T>(column, row, planeIndex);
  };
  EXPECT_TRUE(matches<T>(out, expected, tolerance * gain, planeIndex));
}

TEST(Warp, FollowsTheMapInDoubles) {
  TestImage frame(170, 150, VTL_FORMAT_YVU420_SEMIPLANAR), rgb(170, 150, VTL_FORMAT_RGB888),
      words(170, 150, VTL_FORMAT_INT32);
  frame.generate([](int x, int y) { return std::round(scene(x, y)); });
  frame.generate([](int x, int y) { return std::round(scene(x / 2 * 2, 2 * y, x % 2)); }, 1);
  rgb.generate([](int x, int y) { return std::round(scene(x / 3, y, x % 3)); });
  words.generate<int32_t>([](int x, int y) { return scene(x, y) * 0x1p23; });
  const Map maps[] = {{1.004, -0.02, 6.3, 0.02, 0.99, 4.6, 1e-5, -1e-5, 1},
                      {0.8, 0.5, -30, -0.5, 0.8, 40, 0, 0, 1},
                      {2.3, 0, -40, -0.01, 1.5, -20, 0, 0, 1}};
  for (const Map& m : maps) {
    const auto draw = [](const Operation& operation, const TestImage& src) {
      return runEveryWay(operation, TestImage(141, 131, src.format), src);
    };
    const TestImage out = draw(render(m), frame);
    expectWarpedScene(out, frame, m, 0, 2);
    // Four chroma pairs share the weights of the first, so the last can be most of a pair off.
    expectWarpedScene(out, frame, m, 128, m[0] == 0.8 ? 12 : 3, 2, 1);
    expectWarpedScene(draw(render(m, kDefaults), rgb), rgb, m, kUntouched, 1.7, 3);
    expectWarpedScene<int32_t>(draw(render(m, kDefaults), words), words, m, 0, 0.5, 1, 0, 0x1p23);
  }
}

TEST(Warp, TheIdentityCopiesLuma) {
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {131, 37}}) {
    const TestImage src = randomImage(width, height, VTL_FORMAT_UINT8);
    EXPECT_TRUE(samePixels(runEveryWay(render(shifted(0, 0)), src), src));
    EXPECT_TRUE(samePixels(runEveryWay(render(shifted(0, 0), {}), src), src));
  }
}

TEST(Warp, GroupsOfEightHaveTheirOwnArithmetic) {
  const TestImage src = randomImage(70, 20, VTL_FORMAT_YUV420_SEMIPLANAR);
  // Single rows inside the source; the second starts so near a source row that its weight would fall below 0.
  const int lines[][4] = {{70000, 100000, 33000, 900},
                          {40000, 4 * 32768 + 255, 32768, -31},
                          {50000, 300000, 65534, -3000},
                          {50000, 99999, 65535, 10}};
  for (const auto& line : lines) {
    const int x0 = line[0], y0 = line[1], dx = line[2], dy = line[3], x1 = x0 + 28 * dx, y1 = y0 + 28 * dy;
    const TestImage out =
        runEveryWay(render({0, 0, 28, 1}, {x0, x0, x1, x1}, {y0, y0, y1, y1}), TestImage(28, 1, src.format), src);
    const auto plain = [&](int sx, int sy, int gap, int channel) {
      const auto row = [&](int j) {
        const uint8_t* p = &src.at((sx >> 15) * gap + channel, (sy >> 15) + j, gap - 1);
        return (p[0] * (32768 - sx % 32768) + p[gap] * (sx % 32768)) >> 10;
      };
      return (row(0) * (32768 - sy % 32768) + row(1) * (sy % 32768)) >> 20;
    };
    EXPECT_TRUE(matches(out, [&](int x, int) {
      const int k = x % 8, sx = x0 + x * dx, sy = y0 + x * dy, firstX = sx - k * dx, firstY = sy - k * dy;
      if (x >= 24 || dx >= 65535) return plain(sx, sy, 1, 0);
      const bool stays = (firstY + 8 * dy) >> 15 == firstY >> 15;
      const int tx = stays ? (firstX >> 8) + ((128 + k * dx) >> 8) : sx >> 8;
      const int wy = stays ? std::max(firstY % 32768 / 256 + ((128 + k * dy) >> 8), 0) : sy % 32768 / 256;
      const auto row = [&](int j) {
        return src.at(tx >> 7, (sy >> 15) + j) * (128 - tx % 128) + src.at((tx >> 7) + 1, (sy >> 15) + j) * (tx % 128);
      };
      return stays ? ((row(0) >> 7) * (128 - wy) + (row(1) >> 7) * wy + 64) >> 7
                   : (row(0) * (128 - wy) + row(1) * wy + 8192) >> 14;
    }));

    std::vector<int> chroma;
    while (chroma.size() < 28) {
      const int done = chroma.size(), cx = x0 / 2 + done / 2 * dx, cy = y0 / 2 + done / 2 * dy;
      const bool four = done < 20 && (cx + 4 * dx) >> 15 == (cx >> 15) + 4 && (cy + 4 * dy) >> 15 == cy >> 15;
      const int a = (32768 - cy % 32768) >> 10, ax = (32768 - cx % 32768) >> 10;
      const auto column = [&](int i) {
        return (src.at((cx >> 15) * 2 + i, cy >> 15, 1) * a + src.at((cx >> 15) * 2 + i, (cy >> 15) + 1, 1) * (32 - a) +
                4) >>
               3;
      };
      for (int i = 0; i < (four ? 8 : 2); ++i) {
        chroma.push_back(done < 20 ? (column(i) * ax + column(i + 2) * (32 - ax) + 64) >> 7 : plain(cx, cy, 2, i));
      }
    }
    EXPECT_TRUE(matches(
        out, [&](int x, int) { return chroma[x]; }, 0, 1));
  }
}

TEST(Warp, SettingsDecideTheBorder) {
  // Columns 3 to 11 are inside, and 4 to 10 can be interpolated; of the chroma pairs, 2 to 4, and 2 and 3.
  TestImage src(10, 12, VTL_FORMAT_YUV420_SEMIPLANAR);
  src.generate([](int x, int) { return 10 + 20 * x; });
  src.generate([](int x, int) { return 10 + 40 * (x / 2) + x % 2; }, 1);
  const Map m = shifted(-2.5 - 0x1p-16, 2);  // corners on either side of 0 round to exact halves
  for (uint32_t flags = 0; flags < 16; ++flags) {
    const vtl_ImageProcRenderParam param = {flags & 1, flags & 2, flags & 4, flags & 8};
    const TestImage out = runEveryWay(render(m, param), TestImage(16, 5, src.format), src);
    EXPECT_TRUE(matches(out, [&](int x, int) {
      if (param.bilinear && x >= 4 && x <= 10) return 20 * x - 40;
      return !param.bilinearOnly && x >= 3 && x <= 11 ? 20 * x - 50 : param.zeroFill ? 0 : kUntouched;
    })) << flags;
    EXPECT_TRUE(matches(
        out,
        [&](int x, int) {
          if (x < 4 || x >= 10) return param.zeroFill ? 128 : kUntouched;
          return 40 * (x / 2) + x % 2 - (param.chromaBilinear && x < 8 ? 40 : 70);
        },
        0, 1))
        << flags;
  }
}

TEST(Warp, WhatCannotBeMappedStaysUntouched) {
  const TestImage src = randomImage(20, 10, VTL_FORMAT_UINT8), rgb = randomImage(20, 10, VTL_FORMAT_RGB888);
  const auto untouched = [](int, int) { return kUntouched; };
  const Map behind = {1, 0, 0, 0, 1, 0, -0.1, 0, 1}, mirrored = {-1, 0, 19, 0, 1, 0, 0, 0, 1};
  for (const Map& m : {behind, mirrored, shifted(40000, 0), shifted(0, NAN)}) {
    EXPECT_TRUE(matches(runEveryWay(render(m), src), untouched));
  }
  for (const Map& m : {Map{}, shifted(1e300, 0), shifted(NAN, 0)}) {
    EXPECT_TRUE(matches(runEveryWay(render(m, kDefaults), rgb), untouched));
  }
}

TEST(Warp, TilesStartWithTheirBand) {
  // The horizon is at row 40, so only the first of the four bands is drawn: a quarter of 140 rows, cut to 32 or to 2.
  const Map m = {1, 0, 0, 0, 1, 0, 0, -1.0 / 40, 1};
  const TestImage black = TestImage(8, 140, VTL_FORMAT_UINT8).generate([](int, int) { return 0; });
  const auto drawnTo = [](int end) { return [end](int, int y) { return y < end ? 0 : kUntouched; }; };
  EXPECT_TRUE(matches(runEveryWay(render(m), black), drawnTo(32)));
  EXPECT_TRUE(matches(runEveryWay(render(m, kDefaults), black), drawnTo(34)));
}

TEST(Warp, FillingStaysWithinItsTile) {
  // The source lies far to either side of the rectangle.
  const TestImage src = randomImage(9, 9, VTL_FORMAT_YUV420_SEMIPLANAR);
  for (const int left : {-900 * 32768, 900 * 32768}) {
    const int right = left + 6 * 32768;
    const TestImage out =
        runEveryWay(render({4, 0, 10, 2}, {left, left, right, right}, {}), TestImage(16, 2, src.format), src);
    for (const int index : {0, 1}) {
      EXPECT_TRUE(matches(
          out, [&](int x, int) { return x >= 4 && x < 10 ? 128 * index : kUntouched; }, 0, index));
    }
  }
}

TEST(Warp, FourPointsAreClippedToTheDestination) {
  const TestImage src = randomImage(30, 20, VTL_FORMAT_UINT16);
  const auto q15 = [](double pixels) { return static_cast<int32_t>(pixels * 32768); };
  const Operation operation =
      render({-3, 2, 17, 12}, {q15(2.5), q15(2.5), q15(22.5), q15(22.5)}, {q15(3), q15(13), q15(3), q15(13)});
  EXPECT_TRUE(matches<uint16_t>(runEveryWay(operation, TestImage(12, 9, src.format), src), [&](int x, int y) {
    return y < 2 ? kUntouched * 0x101 : (src.at<uint16_t>(x + 5, y + 1) + src.at<uint16_t>(x + 6, y + 1)) / 2;
  }));
}

TEST(Warp, NoQuadrilateralReadsOrWritesOutside) {
  std::mt19937 random(1);
  const auto between = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
  for (int round = 0; round < 3000; ++round) {
    // A flat source in other padding: any byte from outside would show.
    TestImage src(between(1, 30), between(1, 8), VTL_FORMAT_YUV420_SEMIPLANAR, round % 2),
        dst(between(1, 40), 5, src.format, round % 2);
    for (const int index : {0, 1}) src.generate([](int, int) { return 7; }, index);
    const auto near = [&](int pixels) {
      return round % 50 == 0 ? static_cast<int32_t>(random())
                             : pixels * 32768 + between(-3, 3) * between(0, 1 << round % 17);
    };
    const int top = between(0, src.height), bottom = between(0, src.height), left = between(-1, src.width - 1),
              right = src.width - between(0, 3);
    const vtl_Rect area = {between(-3, 3), between(-2, 1), dst.width + between(-3, 3), between(3, 7)};
    ASSERT_OK(render(area, {near(left), near(left), near(right), near(right)},
                     {near(top), near(bottom), near(top), near(bottom)})({}, &dst, &src));
    for (const int index : {0, 1}) {
      const auto allowed = [&](int x, int y) {
        const int value = dst.at(x, y, index);
        return value == kUntouched || value == 128 * index ? value : 7;
      };
      ASSERT_TRUE(matches(dst, allowed, 0, index)) << "round " << round;
    }
  }
}

TEST(Warp, Refusals) {
  const auto image = [](vtl_ImageFormat format) { return randomImage(8, 8, format); };
  const Map m = shifted(1, 0);
  expectRefusal(VTL_STATUS_FAILURE, render(m), image(VTL_FORMAT_UINT16), image(VTL_FORMAT_UINT16));
  expectRefusal(VTL_STATUS_FAILURE, render(m), image(VTL_FORMAT_RGB888), image(VTL_FORMAT_RGB888));
  expectRefusal(VTL_STATUS_FAILURE, render(m), image(VTL_FORMAT_YUV420_SEMIPLANAR), image(VTL_FORMAT_UINT8));
  expectRefusal(VTL_STATUS_FAILURE, render(m, kDefaults), image(VTL_FORMAT_UINT8), image(VTL_FORMAT_INT32));
  expectRefusal(VTL_STATUS_FAILURE, render(m, kDefaults), image(VTL_FORMAT_RGB888), image(VTL_FORMAT_UINT8));
  expectRefusal(0x80000004, render({0, 0, 8, 8}, {}, {}), image(VTL_FORMAT_RGB888), image(VTL_FORMAT_RGB888));
}

}  // namespace
}  // namespace vtl::test
