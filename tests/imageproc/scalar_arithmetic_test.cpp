#include "vantil/imageproc/scalar_arithmetic.h"

#include "samples.h"

namespace vtl::test {
namespace {

struct Case {
  decltype(&vtl_ImageProc_n_add) function;
  int64_t (*onIntegers)(int64_t, int64_t);
  float (*onFloats)(float, float);
  Pairs saturating;
};

TEST(ScalarArithmetic, EveryOperationAndPair) {
  const auto make = [](auto function, auto rule, Pairs saturating) { return Case{function, rule, rule, saturating}; };
  const Case cases[] = {
      make(vtl_ImageProc_n_sub, [](auto v, auto s) { return v - s; }, {0x3939, 0x3D3D}),
      make(vtl_ImageProc_n_subr, [](auto v, auto s) { return s - v; }, {0x3939}),
      make(vtl_ImageProc_n_add, [](auto v, auto s) { return v + s; }, {0x3939}),
      make(vtl_ImageProc_n_mul, [](auto v, auto s) { return v * s; }, {0x3939, 0x3D3D}),
      make(vtl_ImageProc_n_max, [](auto v, auto s) { return v >= s ? v : s; }, {}),
      make(vtl_ImageProc_n_min, [](auto v, auto s) { return v <= s ? v : s; }, {}),
  };
  constexpr std::pair<float, int32_t> kScalars[] = {{2.9f, 2},      {-1, -1},          {-10, -10},        {300, 300},
                                                    {70000, 70000}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}};

  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const auto with = [&](float s) {
      return [&c, s](const Runtime& on, auto dst, auto src) { return c.function(on.proc, dst, src, s); };
    };
    Pairs pairs = {0x3939, 0x3A39, 0x3A3A, 0x3F3F};
    if (c.function != vtl_ImageProc_n_subr) pairs.insert(0x3D3D);
    forEachPair(pairs, with(1), [&](vtl_ImageFormat to, vtl_ImageFormat from) {
      const TestImage src = sampleImage(from);
      for (const auto& scalar : kScalars) {
        const TestImage dst = runEveryWay(with(scalar.first), {kWidth, kHeight, to}, src, inPlaceIfScalar(to, from));
        EXPECT_TRUE(hasValues(dst, [&](int x, int y) -> double {
          if (to == kF32) return c.onFloats(src.at<float>(x, y), scalar.first);
          const int64_t exact = c.onIntegers(static_cast<int64_t>(valueAt(src, x, y)), scalar.second);
          return c.saturating.contains(to << 8 | from) ? std::clamp<double>(exact, 0, wrapTo(to, -1))
                                                       : wrapTo(to, exact);
        })) << scalar.first;
      }
    });
  }
}

TEST(ScalarArithmetic, AFloatJustShortOfAWholeNumberReachesIt) {
  vtl_ImageProc proc = {};
  for (const int whole : {3, -3}) {
    TestImage image(1, 1, kI32);
    image.at<int32_t>(0, 0) = 0;
    ASSERT_OK(vtl_ImageProc_n_add(&proc, &image, &image, std::nextafter(static_cast<float>(whole), 0.f)));
    EXPECT_EQ(image.at<int32_t>(0, 0), whole);
  }
}

TEST(ScalarArithmetic, Shifts) {
  const auto by = [](int count) {
    return [count](const Runtime& on, auto dst, auto src) { return vtl_ImageProc_n_shift(on.proc, dst, src, count); };
  };
  const Pairs pairs = {0x3A39, 0x3A1B, 0x3A1D, 0x3A3A, 0x3939, 0x393A, 0x393D, 0x3D39, 0x3D1B, 0x3D1D, 0x3D3D, 0x3D3A};
  forEachPair(pairs, by(1), [&](vtl_ImageFormat to, vtl_ImageFormat from) {
    const TestImage src = sampleImage(from);
    for (const int count : {0, 4, -4, 17, -17, 33, -33, INT32_MIN}) {
      const TestImage dst = runEveryWay(by(count), {kWidth, kHeight, to}, src, inPlaceIfScalar(to, from));
      EXPECT_TRUE(hasValues(dst, [&](int x, int y) {
        const auto v = static_cast<int64_t>(valueAt(src, x, y));
        return wrapTo(to, count < 0 ? v << -(count % 32) : v >> count % 32);
      })) << count;
    }
  });
}

}  // namespace
}  // namespace vtl::test
