// The engine's blurs, its sharpness score and its sharpening.
#include <cmath>
#include <vector>

#include "support/log_capture.h"
#include "support/naive_arithmetic.h"
#include "support/naive_windows.h"
#include "support/operation_harness.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/small_filters.h"

namespace vtl::test {
namespace {

constexpr vtl_ImageFormat kGrey = VTL_FORMAT_UINT8;

/// A Gaussian of plane 0 in 1/32 levels, with each way of rounding the vertical pass. Taps are signed, so the kernel
/// that blurs nothing negates twice.
class Gaussian {
 public:
  Gaussian(const TestImage& image, int radius, double sigma) : image_(image), radius_(radius) {
    vtl_ImageProc_makeGaussKernel(reinterpret_cast<uint16_t*>(taps_), 2 * radius + 1, sigma);
  }

  const int16_t* centre() const { return taps_ + radius_; }

  int along(int x, int y) const {
    return (sum(-radius_, [&](int k) { return centre()[k] * image_.clampedAt(x + k, y); }) + 512) >> 10;
  }
  int byPairs(int x, int y) const { return round15(term(x, y, 0)) + pairTerms(x, y); }
  int centreFloored(int x, int y) const { return (term(x, y, 0) >> 15) + pairTerms(x, y); }
  int byTaps(int x, int y) const {
    return sum(-radius_, [&](int k) { return round15(term(x, y, k)); });
  }
  int whole(int x, int y) const {
    return round15(sum(-radius_, [&](int k) { return term(x, y, k); }));
  }

 private:
  template <class Term>
  int sum(int first, Term termAt) const {
    int total = 0;
    for (int k = first; k <= radius_; ++k) total += termAt(k);
    return total;
  }
  int term(int x, int y, int k) const { return centre()[k] * along(x, y + k); }
  int pairTerms(int x, int y) const {
    return sum(1, [&](int k) { return round15(term(x, y, k) + term(x, y, -k)); });
  }

  const TestImage& image_;
  int radius_;
  int16_t taps_[7];
};

Operation blur(double sigma) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    const auto function =
        src->format == kGrey ? vtl_ImageStab4ImageFunc_blur_uint8 : vtl_ImageStab4ImageFunc_blur_uint88;
    return function(on.pool, on.env, dst, src, sigma);
  };
}

TEST(EngineBlur, RowFiltersReadSignedTaps) {
  const TestImage row = randomImage(45, 1, kGrey);
  for (const int radius : {2, 3}) {
    const auto filter = radius == 2 ? vtl_ImageStab4ImageFunc_filterRow5 : vtl_ImageStab4ImageFunc_filterRow7;
    for (const double sigma : {0.1, 1.3}) {
      const Gaussian gaussian(row, radius, sigma);
      const TestImage out(45, 1, VTL_FORMAT_INT16);
      EXPECT_OK(filter(&out.at<int16_t>(0, 0), row.plane0, 45, gaussian.centre()));
      EXPECT_TRUE(matches<int16_t>(out, [&](int x, int y) { return gaussian.along(x, y); }));
      EXPECT_EQ(filter(nullptr, row.plane0, 6, gaussian.centre()), VTL_STATUS_BAD_ARGUMENT);
    }
  }
}

TEST(EngineBlur, RoundsGroupsByPairsAndTheTailByTaps) {
  for (const auto& [width, height] : {std::pair{45, 34}, {7, 1}}) {
    const TestImage src = randomImage(width, height, kGrey);
    const Gaussian gaussian(src, 3, 2);
    EXPECT_TRUE(matches(runEveryWay(blur(2), src, InPlace::kYes), [&](int x, int y) {
      return ((x < (src.width & ~7) ? gaussian.byPairs(x, y) : gaussian.byTaps(x, y)) + 16) >> 5;
    }));
  }
}

TEST(EngineBlur, IsAGaussianOfEachChannel) {
  for (const int channels : {1, 2}) {
    const vtl_ImageFormat format = channels == 1 ? kGrey : vtl_ImageFormat{VTL_FORMAT_UINT88};
    const TestImage src = randomImage(37, 18, format), narrow(6, 4, format);
    EXPECT_TRUE(matches(
        runEveryWay(blur(4), src, InPlace::kYes), [&](int x, int y) { return gaussAt(src, x, y, 4, 3, channels); },
        0.7));
    EXPECT_TRUE(samePixels(runEveryWay(blur(0), src), src));
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, blur(1), narrow, narrow);
  }
}

TEST(EngineBlur, TheScoreSumsTheDifferenceOfTwoGaussians) {
  uint32_t score = 1;
  const auto evaluate = [&](const Runtime& on, vtl_Image*, const vtl_Image* image) {
    return vtl_ImageStab4ImageFunc_evalBlur(on.pool, on.env, &score, image, 0.99, 0.7);
  };
  const TestImage frame = randomImage(42, 34, VTL_FORMAT_YVU420_SEMIPLANAR), narrow(6, 4, kGrey);
  const Gaussian a(frame, 3, 0.99), b(frame, 3, 0.7);
  uint32_t expected = 0;
  for (int i = 0; i < 42 * 34; ++i) expected += std::abs(a.byPairs(i % 42, i / 42) - b.byPairs(i % 42, i / 42));
  runEveryWay(evaluate, frame);
  EXPECT_EQ(score, expected);

  expectRefusal(VTL_STATUS_BAD_ARGUMENT, evaluate, narrow, narrow);
  EXPECT_EQ(score, 0u);
}

TEST(EngineBlur, AScoreDoesNotDependOnThePoolsCapacity) {
  TestHeap heap;
  const TestImage image = randomImage(40, 700, kGrey);
  const auto scoreOn = [&](vtl_ParallelExecutor* pool) {
    uint32_t score = 0;
    EXPECT_OK(vtl_ImageStab4ImageFunc_evalBlur(pool, heap.env(), &score, &image, 1.2, 0.6));
    return score;
  };
  const uint32_t alone = scoreOn(nullptr);
  for (const int capacity : {1, 64, 65, 300}) {
    TestPool pool(heap.env(), 3, capacity);
    EXPECT_EQ(scoreOn(pool.get()), alone) << capacity << " tasks";
  }
}

enum class Form { k5WithMap, k5, k7WithMap, k7, kStripes };

struct Sharpening {
  Form form;
  double sigmaA, sigmaB, amount, coring;

  Operation with(const TestImage& map) const {
    return [*this, map](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
      const auto run = [&](auto function, auto workers, auto... maps) {
        return function(workers, on.env, dst, src, maps..., sigmaA, sigmaB, amount, coring);
      };
      switch (form) {
        case Form::k5WithMap: return run(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap, on.pool, &map);
        case Form::k5: return run(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8, on.pool);
        case Form::k7WithMap: return run(vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap, on.pool, &map);
        case Form::kStripes: return run(vtl_ImageStab4ImageFunc_deconv_withmap, on.queue, &map);
        default: return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(on.pool, on.env, dst, src, sigmaA, sigmaB, amount);
      }
    };
  }

  TestImage expected(const TestImage& src, const TestImage& map) const {
    const int radius = form == Form::k5WithMap || form == Form::k5 ? 2 : 3;
    const Gaussian blurA(src, radius, sigmaA), blurB(src, radius, sigmaB);
    const auto a = static_cast<int64_t>(amount), limit = static_cast<int64_t>(form == Form::k7 ? 0 : coring * 32);
    const auto cored = [&](int64_t value) { return value - std::clamp(value, -limit, limit); };
    return TestImage(src).generate([&](int x, int y) {
      const int m = form == Form::k5 || form == Form::k7 ? 128 : map.at(x, y);
      const bool inGroup = x < (src.width & ~7);
      const int b = inGroup ? blurB.centreFloored(x, y) : blurB.whole(x, y);
      const int d = b - (inGroup ? blurA.centreFloored(x, y) : blurA.whole(x, y));
      const int64_t added = !inGroup           ? cored((d * (a * m >> 7) + 128) >> 8)
                            : form == Form::k7 ? round15(saturate<int16_t>(16 * d) * 8 * a)
                                               : round15(saturate<int16_t>(32 * cored(d)) * round15(256 * m * 4 * a));
      return saturate<uint8_t>((added + (form == Form::k7 ? b : 32 * src.at(x, y)) + 16) >> 5);
    });
  }
};

TEST(EngineSharpen, EveryFormRoundsGroupsAndTailItsOwnWay) {
  // The contrast grows downward, so that the top rows stay clear of saturation at any amount.
  TestImage src = randomImage(45, 17, kGrey);
  src.generate([&](int x, int y) { return 128 + (src.at(x, y) - 128) * y * y / 256; });
  const TestImage map = randomImage(45, 17, kGrey, 1, 2), narrow(6, 4, kGrey);
  for (const Form form : {Form::k5WithMap, Form::k5, Form::k7WithMap, Form::k7, Form::kStripes}) {
    for (const Sharpening& test : {Sharpening{form, 0.6, 0.2, 900.7, 0},
                                   {form, 1.5, 0.7, 130, 1.3},
                                   {form, 0.9, 0, 4095, 0.2},
                                   {form, 0.6, 0.2, 10000, 0}}) {
      EXPECT_TRUE(samePixels(runEveryWay(test.with(map), src, InPlace::kYes), test.expected(src, map)))
          << "form " << static_cast<int>(form) << ", amount " << test.amount;
    }
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, Sharpening{form, 1, 0, 256, 0}.with(map), narrow, narrow);
  }
}

TEST(EngineSharpen, AddsTheScaledDifferenceOfGaussians) {
  TestImage src = randomImage(43, 12, kGrey);
  src.generate([&](int x, int y) { return 110 + src.at(x, y) / 8; });
  const TestImage map = randomImage(43, 12, kGrey, 0, 2);
  const auto expected = [&](int x, int y) {
    return src.at(x, y) + (src.at(x, y) - gaussAt(src, x, y, 0.6, 2)) * 900 / 256 * map.at(x, y) / 128;
  };
  EXPECT_TRUE(matches(runEveryWay(Sharpening{Form::k5WithMap, 0.6, 0.2, 900, 0}.with(map), src), expected, 1));
}

TEST(EngineSharpen, TracesItsSteps) {
  TestHeap heap;
  TestPool pool(heap.env(), 2);
  const auto traced = [&](vtl_ParallelExecutor* executor, int width, vtl_Status status) {
    TestImage image(width, 20, kGrey);
    const LogCapture log;
    const Operation sharpen = Sharpening{Form::k5WithMap, 0.6, 0.2, 900, 0}.with(image);
    EXPECT_EQ(sharpen({heap.env(), executor}, &image, &image), status);
    return log.lines("vantil_tervane_5");
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(traced(nullptr, 8, VTL_STATUS_OK), (Lines{"4468", "4470", "4472", "4479", "4542"}));
  EXPECT_EQ(traced(pool.get(), 8, VTL_STATUS_OK),
            (Lines{"4468", "4470", "4472", "4497", "4523", "4529", "4537", "4542"}));
  // Too narrow a row stops the first pass.
  EXPECT_EQ(traced(nullptr, 6, VTL_STATUS_BAD_ARGUMENT), (Lines{"4468", "4470", "4472", "4479", "4542"}));
  EXPECT_EQ(traced(pool.get(), 6, VTL_STATUS_BAD_ARGUMENT), (Lines{"4468", "4470", "4472", "4497", "4523", "4542"}));
}

// A queue whose waits time out after a millisecond must still have finished every stripe when the call returns.
TEST(EngineSharpen, StripesOutlastShortWaits) {
  TestHeap heap;
  TestQueue queue(heap.env(), {.workers = 3, .callerParticipates = 0, .waitMillis = 1});
  const TestImage src = randomImage(300, 700, kGrey), map = randomImage(300, 700, kGrey, 0, 2);
  const Operation stripes = Sharpening{Form::kStripes, 1.4, 0.6, 200, 1}.with(map);
  TestImage alone(src);
  const uint32_t used = heap.used();
  ASSERT_OK(stripes({heap.env()}, &alone, &src));
  for (int run = 0; run < 3; ++run) {
    TestImage queued(src);
    ASSERT_OK(stripes({heap.env(), nullptr, queue.get()}, &queued, &queued));
    EXPECT_TRUE(samePixels(queued, alone));
  }
  EXPECT_EQ(heap.used(), used);
}

TEST(EngineSharpen, StripesGoRoundTheirRing) {
  const TestImage src = randomImage(11, 450, kGrey), map = randomImage(11, 450, kGrey, 0, 2);
  EXPECT_TRUE(samePixels(runEveryWay(Sharpening{Form::kStripes, 1.4, 0.6, 200, 1}.with(map), src, InPlace::kYes),
                         runEveryWay(Sharpening{Form::k7WithMap, 1.4, 0.6, 200, 1}.with(map), src)));
}

// Each band streams through its rows, so a destination that meets the source anywhere but in place is refused.
TEST(EngineFilters, RefuseImagesThatShareBytesOtherwise) {
  const TestImage map = randomImage(40, 24, kGrey, 0, 2);
  for (const Form form : {Form::k5WithMap, Form::k5, Form::k7WithMap, Form::k7, Form::kStripes}) {
    expectOverlapsRefused(Sharpening{form, 1.4, 0.6, 200, 1}.with(map), 40, 24, kGrey);
  }
  expectOverlapsRefused(
      [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
        return vtl_ImageStab4ImageFunc_blur_uint8(on.pool, on.env, dst, src, 1.2);
      },
      40, 24, kGrey);
  expectOverlapsRefused(
      [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
        return vtl_ImageStab4ImageFunc_blur_uint88(on.pool, on.env, dst, src, 1.2);
      },
      20, 24, VTL_FORMAT_UINT88);
}

// The filters write a row of the destination for each row of the source, so a destination of any other size is
// refused before anything is written: in a buffer of its own, larger or smaller, and as the top left corner of the
// source itself.
TEST(EngineFilters, RefuseADestinationOfAnotherSize) {
  const auto blur = [](vtl_ImageFormat format) -> Operation {
    return [format](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
      return format == kGrey ? vtl_ImageStab4ImageFunc_blur_uint8(on.pool, on.env, dst, src, 1.2)
                             : vtl_ImageStab4ImageFunc_blur_uint88(on.pool, on.env, dst, src, 1.2);
    };
  };
  const TestImage map = randomImage(64, 40, kGrey, 0, 2);
  std::vector<std::pair<Operation, vtl_ImageFormat>> filters = {{blur(kGrey), kGrey},
                                                                {blur(VTL_FORMAT_UINT88), VTL_FORMAT_UINT88}};
  for (const Form form : {Form::k5WithMap, Form::k5, Form::k7WithMap, Form::k7, Form::kStripes}) {
    filters.emplace_back(Sharpening{form, 1.4, 0.6, 200, 1}.with(map), kGrey);
  }
  TestHeap heap;
  const Runtime alone = {heap.env(), nullptr, nullptr, nullptr};
  for (const auto& [filter, format] : filters) {
    const TestImage src = randomImage(64, 40, format, 0, 3);
    for (const auto& [width, height] : {std::pair{56, 34}, {63, 40}, {64, 39}, {65, 40}, {64, 41}, {72, 46}}) {
      expectRefusal(VTL_STATUS_BAD_ARGUMENT, filter, TestImage(width, height, format), src);
    }
    TestImage buffer = src;
    vtl_Image corner = {};
    ASSERT_OK(vtl_Image_initSubImage(&corner, &buffer, 0, 0, 56, 34));
    EXPECT_EQ(filter(alone, &corner, &buffer), VTL_STATUS_BAD_ARGUMENT) << "the top left corner";
    EXPECT_TRUE(samePixels(buffer, src)) << "the top left corner";
  }
}

// The map is read for every pixel of the source, so one that lacks any is refused.
TEST(EngineSharpen, RefusesAMapWithoutAByteForEachPixel) {
  const TestImage src = randomImage(64, 40, kGrey, 0, 3), dst(64, 40, kGrey);
  const TestImage narrow = randomImage(63, 40, kGrey, 0, 2), low = randomImage(64, 39, kGrey, 0, 2);
  for (const Form form : {Form::k5WithMap, Form::k7WithMap, Form::kStripes}) {
    for (const TestImage* map : {&narrow, &low}) {
      expectRefusal(VTL_STATUS_BAD_ARGUMENT, Sharpening{form, 1.4, 0.6, 200, 1}.with(*map), dst, src);
    }
  }
}

// Rows are compared in bytes of 64 bits: a float row of 2^31 + 4 bytes still shares its bytes with one a float further
// on. Nothing is read.
TEST(EngineFilters, RowsOfMoreThan2GBStillShareTheirBytes) {
  static uint8_t anchor[8];
  const vtl_Image src = {(1 << 29) + 1, 1, VTL_FORMAT_FLOAT, 1, anchor, nullptr, nullptr, 0, 0, 0, nullptr};
  vtl_Image dst = src;
  dst.plane0 = anchor + 4;
  EXPECT_TRUE(writesOverItsSource(dst, src, VTL_FORMAT_FLOAT));
  EXPECT_TRUE(writesOverItsSource(src, dst, VTL_FORMAT_FLOAT));
  EXPECT_FALSE(writesOverItsSource(src, src, VTL_FORMAT_FLOAT)) << "in place";
  dst.plane0 = anchor;
  dst.width = 1 << 29;
  EXPECT_FALSE(writesOverItsSource(dst, src, VTL_FORMAT_FLOAT)) << "as the source's top left corner";
}

}  // namespace
}  // namespace vtl::test
