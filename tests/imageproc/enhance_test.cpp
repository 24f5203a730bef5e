/*
 * Checks the enhancement of YUV images, both through the processing call and through the workers
 * that map a range of rows. A table describes where each format keeps its samples, pixelAt turns
 * an entry into references to one pixel, and mapped applies a per-pixel rule to build the expected
 * image. The tests then compare that image, or a formula for the luma curve, with the real output.
 */
#include "vantil/imageproc/enhance.h"

#include <numeric>

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

using Param = vtl_ImageProcEnhanceParam;
using Worker = decltype(&vtl_enhaceImage_Yuv420P);

// Slopes are fixed-point numbers with 32768 for a gain of 1. The largest gain tested, 60000, makes
// 1966080000, which still fits an int.
constexpr int kOne = 32768;
constexpr vtl_ImageFormat kPlanar = VTL_FORMAT_YUV420_PLANAR, kYuyv = VTL_FORMAT_YUV422_YUYV;

struct Layout {
  vtl_ImageFormat format;
  Worker worker;
  int u, v, evenY = 0, oddY = 0;  // bytes within a group of two pixels, or within a chroma pair
};

// The numbers are the bytes of u, v, the even luma and the odd luma: UYVY has u at 0, y at 1, v at
// 2 and y at 3. The interleaved orders share one worker, so it has to tell them apart by the
// image's format. The planar entry needs no offsets.
constexpr Layout kLayouts[] = {
    {kYuyv, vtl_enhaceImage_Yuv422I, 1, 3, 0, 2},
    {VTL_FORMAT_YUV422_YVYU, vtl_enhaceImage_Yuv422I, 3, 1, 0, 2},
    {VTL_FORMAT_YUV422_YYUV, vtl_enhaceImage_Yuv422I, 2, 3, 0, 1},
    {VTL_FORMAT_YUV422_YYVU, vtl_enhaceImage_Yuv422I, 3, 2, 0, 1},
    {VTL_FORMAT_YUV422_VYUY, vtl_enhaceImage_Yuv422I, 2, 0, 1, 3},
    {VTL_FORMAT_YUV422_UYVY, vtl_enhaceImage_Yuv422I, 0, 2, 1, 3},
    {VTL_FORMAT_YUV422_VUYY, vtl_enhaceImage_Yuv422I, 1, 0, 2, 3},
    {VTL_FORMAT_YUV422_UVYY, vtl_enhaceImage_Yuv422I, 0, 1, 2, 3},
    {kPlanar, vtl_enhaceImage_Yuv420P},
    {kNv12, vtl_enhaceImage_Yuv420SP, 0, 1},
    {kNv21, vtl_enhaceImage_Yuv420SP, 1, 0},
};

// The members refer into an image, so a write lands there, and neighbours that share chroma refer
// to the same two bytes.
struct Pixel {
  uint8_t &y, &u, &v;
};

Pixel pixelAt(const Layout& layout, const TestImage& image, int x, int y) {
  if (image.format == kPlanar) return {image.at(x, y), image.at(x / 2, y / 2, 1), image.at(x / 2, y / 2, 2)};
  if (isSemiplanar(image.format)) {
    return {image.at(x, y), image.at(x / 2 * 2 + layout.u, y / 2, 1), image.at(x / 2 * 2 + layout.v, y / 2, 1)};
  }
  // Two pixels take four bytes: pixel 5 lies in the group that starts at byte 8, and its luma is
  // the odd one of that group.
  uint8_t* group = &image.at(x / 2 * 4, y);
  return {group[x % 2 ? layout.oddY : layout.evenY], group[layout.u], group[layout.v]};
}

/// A fresh image, with `map(out, in)` called for every pixel of `rows`, last for the first of those that share chroma.
template <class Map>
TestImage mapped(const Layout& layout, const TestImage& src, int top, int bottom, Map map) {
  TestImage result(src.width, src.height, src.format);
  // Going backwards lets the top left pixel write last: of (4, 2), (5, 2), (4, 3) and (5, 3) in a
  // 4:2:0 image, it is (4, 2) whose luma decides the gain of the shared chroma.
  for (int y = bottom - 1; y >= top; --y) {
    for (int x = src.width - 1; x >= 0; --x) map(pixelAt(layout, result, x, y), pixelAt(layout, src, x, y));
  }
  return result;
}

Operation enhanceWith(const Param& param) {
  // The capture copies param, so a caller may pass a temporary.
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageProc_enhanceImage_process(on.proc, dst, src, &param);
  };
}

// Scales the distance from the pivot, rounds halves up and clamps to a byte: 200 about 128 at a
// gain of 0.125 gives 137.
int timesGain(int value, int pivot, double gain) {
  return static_cast<int>(std::clamp(std::floor(pivot + (value - pivot) * gain + 0.5), 0.0, 255.0));
}

TEST(Enhance, ChromaFollowsTheGainOfLuma) {
  for (const Layout& layout : kLayouts) {
    for (const double gain : {0.75, 40.0, 60000.0}) {
      for (const auto& [width, height] : {std::pair{1, 1}, {6, 2}, {21, 13}}) {
        const TestImage src = randomImage(width, height, layout.format);
        pixelAt(layout, src, 0, 0).y = height % 13;  // 0, 1 and 2 have the most extreme gains
        const Param param = {.ySlope = static_cast<int>(gain * kOne), .uSlope = kOne / 8, .vSlope = kOne * 5 / 4};
        const TestImage wanted = mapped(layout, src, 0, height, [&](Pixel out, Pixel in) {
          out.y = timesGain(in.y, 0, gain);
          // Chroma follows the gain that the luma reached after its clamp, not the one asked for:
          // 200 at a gain of 40 stops at 255, which is 1.275. The reciprocal is rounded to 28
          // fraction bits. A luma of 0 has no reciprocal, so its gain is 0 and the chroma goes to
          // 128.
          const double reached = in.y ? out.y * std::round(0x1p28 / in.y) / 0x1p28 : 0;
          // Each chroma sample is rounded and clamped twice, first for its own slope and then for
          // the reached gain, so the two factors cannot be merged into one.
          out.u = timesGain(timesGain(in.u, 128, 0.125), 128, reached);
          out.v = timesGain(timesGain(in.v, 128, 1.25), 128, reached);
        });
        EXPECT_TRUE(samePixels(runEveryWay(enhanceWith(param), src), wanted)) << "gain " << gain;
      }
    }
  }
}

TEST(Enhance, NeutralSettingsCopyWhateverTheSlopes) {
  for (const Layout& layout : kLayouts) {
    const TestImage src = randomImage(7, 5, layout.format);
    EXPECT_TRUE(samePixels(runEveryWay(enhanceWith({100, 100, 100}), src), src));
  }
  const TestImage src = randomImage(4, 4, kNv12);
  for (const Param& param : {Param{99, 100, 100}, {100, 99, 100}, {100, 100, 99}, {100, 100, 100, -1}}) {
    EXPECT_TRUE(matches(runEveryWay(enhanceWith(param), src), [](int, int) { return 0; }));
  }
}

TEST(Enhance, TheCurveRunsBetweenThePercentiles) {
  TestImage src(200, 2, kNv12);  // each level from 20 to 219 is half a percent
  src.generate([](int x, int) { return 20 + x; });
  // Black is the level just below the one where the running share reaches lowPercent, and white is
  // the level that reaches highPercent. At 10 and 90 the 20th level is 39, so black is 38, and the
  // 180th is 199. When the percentiles cross, as at 60 and 40, both are 99.
  const struct {
    int gamma;
    uint8_t lowPercent, highPercent;
    int black, white;
  } cases[] = {{100, 0, 100, 0, 255},  {220, 0, 100, 0, 255},  {45, 10, 90, 38, 199}, {1, 0, 50, 0, 119},
               {150, 5, 100, 28, 255}, {150, 5, 101, 28, 255}, {100, 60, 40, 99, 99}};
  for (const auto& c : cases) {
    const Param param = {.gamma = c.gamma, .lowPercent = c.lowPercent, .highPercent = c.highPercent};
    const auto curve = [&](int x, int y) {
      const double level = src.at(x, y);
      // The bounds are decided first, since equal black and white would divide by zero below: at
      // 99 and 99, level 99 gives 0 and level 100 gives 255.
      if (level <= c.black || level > c.white) return level > c.white ? 255.0 : 0.0;
      return 255 * std::pow((level - c.black) / (c.white - c.black), 100.0 / c.gamma);
    };
    EXPECT_TRUE(matches(runEveryWay(enhanceWith(param), src), curve, 0.51))
        << "black " << c.black << ", white " << c.white;
  }
}

TEST(Enhance, LargeImagesAreMeasuredOnAReducedCopy) {
  // Only a copy at full size has the odd last row, and with it a third of its samples at 200.
  for (const int width : {1440, 1441}) {
    TestImage src(width, 3, kNv12);
    src.generate([](int, int y) { return y < 2 ? 50 : 200; });
    const TestImage result = runEveryWay(enhanceWith({.gamma = 100, .highPercent = 90}), src);
    // At 1440 the row of 200s counts, white is 200 and 50 maps to 255 * 50 / 200 = 63.75, so 64.
    // At 1441 that row is gone, white is 50 and the same sample becomes 255.
    EXPECT_EQ(result.at(0, 0), width == 1440 ? 64 : 255);
  }
}

TEST(Enhance, WorkersMapOnlyTheirRows) {
  // One ramp serves as three tables of 256 entries that start a byte apart, hence 258. The values
  // wrap as bytes, so entry 249 is 0, and the sums stored below wrap alike.
  std::array<uint8_t, 258> ramp;
  std::iota(ramp.begin(), ramp.end(), 7);
  // The rectangle names only column 3, yet whole rows are expected: just its top and bottom count,
  // here rows 2 to 6.
  const vtl_Rect rows = {3, 2, 4, 7};
  for (const Layout& layout : kLayouts) {
    const TestImage src = randomImage(6, 7, layout.format, 3);
    for (const vtl_EnhanceMode mode : {vtl_EnhanceMode{VTL_ENHANCE_TABLES_ONLY}, 3}) {
      const int on = mode == VTL_ENHANCE_TABLES_ONLY;
      TestImage dst(6, 7, layout.format);
      ASSERT_OK(layout.worker(&dst, &src, &ramp[0], &ramp[1], &ramp[2], nullptr, &rows, mode));
      EXPECT_TRUE(samePixels(dst, mapped(layout, src, 2, 7, [&](Pixel out, Pixel in) {
                               out.y = in.y + 7 * on;
                               out.u = in.u + 8 * on;
                               out.v = in.v + 9 * on;
                             })));
    }
  }
}

TEST(Enhance, Refusals) {
  const auto image = [](vtl_ImageFormat format, int height = 4) { return randomImage(4, height, format); };
  const Operation enhance = enhanceWith({});
  for (const vtl_ImageFormat format : {kU8, vtl_ImageFormat{VTL_FORMAT_YUV422_PLANAR}}) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, enhance, image(format), image(format));
  }
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, enhance, image(kNv12, 2), image(kNv12));

  for (const Layout& layout : kLayouts) {
    const auto copyRows = [&](int top, int bottom) -> Operation {
      return [=](const Runtime&, vtl_Image* dst, const vtl_Image* src) {
        const vtl_Rect rect = {0, top, 4, bottom};
        return layout.worker(dst, src, nullptr, nullptr, nullptr, nullptr, &rect, VTL_ENHANCE_COPY);
      };
    };
    const TestImage own = image(layout.format), foreign = image(isSemiplanar(layout.format) ? kYuyv : kNv12);
    expectRefusal(VTL_STATUS_UNSUPPORTED, enhance, foreign, own);
    expectRefusal(VTL_STATUS_UNSUPPORTED, copyRows(0, 4), foreign, own);
    // Five rows fit the source of six but not the destination of four.
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, copyRows(0, 5), own, image(layout.format, 6));
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, copyRows(-2, 2), own, own);
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, copyRows(0, 4), own, image(kU8));
  }
}

}  // namespace
}  // namespace vtl::test
