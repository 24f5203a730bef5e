/*
 * Checks vtl_ImageStab4ImageFunc_diff, which writes a map of how far two frames differ, against a
 * plain reference worked out pixel by pixel. `differenceFrom` binds the second frame and the
 * weights, so the shared harness only has to supply the runtime, the map and the first frame.
 * `expectedDifference` recomputes one pixel for either chroma order. The remaining tests cover
 * saturation at large weights, refused formats and sizes, and maps that share memory with a frame.
 */
#include "vantil/engine/ops/difference.h"

#include "support/naive_arithmetic.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

using Weights = std::array<uint32_t, 3>;

// The capture is by value because `weights` ends with this call while the returned operation still
// reads it; `&b` is then the address of the captured copy.
Operation differenceFrom(const TestImage& b, Weights weights) {
  return [=](const Runtime& on, vtl_Image* map, const vtl_Image* a) {
    return vtl_ImageStab4ImageFunc_diff(on.pool, map, a, &b, weights.data());
  };
}

int64_t expectedDifference(const TestImage& a, const TestImage& b, Weights w, int x, int y) {
  // An odd last column has no chroma pair of its own and repeats the column before it: at width
  // 37, column 36 is computed as column 35, luma included.
  x = std::min(x, (a.width & ~1) - 1);
  // Chroma bytes are interleaved in pairs at half height, so pixel (35, 5) reads bytes 34 and 35
  // of row 2.
  const auto chroma = [&](int byte) { return a.at((x & ~1) + byte, y / 2, 1) - b.at((x & ~1) + byte, y / 2, 1); };
  const auto size = [&](int term) -> int64_t { return std::abs(a.at(x, y) - b.at(x, y) + term); };
  // This order ignores the weights. The largest of the three sizes is scaled by 900 / 1024, so 255
  // gives 224.
  if (a.format == VTL_FORMAT_YUV420_SEMIPLANAR) {
    const int u = chroma(0), v = chroma(1);
    return std::max({size(round15(45941 * v)), size(round15(-23396 * v - 11272 * u)), size(round15(58065 * u))}) *
               900 >>
           10;
  }
  const int v = chroma(0), u = chroma(1);
  // A weight of 8192 stands for one here. `w[0]` scales red alone, then `w[1]` scales the larger
  // of red and green: with weights {200000, 150, 0} a red size of 10 becomes 244, then 4. Green
  // rounds its two products separately, while the other order rounds their sum, so sharing one
  // expression could shift a result by one.
  const int64_t red = w[0] * size(round15(45940 * v)) >> 13, green = size(round15(-23396 * v) + round15(-11272 * u));
  return std::max(std::max(red, green) * w[1] >> 13, w[2] * size(round15(58064 * u)) >> 13);
}

TEST(EngineDifference, EachChromaOrderHasItsFormula) {
  const std::pair<vtl_ImageFormat, Weights> cases[] = {{VTL_FORMAT_YUV420_SEMIPLANAR, {}},
                                                       {VTL_FORMAT_YVU420_SEMIPLANAR, {4095, 32767, 4095}},
                                                       {VTL_FORMAT_YVU420_SEMIPLANAR, {65535, 700, 2000}},
                                                       {VTL_FORMAT_YVU420_SEMIPLANAR, {200000, 150, 0}}};
  for (const auto& test : cases) {
    for (const auto& [width, height] : {std::pair{70, 24}, {37, 7}, {2, 1}}) {
      const TestImage a = randomImage(width, height, test.first), b = randomImage(width, height, test.first, 2, 2);
      const TestImage map = runEveryWay(differenceFrom(b, test.second), TestImage(width, height, VTL_FORMAT_UINT8), a);
      EXPECT_TRUE(
          matches(map, [&](int x, int y) { return saturate<uint8_t>(expectedDifference(a, b, test.second, x, y)); }));
    }
  }
}

// Gaps of 255 in luma and chroma give a red size of about 612 but a green one of only about 15,
// and the zero weight removes blue, so red must saturate the map by itself. 65535 and 65536
// straddle the 16-bit limit; with UINT32_MAX the products outgrow 32 bits and must not wrap.
TEST(EngineDifference, OppositeColoursSaturateTheMapAtAnyWeight) {
  const auto filledWith = [](int byte) {
    const auto value = [=](int, int) { return byte; };
    return TestImage(38, 2, VTL_FORMAT_YVU420_SEMIPLANAR).generate(value).generate(value, 1);
  };
  for (const uint32_t weight : {8192u, 65535u, 65536u, UINT32_MAX}) {
    const TestImage map = runEveryWay(differenceFrom(filledWith(0), {weight, weight, 0}),
                                      TestImage(38, 2, VTL_FORMAT_UINT8), filledWith(255));
    EXPECT_TRUE(matches(map, [](int, int) { return 255; })) << "weight " << weight;
  }
}

TEST(EngineDifference, Refusals) {
  const TestImage frame(8, 4, VTL_FORMAT_YUV420_SEMIPLANAR), grey(8, 4, VTL_FORMAT_UINT8);
  expectRefusal(VTL_STATUS_UNSUPPORTED, differenceFrom(grey, {}), grey, grey);
  expectRefusal(VTL_STATUS_UNSUPPORTED, differenceFrom(grey, {}), grey, frame);
  // A map one pixel wide holds no whole chroma pair; the column clamp in `expectedDifference`
  // would give -1 for it.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(frame, {}), TestImage(1, 4, VTL_FORMAT_UINT8), frame);
  // Both frames are read at the map's size.
  const TestImage narrow(6, 4, frame.format), low(8, 2, frame.format);
  // `narrow` lacks columns and `low` lacks rows; each stands in for frame a first, then for frame
  // b.
  for (const TestImage* smaller : {&narrow, &low}) {
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(frame, {}), TestImage(8, 4, VTL_FORMAT_UINT8), *smaller);
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(*smaller, {}), TestImage(8, 4, VTL_FORMAT_UINT8), frame);
  }
}

// Each frame, on one sheet with the map, in turn; the other has a buffer of its own.
TEST(EngineDifference, RefusesAMapThatSharesAByteWithAFrame) {
  // With kLuma = 960, the luma fills bytes 1920 to 2879 and the chroma 3840 to 4319. The accepted
  // maps start at 960, 2880 and 4320, so they touch a plane without sharing a byte with it.
  constexpr int kWidth = 40, kHeight = 24, kLuma = kWidth * kHeight, kLumaAt = 2 * kLuma, kChromaAt = 4 * kLuma;
  constexpr Weights kWeights = {9000, 8000, 7000};
  const struct {
    const char* layout;
    Outcome outcome;
    ptrdiff_t mapAt;
    int32_t mapPitch = kWidth;
    int32_t lumaPitch = kWidth;  // of the frame; upward rows start from the last
  } cases[] = {
      {"2 rows below", Outcome::kRefused, kLumaAt + 2 * kWidth},
      {"2 rows above", Outcome::kRefused, kLumaAt - 2 * kWidth},
      {"twice the pitch", Outcome::kRefused, kLumaAt, 2 * kWidth},
      {"a sample to the right", Outcome::kRefused, kLumaAt + 1},
      {"a sample to the left", Outcome::kRefused, kLumaAt - 1},
      {"over an upward luma", Outcome::kRefused, kLumaAt, kWidth, -kWidth},
      {"over the chroma", Outcome::kRefused, kChromaAt},
      {"over the chroma's last row", Outcome::kRefused, kChromaAt + kLuma / 2 - kWidth},
      {"right before the luma", Outcome::kAsApart, kLumaAt - kLuma},
      {"between luma and chroma", Outcome::kAsApart, kLumaAt + kLuma},
      {"right after the chroma", Outcome::kAsApart, kChromaAt + kLuma / 2},
  };
  for (const vtl_ImageFormat format : {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR}) {
    const TestImage other = randomImage(kWidth, kHeight, format, 0, 3);
    // The closures copy this descriptor, but its plane pointers still lead into `other`, which has
    // to outlive them.
    const vtl_Image otherFrame = other;
    const Operation asFirst = [=](const Runtime& on, vtl_Image* map, const vtl_Image* frame) {
      return vtl_ImageStab4ImageFunc_diff(on.pool, map, frame, &otherFrame, kWeights.data());
    };
    const Operation asSecond = [=](const Runtime& on, vtl_Image* map, const vtl_Image* frame) {
      return vtl_ImageStab4ImageFunc_diff(on.pool, map, &otherFrame, frame, kWeights.data());
    };
    for (const auto& c : cases) {
      for (const Operation* operation : {&asFirst, &asSecond}) {
        SCOPED_TRACE(testing::Message() << c.layout << (operation == &asFirst ? ", frame a" : ", frame b"));
        // A new sheet for each run keeps one operation's writes out of the next. Its 5760 bytes
        // also hold the last map, which ends at byte 5279.
        Sheet sheet(6 * kLuma);
        // With a negative pitch the first row is the highest in memory: it starts at 1920 + 23 *
        // 40 = 2840, and the rows cover the same bytes as the downward luma.
        const ptrdiff_t lumaAt = c.lumaPitch < 0 ? kLumaAt + (kHeight - 1) * kWidth : kLumaAt;
        const vtl_Image frame = sheet.image(kWidth, kHeight, format, {lumaAt, kChromaAt}, {c.lumaPitch, kWidth});
        const vtl_Image map = sheet.image(kWidth, kHeight, VTL_FORMAT_UINT8, {c.mapAt}, {c.mapPitch});
        expectOnSheet(c.outcome, *operation, sheet, map, frame);
      }
    }
  }
}

}  // namespace
}  // namespace vtl::test
