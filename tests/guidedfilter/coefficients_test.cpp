#include "vantil/guidedfilter/coefficients.h"

#include <functional>
#include <vector>

#include "support/test_heap.h"
#include "support/test_image.h"

namespace vtl::test {
namespace {

class Coefficients : public HeapTest {
 protected:
  Coefficients() {
    EXPECT_OK(vtl_construct_GuidedFilterCoeff(&coeff, env));
    EXPECT_OK(vtl_GuidedFilterCoeff_init(&coeff, 40, 12));
    EXPECT_OK(vtl_GuidedFilterCoeff_setPel(&coeff, nullptr));
    EXPECT_OK(select({0, 0, 40, 12}));
  }
  ~Coefficients() override { EXPECT_OK(vtl_destruct_GuidedFilterCoeff(&coeff)); }

  vtl_Status select(vtl_Rect rect) { return vtl_GuidedFilterCoeff_setRect(&coeff, &rect); }

  /// With lines of five points.
  vtl_Status fit(float eps) {
    squares.generate<uint16_t>([&](int x, int y) { return guide.at(x, y) * guide.at(x, y); });
    return vtl_GuidedFilterCoeff_calcCoeff(&coeff, &a, &b, &guide, &squares, 11, eps);
  }

  vtl_GuidedFilterCoeff coeff;
  TestImage a{40, 12, VTL_FORMAT_UINT8, 1}, b{a, 2}, guide{a, 3}, squares{40, 12, VTL_FORMAT_UINT16};
};

TEST_F(Coefficients, AWindowOfKnownMeanAndVariance) {
  guide.generate([](int x, int) { return 60 + x % 5 * 10; });  // mean 80, variance 200
  ASSERT_OK(fit(100));
  for (int x = 2; x < 38; ++x) {
    EXPECT_EQ(plane<uint8_t>(coeff.aHori).at(x, 5), 85);
    EXPECT_EQ(plane<uint8_t>(coeff.bHori).at(x, 5), 27);
  }
}

TEST_F(Coefficients, LinesThatCrossAnEdgeDoNotCount) {
  guide.generate([](int x, int y) { return x + y < 24 ? 100 : 250; });
  ASSERT_OK(fit(1));
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(a.at(x, 6), 0);
    EXPECT_EQ(b.at(x, 6), guide.at(x, 6));
  }
}

TEST_F(Coefficients, StartsClearAndSizesItsImages) {
  for (const vtl_Image& image : {coeff.aHori, coeff.bVert, coeff.aDiag, coeff.bAnti}) {
    EXPECT_TRUE(matches(image, [](int, int) { return 0; }));
  }
  EXPECT_EQ(vtl_GuidedFilterCoeff_getBufferSize(160, 120, VTL_FORMAT_NONE, 0), 441'920u);
}

TEST_F(Coefficients, Refusals) {
  EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(&coeff, &a, &b, &guide, &squares, 3, 1, 1),
            VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff(&coeff, &a, &b, &guide, &guide, 3, 1), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff(&coeff, &a, nullptr, &guide, &squares, 3, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff_square(&coeff, &a, &b, &guide, &squares, -3, 1), VTL_STATUS_BAD_ARGUMENT);
  for (const vtl_Rect rect : {vtl_Rect{1, 0, 41, 12}, {0, 0, 39, 12}}) {
    ASSERT_OK(select(rect));
    EXPECT_EQ(fit(1), VTL_STATUS_BAD_ARGUMENT);
  }
  ASSERT_OK(vtl_GuidedFilterCoeff_setNumShrink(&coeff, 1));
  EXPECT_EQ(vtl_GuidedFilterCoeff_setNumShrink(&coeff, 3), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(coeff.numShrink, 1u);
}

TEST_F(Coefficients, EveryImageNeedsTheRectanglesSizeItsPlaneAndWholeSamplesOrNothingIsWritten) {
  using Images = std::array<vtl_Image*, 5>;  // a, b, the sums, the squares and the map
  struct Form {
    const char* name;
    bool ofBlocks;  // the block sums of a shrunk grid, UINT16 and INT32
    std::function<vtl_Status(const Images&)> run;
  };
  const Form forms[] = {
      {"calcCoeff", false,
       [&](const Images& i) { return vtl_GuidedFilterCoeff_calcCoeff(&coeff, i[0], i[1], i[2], i[3], 11, 100); }},
      {"with_epsilon_map", false,
       [&](const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(&coeff, i[0], i[1], i[2], i[3], i[4], 11, 100);
       }},
      {"square", false,
       [&](const Images& i) { return vtl_GuidedFilterCoeff_calcCoeff_square(&coeff, i[0], i[1], i[2], i[3], 5, 100); }},
      {"first_step", false,
       [&](const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, i[0], i[1], i[2], i[3], 11, 100);
       }},
      {"second_step", false,
       [&](const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_second_step(&coeff, i[0], i[1], i[2], i[3], 11, 100);
       }},
      {"two_step", false,
       [&](const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step(&coeff, i[0], i[1], i[2], i[3], 11, 100, 50);
       }},
      {"two_step_lite", true,
       [&](const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(&coeff, i[0], i[1], i[2], i[3], 11, 100, 50);
       }},
  };
  enum Flaw { kNoPlane, kNarrower, kOffItsSamples, kPitchOffItsSamples };
  for (const Form& form : forms) {
    ASSERT_OK(vtl_GuidedFilterCoeff_setNumShrink(&coeff, form.ofBlocks ? 1 : 0));
    TestImage sums = randomImage(40, 12, form.ofBlocks ? VTL_FORMAT_UINT16 : VTL_FORMAT_UINT8, 0, 2);
    TestImage squareSums = randomImage(40, 12, form.ofBlocks ? VTL_FORMAT_INT32 : VTL_FORMAT_UINT16, 0, 3);
    TestImage map = randomImage(40, 12, VTL_FORMAT_UINT8, 0, 4);
    std::array<TestImage*, 5> images = {&a, &b, &sums, &squareSums, &map};
    const auto all = [&](int flawed, vtl_Image* flawedImage) {
      Images each;
      for (int i = 0; i < 5; ++i) each[i] = i == flawed ? flawedImage : images[i];
      return each;
    };
    ASSERT_OK(form.run(all(-1, nullptr))) << form.name;
    for (int index = 0; index < (&form == &forms[1] ? 5 : 4); ++index) {
      for (const Flaw flaw : {kNoPlane, kNarrower, kOffItsSamples, kPitchOffItsSamples}) {
        const bool ofWords = sampleBytes(images[index]->format) > 1;
        if (!ofWords && flaw >= kOffItsSamples) continue;
        SCOPED_TRACE(testing::Message() << form.name << ", image " << index << ", flaw " << flaw);
        std::vector<uint8_t> storage;
        vtl_Image flawed = *images[index];
        if (flaw == kNoPlane) flawed.plane0 = nullptr;
        if (flaw == kNarrower) flawed.width -= 1;
        if (flaw >= kOffItsSamples) flawed = skewedCopy(*images[index], flaw == kOffItsSamples, 1, storage);
        const std::vector<uint8_t> flawedBytes = storage;
        std::vector<TestImage> before;
        for (const TestImage* image : images) before.emplace_back(*image);
        EXPECT_EQ(form.run(all(index, &flawed)), VTL_STATUS_BAD_ARGUMENT);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(samePixels(*images[i], before[i])) << "image " << i;
        EXPECT_EQ(storage, flawedBytes);
      }
    }
  }
}

// A grid lower than a line is refused by every form that fits lines, before the first of its stages writes. A grid
// that is as high as a line but narrower is filtered.
TEST_F(Coefficients, AGridLowerThanALineIsRefusedBeforeAnythingIsWritten) {
  using Images = std::array<vtl_Image*, 5>;  // a, b, the sums, the squares and the map
  using Form = vtl_Status (*)(vtl_GuidedFilterCoeff*, const Images&, float);
  const struct {
    const char* name;
    Form run;
  } forms[] = {
      {"calcCoeff", [](auto c, const Images& i,
                       float eps) { return vtl_GuidedFilterCoeff_calcCoeff(c, i[0], i[1], i[2], i[3], 9, eps); }},
      {"with_epsilon_map",
       [](auto c, const Images& i, float eps) {
         return vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(c, i[0], i[1], i[2], i[3], i[4], 9, eps);
       }},
      {"first_step",
       [](auto c, const Images& i, float eps) {
         return vtl_GuidedFilterCoeff_calcCoeff_first_step(c, i[0], i[1], i[2], i[3], 9, eps);
       }},
      {"two_step",
       [](auto c, const Images& i, float eps) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step(c, i[0], i[1], i[2], i[3], 9, eps, eps);
       }},
      {"two_step_lite",
       [](auto c, const Images& i, float eps) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(c, i[0], i[1], i[2], i[3], 9, eps, eps);
       }},
  };
  const struct {
    int width, height;
    vtl_Status status;
  } grids[] = {{11, 1, VTL_STATUS_BAD_ARGUMENT}, {12, 2, VTL_STATUS_BAD_ARGUMENT}, {12, 3, VTL_STATUS_BAD_ARGUMENT},
               {12, 4, VTL_STATUS_BAD_ARGUMENT}, {1, 12, VTL_STATUS_OK},           {12, 5, VTL_STATUS_OK}};
  for (const auto& grid : grids) {
    vtl_GuidedFilterCoeff small;
    ASSERT_OK(vtl_construct_GuidedFilterCoeff(&small, env));
    ASSERT_OK(vtl_GuidedFilterCoeff_init(&small, grid.width, grid.height));
    const vtl_Rect whole = {0, 0, grid.width, grid.height};
    ASSERT_OK(vtl_GuidedFilterCoeff_setRect(&small, &whole));
    ASSERT_OK(vtl_GuidedFilterCoeff_setNumShrink(&small, 1));
    for (const auto& form : forms) {
      for (const float eps : {50.0f, 100.0f}) {
        SCOPED_TRACE(testing::Message() << form.name << " at " << grid.width << "x" << grid.height << ", eps " << eps);
        TestImage outA = randomImage(grid.width, grid.height, VTL_FORMAT_UINT8, 0, 1),
                  outB = randomImage(grid.width, grid.height, VTL_FORMAT_UINT8, 0, 2);
        TestImage sums = randomImage(grid.width, grid.height, VTL_FORMAT_UINT16, 0, 3);
        TestImage squareSums = randomImage(grid.width, grid.height, VTL_FORMAT_INT32, 0, 4);
        TestImage map = randomImage(grid.width, grid.height, VTL_FORMAT_UINT8, 0, 5);
        const std::array<const TestImage, 4> before = {outA, outB, sums, squareSums};
        EXPECT_EQ(form.run(&small, {&outA, &outB, &sums, &squareSums, &map}, eps), grid.status);
        if (grid.status != VTL_STATUS_OK) {
          EXPECT_TRUE(samePixels(outA, before[0]));
          EXPECT_TRUE(samePixels(outB, before[1]));
          EXPECT_TRUE(samePixels(sums, before[2]));
          EXPECT_TRUE(samePixels(squareSums, before[3]));
        }
      }
    }
    EXPECT_OK(vtl_destruct_GuidedFilterCoeff(&small));
  }
}

// The first step writes the statistics of the filtered guide back in one of the two pairs, and a pair of the guide's
// sums and squares that is neither is refused before the coefficients are fitted.
TEST_F(Coefficients, AFirstStepRefusesAMixedPairBeforeAnythingIsWritten) {
  const vtl_ImageFormat pairs[][2] = {{VTL_FORMAT_UINT8, VTL_FORMAT_INT32}, {VTL_FORMAT_UINT16, VTL_FORMAT_UINT16}};
  for (const auto& [sumFormat, squareFormat] : pairs) {
    for (const bool bothSteps : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sums " << sumFormat << ", squares " << squareFormat << ", two steps "
                                      << bothSteps);
      TestImage outA = randomImage(40, 12, VTL_FORMAT_UINT8, 0, 1), outB = randomImage(40, 12, VTL_FORMAT_UINT8, 0, 4);
      TestImage sums = randomImage(40, 12, sumFormat, 0, 2), squareSums = randomImage(40, 12, squareFormat, 0, 3);
      const std::array<const TestImage, 4> before = {outA, outB, sums, squareSums};
      EXPECT_EQ(bothSteps
                    ? vtl_GuidedFilterCoeff_calcCoeff_two_step(&coeff, &outA, &outB, &sums, &squareSums, 11, 100, 50)
                    : vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, &outA, &outB, &sums, &squareSums, 11, 100),
                VTL_STATUS_UNSUPPORTED);
      EXPECT_TRUE(samePixels(outA, before[0]));
      EXPECT_TRUE(samePixels(outB, before[1]));
      EXPECT_TRUE(samePixels(sums, before[2]));
      EXPECT_TRUE(samePixels(squareSums, before[3]));
    }
  }
}

TEST_F(Coefficients, ASecondStepWorksOnTheRectangleOfTheLastFirstStepTaken) {
  squares.generate<uint16_t>([&](int x, int y) { return guide.at(x, y) * guide.at(x, y); });
  ASSERT_OK(vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, &a, &b, &guide, &squares, 11, 100));
  // A first step on another rectangle, refused for images of the old one's size.
  ASSERT_OK(select({0, 0, 20, 12}));
  EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, &a, &b, &guide, &squares, 11, 100),
            VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_GuidedFilterCoeff_calcCoeff_second_step(&coeff, &a, &b, &guide, &squares, 11, 100));
}

/// The bytes of a record, to compare.
template <class Record>
std::vector<uint8_t> bytesOf(const Record& record) {
  const auto* first = reinterpret_cast<const uint8_t*>(&record);
  return {first, first + sizeof(Record)};
}

class CoefficientRecord : public HeapTest {};

// A refused call leaves every byte of the record as it was, the rectangle of the last first step among them, so that a
// second step after it gives the bytes that it gives without the refused call.
TEST_F(CoefficientRecord, ARefusalLeavesItAsItWas) {
  using Images = std::array<vtl_Image*, 5>;  // a, b, the sums, the squares and the map
  using Form = std::function<vtl_Status(vtl_GuidedFilterCoeff*, const Images&)>;
  const struct {
    const char* name;
    vtl_Rect rect;  // that the refused call is given, for images of its size
    Form run;
  } refusals[] = {
      {"calcCoeff lower than a line",
       {0, 0, 11, 1},
       [](auto c, const Images& i) { return vtl_GuidedFilterCoeff_calcCoeff(c, i[0], i[1], i[2], i[3], 9, 50); }},
      {"with_epsilon_map lower than a line",
       {0, 0, 11, 1},
       [](auto c, const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(c, i[0], i[1], i[2], i[3], i[4], 9, 50);
       }},
      {"with_epsilon_map of a narrower map",
       {0, 0, 11, 5},
       [](auto c, const Images& i) {
         vtl_Image narrower = *i[4];
         narrower.width -= 1;
         return vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(c, i[0], i[1], i[2], i[3], &narrower, 9, 50);
       }},
      {"square of too wide a window",
       {0, 0, 11, 5},
       [](auto c, const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_square(c, i[0], i[1], i[2], i[3], 258, 50);
       }},
      {"first_step lower than a line",
       {0, 0, 11, 1},
       [](auto c, const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_first_step(c, i[0], i[1], i[2], i[3], 9, 50);
       }},
      {"two_step lower than a line",
       {0, 0, 11, 1},
       [](auto c, const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step(c, i[0], i[1], i[2], i[3], 9, 50, 100);
       }},
      {"two_step_lite lower than a line",
       {0, 0, 11, 1},
       [](auto c, const Images& i) {
         return vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(c, i[0], i[1], i[2], i[3], 9, 50, 100);
       }},
  };
  // Block sums of a 40 x 24 grid, on which a first step runs before each refusal, and a second after it.
  const TestImage sums = randomImage(40, 24, VTL_FORMAT_UINT16, 0, 2), squares = randomImage(40, 24, VTL_FORMAT_INT32);
  const auto firstStep = [&](vtl_GuidedFilterCoeff& record, TestImage& a, TestImage& b, TestImage& s, TestImage& q) {
    const vtl_Rect grid = {0, 0, 40, 24};
    EXPECT_OK(vtl_GuidedFilterCoeff_init(&record, 40, 24));
    EXPECT_OK(vtl_GuidedFilterCoeff_setNumShrink(&record, 1));
    EXPECT_OK(vtl_GuidedFilterCoeff_setRect(&record, &grid));
    return vtl_GuidedFilterCoeff_calcCoeff_first_step(&record, &a, &b, &s, &q, 9, 50);
  };
  vtl_GuidedFilterCoeff fresh;
  ASSERT_OK(vtl_construct_GuidedFilterCoeff(&fresh, env));
  TestImage expectedA(40, 24, VTL_FORMAT_UINT8), expectedB(expectedA), s(sums), q(squares);
  ASSERT_OK(firstStep(fresh, expectedA, expectedB, s, q));
  ASSERT_OK(vtl_GuidedFilterCoeff_calcCoeff_second_step(&fresh, &expectedA, &expectedB, &s, &q, 9, 100));
  ASSERT_OK(vtl_destruct_GuidedFilterCoeff(&fresh));

  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    vtl_GuidedFilterCoeff record;
    ASSERT_OK(vtl_construct_GuidedFilterCoeff(&record, env));
    TestImage a(40, 24, VTL_FORMAT_UINT8), b(a), stepSums(sums), stepSquares(squares);
    ASSERT_OK(firstStep(record, a, b, stepSums, stepSquares));
    ASSERT_OK(vtl_GuidedFilterCoeff_setRect(&record, &refusal.rect));
    const int width = refusal.rect.right, height = refusal.rect.bottom;
    TestImage smallA(width, height, VTL_FORMAT_UINT8), smallB(smallA),
        map = randomImage(width, height, VTL_FORMAT_UINT8);
    TestImage smallSums = randomImage(width, height, VTL_FORMAT_UINT16, 0, 3);
    TestImage smallSquares = randomImage(width, height, VTL_FORMAT_INT32, 0, 4);
    const std::vector<uint8_t> before = bytesOf(record);
    EXPECT_EQ(refusal.run(&record, {&smallA, &smallB, &smallSums, &smallSquares, &map}), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(bytesOf(record), before);
    for (const TestImage* out : {&smallA, &smallB})
      EXPECT_TRUE(matches(*out, [](int, int) { return TestImage::kFill; }));
    EXPECT_OK(vtl_GuidedFilterCoeff_calcCoeff_second_step(&record, &a, &b, &stepSums, &stepSquares, 9, 100));
    EXPECT_TRUE(samePixels(a, expectedA));
    EXPECT_TRUE(samePixels(b, expectedB));
    EXPECT_OK(vtl_destruct_GuidedFilterCoeff(&record));
  }
}

// Either format of the guide's sums goes with either of its squares, and gives the bytes of the same values in the
// pair that is meant.
TEST_F(Coefficients, AMixedPairOfStatisticsGivesTheBytesOfTheSameValues) {
  const TestImage bytes = randomImage(40, 12, VTL_FORMAT_UINT8, 0, 2);
  TestImage words(40, 12, VTL_FORMAT_UINT16), squares16(words), squares32(40, 12, VTL_FORMAT_INT32);
  words.generate<uint16_t>([&](int x, int y) { return bytes.at(x, y); });
  squares16.generate<uint16_t>([&](int x, int y) { return bytes.at(x, y) * bytes.at(x, y); });
  squares32.generate<uint32_t>([&](int x, int y) { return bytes.at(x, y) * bytes.at(x, y); });
  using Form = vtl_Status (*)(vtl_GuidedFilterCoeff*, vtl_Image*, vtl_Image*, const vtl_Image*, const vtl_Image*,
                              int32_t, float);
  const Form forms[] = {
      vtl_GuidedFilterCoeff_calcCoeff, vtl_GuidedFilterCoeff_calcCoeff_square,
      [](auto c, auto outA, auto outB, auto s, auto q, int32_t window, float eps) {
        const TestImage map = TestImage(40, 12, VTL_FORMAT_UINT8).generate([](int, int) { return 32; });
        return vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(c, outA, outB, s, q, &map, window, eps);
      }};
  for (const Form form : forms) {
    TestImage expectedA(a), expectedB(b);
    ASSERT_OK(form(&coeff, &expectedA, &expectedB, &bytes, &squares16, 5, 100));
    for (const auto& [sums, squareSums] : {std::pair<const TestImage*, const TestImage*>{&bytes, &squares32},
                                           {&words, &squares16},
                                           {&words, &squares32}}) {
      SCOPED_TRACE(testing::Message() << "sums " << sums->format << ", squares " << squareSums->format);
      TestImage outA(a), outB(b);
      ASSERT_OK(form(&coeff, &outA, &outB, sums, squareSums, 5, 100));
      EXPECT_TRUE(samePixels(outA, expectedA));
      EXPECT_TRUE(samePixels(outB, expectedB));
    }
  }
  // A second step on the statistics that a first wrote back, with the squares widened.
  TestImage guideCopy(bytes), expectedA(a), expectedB(b);
  ASSERT_OK(vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, &expectedA, &expectedB, &guideCopy, &squares16, 5, 50));
  squares32.generate<uint32_t>([&](int x, int y) { return squares16.at<uint16_t>(x, y); });
  TestImage outA(expectedA), outB(expectedB);
  ASSERT_OK(vtl_GuidedFilterCoeff_calcCoeff_second_step(&coeff, &outA, &outB, &guideCopy, &squares32, 5, 100));
  ASSERT_OK(
      vtl_GuidedFilterCoeff_calcCoeff_second_step(&coeff, &expectedA, &expectedB, &guideCopy, &squares16, 5, 100));
  EXPECT_TRUE(samePixels(outA, expectedA));
  EXPECT_TRUE(samePixels(outB, expectedB));
}

}  // namespace
}  // namespace vtl::test
