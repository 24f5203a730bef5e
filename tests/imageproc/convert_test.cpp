/*
 * Runs the image conversions on generated pictures and compares the output with models written
 * here in plain arithmetic. The pair of formats picks the model: equality for a copy, a per-sample
 * rule between numeric formats, and two colour models between RGB and luma with chroma. The shared
 * operation cvt goes through runEveryWay, whose result the models judge. Later tests cover the
 * split into three planes, refused arguments, and a source and destination laid on one sheet of
 * memory.
 */
#include "vantil/imageproc/convert.h"

#include "imageproc/samples.h"
#include "support/naive_arithmetic.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

const Operation cvt = with(vtl_ImageProc_cvt);

// The order of the checks matters: a float target takes the value first, so NaN survives there,
// while the other targets turn it into 0 before a cast to an integer could meet it.
double convertedSample(double v, vtl_ImageFormat to, vtl_ImageFormat from) {
  if (to == kF32) return static_cast<float>(v);
  if (std::isnan(v)) return 0;
  if (to == kI32) return std::clamp<double>(std::trunc(v), INT32_MIN, INT32_MAX);
  // This has to come before the byte clamp: with kU16 on either side a negative value becomes 0,
  // but a large one is cut only at UINT32_MAX and then folded by wrapTo.
  if (to == kU16 || from == kU16) return wrapTo(to, static_cast<int64_t>(std::clamp<double>(v, 0, UINT32_MAX)));
  return std::clamp<double>(std::trunc(v), 0, 255);
}

// Columns count bytes here, not pixels. The letter of the format's name at byte % step tells which
// channel a byte holds, so one model serves the three-byte and four-byte orders, and a letter
// other than R, G or B must read 255.
void expectRgbOfFrame(const TestImage& rgb, const TestImage& frame) {
  const int step = layoutOf(rgb.format).planes[0].bytesPerUnit;
  const auto expected = [&](int byte, int y, bool exact) -> double {
    const int x = byte / step, luma = frame.at(x, y), vFirst = frame.format == kNv21;
    // Two columns and two rows share one chroma pair: pixel (5, 3) reads bytes 4 and 5 of chroma
    // row 1, U first in kNv12 and V first in kNv21.
    const int u = frame.at((x & ~1) + vFirst, y / 2, 1) - 128, v = frame.at((x & ~1) + !vFirst, y / 2, 1) - 128;
    // The exact form floors a sum scaled by 32768: for v = 10 red adds (459410 + 16384) >> 15 =
    // 14, where the real formula adds 14.02.
    const auto pick = [&](int fixed, double real) { return std::clamp(luma + (exact ? fixed >> 15 : real), 0., 255.); };
    switch (formatInfo(rgb.format).name[byte % step]) {
      case 'R': return pick(45941 * v + 16384, 1.402 * v);
      case 'G': return pick(-11272 * u - 23396 * v + 17664, -0.344136 * u - 0.714136 * v);
      case 'B': return pick(58065 * u + 16384, 1.772 * u);
      default: return 255;
    }
  };
  EXPECT_TRUE(matches(rgb, [&](int x, int y) { return expected(x, y, true); }));
  // Green's constant 17664 is 0.54 of a step, the largest rounding offset of the three, so a
  // tolerance of 0.6 holds the fixed-point result to the real coefficients.
  EXPECT_TRUE(matches(
      rgb, [&](int x, int y) { return expected(x, y, false); }, 0.6));
}

void expectFrameOfRgb(const TestImage& frame, const TestImage& rgb) {
  const auto weigh = [&](int x, int y, int r, int g, int b) {
    return round15(r * rgb.at(3 * x, y) + g * rgb.at(3 * x + 1, y) + b * rgb.at(3 * x + 2, y));
  };
  const auto chroma = [&](int x, int y) {
    // Both bytes of a pair come from the top left pixel of its 2x2 block, not from a mean: bytes 4
    // and 5 of chroma row 1 use pixel (4, 2). Each set of chroma weights adds up to 0, so grey
    // gives 128.
    return toByte(128 + (x % 2 ? weigh(x - 1, 2 * y, 16384, -13730, -2654) : weigh(x, 2 * y, -5538, -10846, 16384)));
  };
  EXPECT_TRUE(matches(frame, [&](int x, int y) { return weigh(x, y, 9798, 19235, 3735); }));
  EXPECT_TRUE(matches(frame, chroma, 0, 1));
}

TEST(Convert, EveryPair) {
  Pairs pairs = {{kRgb, kU8}, {VTL_FORMAT_BGR888, kU8}, {kRgb, kNv21}, {kNv12, kRgb}, {kNv12, kNv12}, {kNv21, kNv21}};
  for (const vtl_ImageFormat rgb :
       {VTL_FORMAT_RGB888, VTL_FORMAT_BGR888, VTL_FORMAT_BGRA8888, VTL_FORMAT_RGBA8888, VTL_FORMAT_ARGB8888}) {
    pairs.insert({rgb, kNv12});
  }
  for (const vtl_ImageFormat luma : {VTL_FORMAT_YUV422_PLANAR, VTL_FORMAT_YUV422_SEMIPLANAR, VTL_FORMAT_YUV420_PLANAR,
                                     VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR, VTL_FORMAT_UINT8}) {
    pairs.insert({{luma, kI32}, {luma, kF32}, {kU8, luma}, {kI32, luma}, {kF32, luma}});
  }
  for (const vtl_ImageFormat from : {kNv12, kNv21, kU8, kU16, kF32}) pairs.insert({kU16, from});
  for (const vtl_ImageFormat from : {kU16, kI32, kF32}) pairs.insert({{kU8, from}, {kI32, from}, {kF32, from}});
  forEachPair(pairs, cvt, [](vtl_ImageFormat to, vtl_ImageFormat from) {
    const TestImage src = sampleImage(from);
    const TestImage dst = runEveryWay(cvt, {kWidth, kHeight, to}, src, inPlaceIfSame(to, from));
    // This relies on the order of the enum: a format numbered above VTL_FORMAT_ARGB8888 is not
    // treated as colour output.
    const bool toRgb = to <= VTL_FORMAT_ARGB8888;
    if (to == from) {
      EXPECT_TRUE(samePixels(dst, src));
    } else if (toRgb && from == kU8) {
      EXPECT_TRUE(matches(dst, [&](int x, int y) { return src.at(x / 3, y); }));
    } else if (toRgb) {
      expectRgbOfFrame(dst, src);
    } else if (from == VTL_FORMAT_RGB888) {
      expectFrameOfRgb(dst, src);
    } else {
      EXPECT_TRUE(hasValues(dst, [&](int x, int y) { return convertedSample(valueAt(src, x, y), to, from); }));
    }
  });
}

TEST(Convert, ColorAtTinyAndLongSizes) {
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 8}, {1101, 3}}) {
    const TestImage frame = randomImage(width, height, kNv21);
    const TestImage rgb = runEveryWay(cvt, {width, height, VTL_FORMAT_RGB888}, frame);
    expectRgbOfFrame(rgb, frame);
    // The way back is judged against rgb, not frame, so what the first conversion lost does not
    // count.
    expectFrameOfRgb(runEveryWay(cvt, {width, height, kNv12}, rgb), rgb);
  }
}

TEST(Convert, SplitRoundsInWholeGroupsAndFloorsAfterThem) {
  const TestImage frame = randomImage(45, 7, kNv12);
  for (int channel = 0; channel < 3; ++channel) {
    const auto split = [&](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
      TestImage other(45, 7, kU8), third(45, 7, kU8);
      std::array<vtl_Image*, 3> out = {dst, &other, &third};
      // The runner hands over one destination, and the swap puts it in the place of the channel
      // under test: for channel 2 the order becomes third, other, dst.
      std::swap(out[0], out[channel]);
      return vtl_ImageProc_split2rgb888(on.proc, out[0], out[1], out[2], src);
    };
    EXPECT_TRUE(matches(runEveryWay(split, {45, 7, kU8}, frame), [&](int x, int y) {
      const int luma = frame.at(x, y), u = frame.at(x & ~1, y / 2, 1), v = frame.at(x | 1, y / 2, 1);
      const int offset = std::array{89 * v - 11485, 8669 - 45 * v - 22 * u, 113 * u - 14516}[channel];
      // At luma 100 and chroma 128 red's offset is 89 * 128 - 11485 = -93. In the first 40 columns
      // (6400 - 93 + 32) >> 6 gives 99, while in the last five 100 + (-93 >> 6) gives 98, as
      // nothing is added before the shift floors.
      if (x < 40) return toByte((64 * luma + offset + 32) >> 6);
      return toByte(channel == 1 ? luma - ((((23396 * v + 11272 * u) >> 9) - 8669) >> 6) : luma + (offset >> 6));
    }));
    expectRefusal(VTL_STATUS_UNSUPPORTED, split, {45, 7, kU8}, {45, 7, kNv21});
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, split, {44, 7, kU8}, frame);
  }
}

TEST(Convert, Refusals) {
  expectRefusal(VTL_STATUS_FAILURE, cvt, {0, 4, VTL_FORMAT_HSV}, {4, 4, kU8});
  expectRefusal(VTL_STATUS_FAILURE, cvt, {4, 4, kU8}, {4, 0, kU8});
  for (const auto convert :
       {vtl_ImageProc_cvtImageYuv420, vtl_ImageProc_cvtImageYvu420, vtl_ImageProc_cvtImageRgb888}) {
    expectRefusal(VTL_STATUS_UNSUPPORTED, with(convert), {4, 4, VTL_FORMAT_ABGR8888}, {4, 4, kNv12});
  }
}

// Only a copy may be in place. Any other pair reads rows that it may already have written, or pixels of another size.
TEST(Convert, ImagesOfTwoFormatsShareNoByte) {
  // A row of 40 four-byte samples fills the pitch of 160. The source starts at byte 640, which
  // leaves room for a destination two rows above it, and its first plane gets 48 pitches, enough
  // for 24 rows at the doubled pitch of the last case.
  constexpr int kSide = 40, kRows = 24, kPitch = 4 * kSide, kAt = 4 * kPitch;
  constexpr ptrdiff_t kChromaAt = kAt + 2 * kRows * kPitch, kAfter = kChromaAt + kRows * kPitch;
  constexpr Outcome kNo = Outcome::kRefused, kYes = Outcome::kAsApart;
  const auto split = [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    TestImage green(src->width, src->height, kU8), blue(green);
    return vtl_ImageProc_split2rgb888(on.proc, dst, &green, &blue, src);
  };
  const struct {
    const char* layout;
    Outcome outcome;
    Operation operation;
    vtl_ImageFormat to, from;
    ptrdiff_t dstAt;
    int32_t pitch = kPitch;
  } cases[] = {
      {"2 rows below the luma", kNo, cvt, kU8, kNv12, kAt + 2 * kPitch},
      {"over the chroma", kNo, cvt, kU8, kNv12, kChromaAt},
      {"2 rows below", kNo, cvt, kU16, kU8, kAt + 2 * kPitch},
      {"2 rows above", kNo, cvt, kU8, kU16, kAt - 2 * kPitch},
      {"in place", kNo, cvt, kF32, kI32, kAt},
      {"a sample to the right", kNo, cvt, kI32, kF32, kAt + 4},
      {"over the luma", kNo, cvt, kRgb, kNv12, kAt + kPitch},
      {"over the luma", kNo, with(vtl_ImageProc_cvtImageYvu420), kRgb, kNv21, kAt},
      {"over the pixels", kNo, with(vtl_ImageProc_cvtImageRgb888), kNv12, kRgb, kAt + kPitch / 2},
      {"red over the luma", kNo, split, kU8, kNv12, kAt + kPitch},
      {"after it", kYes, cvt, kU16, kU8, kAfter},
      {"after it", kYes, cvt, kRgb, kNv12, kAfter},
      {"on the odd rows", kYes, cvt, kU8, kU16, kAt + kPitch, 2 * kPitch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << formatInfo(c.to).name << " from " << formatInfo(c.from).name << ", "
                                    << c.layout);
    Sheet sheet(kAfter + kRows * 2 * kPitch);
    // In the last case both images step by 320 bytes, so the destination's rows fall into the gaps
    // between the source's rows.
    const int32_t srcPitch = c.pitch == kPitch ? kPitch : 2 * kPitch;
    const vtl_Image src = sheet.image(kSide, kRows, c.from, {kAt, kChromaAt}, {srcPitch, srcPitch});
    // The destination's second plane goes to kAfter, beyond the source, so an NV12 target overlaps
    // with its luma alone.
    const vtl_Image dst = sheet.image(kSide, kRows, c.to, {c.dstAt, kAfter}, {c.pitch, c.pitch});
    expectOnSheet(c.outcome, c.operation, sheet, dst, src);
  }
}

}  // namespace
}  // namespace vtl::test
