#include "vantil/engine/ops/difference.h"

#include "support/naive_arithmetic.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

using Weights = std::array<uint32_t, 3>;

Operation differenceFrom(const TestImage& b, Weights weights) {
  return [=](const Runtime& on, vtl_Image* map, const vtl_Image* a) {
    return vtl_ImageStab4ImageFunc_diff(on.pool, map, a, &b, weights.data());
  };
}

int64_t expectedDifference(const TestImage& a, const TestImage& b, Weights w, int x, int y) {
  x = std::min(x, (a.width & ~1) - 1);
  const auto chroma = [&](int byte) { return a.at((x & ~1) + byte, y / 2, 1) - b.at((x & ~1) + byte, y / 2, 1); };
  const auto size = [&](int term) -> int64_t { return std::abs(a.at(x, y) - b.at(x, y) + term); };
  if (a.format == VTL_FORMAT_YUV420_SEMIPLANAR) {
    const int u = chroma(0), v = chroma(1);
    return std::max({size(round15(45941 * v)), size(round15(-23396 * v - 11272 * u)), size(round15(58065 * u))}) *
               900 >>
           10;
  }
  const int v = chroma(0), u = chroma(1);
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
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(frame, {}), TestImage(1, 4, VTL_FORMAT_UINT8), frame);
  // Both frames are read at the map's size.
  const TestImage narrow(6, 4, frame.format), low(8, 2, frame.format);
  for (const TestImage* smaller : {&narrow, &low}) {
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(frame, {}), TestImage(8, 4, VTL_FORMAT_UINT8), *smaller);
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, differenceFrom(*smaller, {}), TestImage(8, 4, VTL_FORMAT_UINT8), frame);
  }
}

}  // namespace
}  // namespace vtl::test
