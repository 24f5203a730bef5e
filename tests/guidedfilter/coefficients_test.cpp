#include "vantil/guidedfilter/coefficients.h"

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

TEST_F(Coefficients, RefuseSquaresWhoseRowsStartBetweenWords) {
  squares.generate<uint16_t>([&](int x, int y) { return guide.at(x, y) * guide.at(x, y); });
  const TestImage map = randomImage(40, 12, VTL_FORMAT_UINT8);
  for (const auto& [addressSkew, pitchSkew] : {std::pair{1, 0}, {0, 1}, {3, 1}}) {
    std::vector<uint8_t> storage;
    const vtl_Image skewed = skewedCopy(squares, addressSkew, pitchSkew, storage);
    const TestImage aBefore(a), bBefore(b);
    EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff(&coeff, &a, &b, &guide, &skewed, 11, 100), VTL_STATUS_BAD_ARGUMENT)
        << addressSkew << ", " << pitchSkew;
    EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(&coeff, &a, &b, &guide, &skewed, &map, 11, 100),
              VTL_STATUS_BAD_ARGUMENT)
        << addressSkew << ", " << pitchSkew;
    EXPECT_EQ(vtl_GuidedFilterCoeff_calcCoeff_square(&coeff, &a, &b, &guide, &skewed, 3, 100), VTL_STATUS_BAD_ARGUMENT)
        << addressSkew << ", " << pitchSkew;
    EXPECT_TRUE(samePixels(a, aBefore) && samePixels(b, bBefore)) << "a refusal wrote";
  }
}

}  // namespace
}  // namespace vtl::test
