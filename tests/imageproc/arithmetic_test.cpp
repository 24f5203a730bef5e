/*
 * Checks the two-source pixel operations against small lambdas that compute one value at a time.
 * `withSecond` turns a function with two sources into an operation with one by making the second
 * itself, so the shared helpers can run it, and the tests rebuild that same second image to work
 * out what to expect. `colorDifference` is the reference for the absolute difference of YUV
 * frames, which mixes luma and chroma. The last tests lay the destination over the second source
 * and pass second sources that are too small.
 */
#include "vantil/imageproc/arithmetic.h"

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

using Function = decltype(&vtl_ImageProc_add);

/// The second source is `sampleImage(format, 2)`, whatever the format of the first.
Operation withSecond(Function function) {
  return [function](const Runtime& on, vtl_Image* dst, const vtl_Image* a) {
    // The sample has `kHeight` rows, so a source of another height is paired with itself instead.
    if (a->height != kHeight) return function(on.proc, dst, a, a);
    const TestImage b(sampleImage(a->format, 2), 7);
    return function(on.proc, dst, a, &b);
  };
}

// Drops the second source, so that an operation with one source fits the same table.
vtl_Status absOfFirst(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image*) {
  return vtl_ImageProc_abs(self, dst, a);
}

int colorDifference(const TestImage& a, const TestImage& b, int x, int y) {
  // The last column of an odd width repeats the one before it, luma included: at width 5, column 4
  // uses column 3 and the chroma at bytes 2 and 3. At width 1 there is no column before, so it
  // uses its own.
  if (x > 0 && x == a.width - 1 && x % 2 == 0) --x;
  const auto chroma = [&](int byte) { return a.at((x & ~1) + byte, y / 2, 1) - b.at((x & ~1) + byte, y / 2, 1); };
  // U is the first byte of a pair in NV12 and the second in NV21, so the comparisons serve as byte
  // offsets of 0 or 1.
  const int luma = a.at(x, y) - b.at(x, y), u = chroma(a.format == kNv21), v = chroma(a.format == kNv12);
  // The factors are scaled by 2^15, and 16384 adds a half for rounding: a V difference of 10 gives
  // (459410 + 16384) >> 15 = 14.
  const auto distance = [&](int offset) { return std::abs(luma + ((offset + 16384) >> 15)); };
  return std::min(255, std::max({distance(45941 * v), distance(-11272 * u - 23396 * v), distance(58065 * u)}));
}

struct Case {
  Function function;
  Pairs pairs;
  // Works on values widened to 64 bits, so that the result is exact until `wrapTo` cuts it to the
  // destination. `from` serves the operations whose limits depend on the source format.
  int64_t (*onIntegers)(int64_t a, int64_t b, vtl_ImageFormat from);
  float (*onFloats)(float a, float b);
};

Pairs usualAnd(Pairs more) {
  // The destination format comes first in a pair.
  more.insert({{kU8, kU8}, {kI32, kU8}, {kI32, kI32}, {kF32, kF32}});
  return more;
}

TEST(Arithmetic, EveryOperationAndPair) {
  // The lambdas settle the edge cases. Subtraction stops at 0 unless the source is `kI32`.
  // Products of `kU16` stop at 65535, while those of `kU8` wrap in a `kU8` destination: 20 * 20 =
  // 400 becomes 144. An integer divided by 0 is 0. `abssub` wraps the difference to 32 bits before
  // it takes the absolute value. Float `max` and `min` give b when either value is NaN.
  const Case cases[] = {
      {absOfFirst,
       {{kU8, kI32}, {kI32, kU8}, {kI32, kI32}, {kF32, kF32}},
       [](auto a, auto, auto) { return std::abs(a); },
       [](float a, float) { return std::abs(a); }},
      {vtl_ImageProc_add, usualAnd({{kU8, kNv12}, {kU8, kNv21}, {kNv12, kNv12}, {kNv21, kNv21}}),
       [](auto a, auto b, auto) { return a + b; }, [](float a, float b) { return a + b; }},
      {vtl_ImageProc_sub, usualAnd({{kU8, kNv12}, {kU8, kNv21}, {kNv12, kNv12}, {kNv21, kNv21}, {kU16, kU16}}),
       [](auto a, auto b, auto from) { return from == kI32 || a > b ? a - b : 0; },
       [](float a, float b) { return a - b; }},
      {vtl_ImageProc_abssub, usualAnd({{kU8, kNv12}, {kU8, kNv21}, {kNv12, kNv12}, {kNv21, kNv21}, {kU16, kU16}}),
       [](auto a, auto b, auto) { return std::abs(int64_t{static_cast<int32_t>(a - b)}); },
       [](float a, float b) { return std::abs(a - b); }},
      {vtl_ImageProc_mul, usualAnd({{kU16, kU16}}),
       [](auto a, auto b, auto from) { return from == kU16 && a * b > 65535 ? 65535 : a * b; },
       [](float a, float b) { return a * b; }},
      {vtl_ImageProc_div,
       {{kI32, kI32}, {kF32, kF32}},
       [](auto a, auto b, auto) { return b ? a / b : 0; },
       [](float a, float b) { return a / b; }},
      {vtl_ImageProc_max, usualAnd({}), [](auto a, auto b, auto) { return std::max(a, b); },
       [](float a, float b) { return a >= b ? a : b; }},
      {vtl_ImageProc_min, usualAnd({{kU16, kU16}}), [](auto a, auto b, auto) { return std::min(a, b); },
       [](float a, float b) { return a <= b ? a : b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    forEachPair(c.pairs, withSecond(c.function), [&](vtl_ImageFormat to, vtl_ImageFormat from) {
      // `b` repeats the image that `withSecond` makes, so the two have to be changed together.
      const TestImage a = sampleImage(from), b = sampleImage(from, 2);
      const TestImage dst = runEveryWay(withSecond(c.function), {kWidth, kHeight, to}, a, inPlaceIfScalar(to, from));
      EXPECT_TRUE(hasValues(dst, [&](int x, int y) -> double {
        if (to == kF32) return c.onFloats(a.at<float>(x, y), b.at<float>(x, y));
        // A `kU8` result from a YUV frame is the color difference, not that of the luma alone.
        if (c.function == vtl_ImageProc_abssub && to == kU8 && from != kU8) return colorDifference(a, b, x, y);
        const auto at = [&](const TestImage& image) { return static_cast<int64_t>(valueAt(image, x, y)); };
        return wrapTo(to, c.onIntegers(at(a), at(b), from));
      }));
    });
  }
}

TEST(Arithmetic, MultiplyAccumulateRoundsOnce) {
  forEachPair({{kF32, kF32}}, withSecond(vtl_ImageProc_mla), [](auto, auto) {
    const TestImage sum = randomImage(kWidth, kHeight, kF32, 0, 3), a = sampleImage(kF32), b = sampleImage(kF32, 2);
    // `sum` is the destination's starting content, read before it is overwritten. `std::fma`
    // rounds once, so a product rounded before the addition could miss by the last bit.
    EXPECT_TRUE(
        hasValues(runEveryWay(withSecond(vtl_ImageProc_mla), sum, a, InPlace::kNo, ReadsDestination::kYes),
                  [&](int x, int y) { return std::fma(a.at<float>(x, y), b.at<float>(x, y), sum.at<float>(x, y)); }));
  });
}

TEST(Arithmetic, ASingleColumnHasItsOwnColorDifference) {
  vtl_ImageProc proc = {};
  // Nine rows leave the last chroma row to a single luma row.
  const TestImage a = randomImage(1, 9, kNv21), b = randomImage(1, 9, kNv21, 2, 2);
  TestImage dst(1, 9, kU8);
  ASSERT_OK(vtl_ImageProc_abssub(&proc, &dst, &a, &b));
  EXPECT_TRUE(matches(dst, [&](int x, int y) { return colorDifference(a, b, x, y); }));
}

TEST(Arithmetic, TheDestinationMeetsTheSecondSourceOnlyInPlace) {
  const std::pair<Function, vtl_ImageFormat> cases[] = {
      {vtl_ImageProc_add, kU8}, {vtl_ImageProc_sub, kF32}, {vtl_ImageProc_mla, kF32}, {vtl_ImageProc_min, kU16}};
  for (const auto& [function, format] : cases) {
    SCOPED_TRACE(formatInfo(format).name);
    const TestImage a = sampleImage(format);
    // Here the first source is fixed and the one passed in goes second, the reverse of the outer
    // `withSecond`.
    const auto withSecond = [&, run = function](const Runtime& on, vtl_Image* dst, const vtl_Image* b) {
      return run(on.proc, dst, &a, b);
    };
    const int pitch = kWidth * layoutOf(format).planes[0].bytesPerSample;
    Sheet sheet((kHeight + 2) * pitch);
    const vtl_Image b = sheet.image(kWidth, kHeight, format, {0}, {pitch});
    // Two rows down, the first row written is row 2 of `b`, which has yet to be read. Exactly in
    // place, as in the next call, the result has to be the same as with separate memory.
    expectOnSheet(Outcome::kRefused, withSecond, sheet, sheet.image(kWidth, kHeight, format, {2 * pitch}, {pitch}), b);
    expectOnSheet(Outcome::kAsApart, withSecond, sheet, b, b);
  }
  // The colour difference reads each chroma row for two rows, so no destination may lie on it.
  const TestImage a = randomImage(kWidth, kHeight, kNv12);
  Sheet sheet(2 * kHeight * kWidth);
  const vtl_Image b = sheet.image(kWidth, kHeight, kNv12, {0, kHeight * kWidth}, {kWidth, kWidth});
  // The destination matches the chroma plane in address, pitch and number of rows, a fit that the
  // plain operations above accept for their second source.
  expectOnSheet(
      Outcome::kRefused,
      [&](const Runtime& on, vtl_Image* dst, const vtl_Image* second) {
        return vtl_ImageProc_abssub(on.proc, dst, &a, second);
      },
      sheet, sheet.image(kWidth, kHeight / 2, kU8, {kHeight * kWidth}, {kWidth}), b);
}

TEST(Arithmetic, ASecondSourceWithTooFewBytesIsRefused) {
  vtl_ImageProc proc = {};
  TestImage words(4, 4, kI32), frame(4, 4, kNv12), bytes(4, 4, kU8);
  // The first source's format sets what the second has to hold. Four `kI32` take 16 bytes a row
  // where `bytes` has 4, and `kNv12` needs a chroma plane, which `bytes` lacks.
  EXPECT_EQ(vtl_ImageProc_add(&proc, &words, &words, &bytes), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageProc_abssub(&proc, &bytes, &frame, &bytes), VTL_STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace vtl::test
