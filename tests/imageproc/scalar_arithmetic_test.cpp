/*
 * Checks arithmetic and shifts by one scalar against models that work in 64-bit integers, or in
 * floats for float images. Each set of pairs handed to forEachPair states both what is accepted
 * and, by omission, what must be refused. For an accepted pair, runEveryWay produces the
 * destination and hasValues compares it with the model, sample by sample and without tolerance.
 */
#include "vantil/imageproc/scalar_arithmetic.h"

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

// One operation with its model. `saturating` holds the pairs whose results are clamped to the
// range of the destination. Other integer pairs wrap, so a UINT16 add of 65535 and 2 gives 1.
struct Case {
  decltype(&vtl_ImageProc_n_add) function;
  int64_t (*onIntegers)(int64_t, int64_t);
  float (*onFloats)(float, float);
  Pairs saturating;
};

TEST(ScalarArithmetic, EveryOperationAndPair) {
  // A generic lambda without captures converts to both function pointer types, so one rule serves
  // as integer and as float model.
  const auto make = [](auto function, auto rule, Pairs saturating) { return Case{function, rule, rule, saturating}; };
  const Case cases[] = {
      make(vtl_ImageProc_n_sub, [](auto v, auto s) { return v - s; }, {{kU8, kU8}, {kU16, kU16}}),
      make(vtl_ImageProc_n_subr, [](auto v, auto s) { return s - v; }, {{kU8, kU8}}),
      make(vtl_ImageProc_n_add, [](auto v, auto s) { return v + s; }, {{kU8, kU8}}),
      make(vtl_ImageProc_n_mul, [](auto v, auto s) { return v * s; }, {{kU8, kU8}, {kU16, kU16}}),
      make(vtl_ImageProc_n_max, [](auto v, auto s) { return v >= s ? v : s; }, {}),
      make(vtl_ImageProc_n_min, [](auto v, auto s) { return v <= s ? v : s; }, {}),
  };
  // Each float scalar with the integer that integer samples must see: truncated toward zero and
  // clamped to the range of int32_t.
  constexpr std::pair<float, int32_t> kScalars[] = {{2.9f, 2},      {-1, -1},          {-10, -10},        {300, 300},
                                                    {70000, 70000}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}};

  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Pairs pairs = {{kU8, kU8}, {kI32, kU8}, {kI32, kI32}, {kF32, kF32}};
    if (c.function != vtl_ImageProc_n_subr) pairs.insert({kU16, kU16});
    forEachPair(pairs, with(c.function, 1.f), [&](vtl_ImageFormat to, vtl_ImageFormat from) {
      const TestImage src = sampleImage(from);
      for (const auto& scalar : kScalars) {
        const TestImage dst =
            runEveryWay(with(c.function, scalar.first), {kWidth, kHeight, to}, src, inPlaceIfScalar(to, from));
        EXPECT_TRUE(hasValues(dst, [&](int x, int y) -> double {
          if (to == kF32) return c.onFloats(src.at<float>(x, y), scalar.first);
          const int64_t exact = c.onIntegers(static_cast<int64_t>(valueAt(src, x, y)), scalar.second);
          // wrapTo(to, -1) is the largest sample, 255 or 65535. In UINT8, 5 - 300 saturates to 0,
          // while the maximum of 5 and 300 wraps to 44.
          return c.saturating.contains({to, from}) ? std::clamp<double>(exact, 0, wrapTo(to, -1)) : wrapTo(to, exact);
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
    // The scalar is about 2.9999998, which plain truncation would turn into 2.
    ASSERT_OK(vtl_ImageProc_n_add(&proc, &image, &image, std::nextafter(static_cast<float>(whole), 0.f)));
    EXPECT_EQ(image.at<int32_t>(0, 0), whole);
  }
}

TEST(ScalarArithmetic, Shifts) {
  const Pairs pairs = {{kI32, kU8}, {kI32, kNv12}, {kI32, kNv21}, {kI32, kI32},  {kU8, kU8},   {kU8, kI32},
                       {kU8, kU16}, {kU16, kU8},   {kU16, kNv12}, {kU16, kNv21}, {kU16, kU16}, {kU16, kI32}};
  forEachPair(pairs, with(vtl_ImageProc_n_shift, 1), [&](vtl_ImageFormat to, vtl_ImageFormat from) {
    const TestImage src = sampleImage(from);
    for (const int count : {0, 4, -4, 17, -17, 33, -33, INT32_MIN}) {
      const TestImage dst =
          runEveryWay(with(vtl_ImageProc_n_shift, count), {kWidth, kHeight, to}, src, inPlaceIfScalar(to, from));
      EXPECT_TRUE(hasValues(dst, [&](int x, int y) {
        const auto v = static_cast<int64_t>(valueAt(src, x, y));
        // Counts work modulo 32: 33 shifts right by 1, -33 left by 1 and INT32_MIN by 0. The
        // remainder comes before the negation, which would overflow for INT32_MIN.
        return wrapTo(to, count < 0 ? v << -(count % 32) : v >> count % 32);
      })) << count;
    }
  });
}

}  // namespace
}  // namespace vtl::test
