/*
 * Checks the three rank filters against a brute-force search. Both tests walk one table that pairs
 * an operation with its radius and with the choice of maximum or minimum. For each size the
 * harness runs the filter on a random source, and every output sample is compared with the extreme
 * of the square around it. The second test feeds the same filters pairs of formats that must be
 * refused.
 */
#include "vantil/imageproc/morphology.h"

#include "imageproc/operations.h"

namespace vtl::test {
namespace {

const struct Filter {
  Operation operation;
  int radius;
  bool maximum;
} kFilters[] = {{with(vtl_ImageProc_filterRankMax3x3), 1, true},
                {with(vtl_ImageProc_filterRankMin3x3), 1, false},
                {with(vtl_ImageProc_filterRankMax5x5), 2, true}};

template <class T>
void expectExtremes(vtl_ImageFormat to, vtl_ImageFormat from) {
  for (const Filter& filter : kFilters) {
    // At 1x1 all 9 or 25 samples of the square are the one pixel, repeated by clamping.
    for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {4, 10}, {41, 25}}) {
      const TestImage src = randomImage(width, height, from);
      const TestImage out = runEveryWay(filter.operation, TestImage(width, height, to), src, inPlaceIfSame(to, from));
      EXPECT_TRUE(matches<T>(out, [&](int x, int y) {
        std::vector<T> square;
        for (int j = -filter.radius; j <= filter.radius; ++j) {
          for (int i = -filter.radius; i <= filter.radius; ++i) square.push_back(src.clampedAt<T>(x + i, y + j));
        }
        const auto [least, most] = std::minmax_element(square.begin(), square.end());
        return filter.maximum ? *most : *least;
      }));
    }
  }
}

TEST(Morphology, TakesTheExtremeOfTheSquare) {
  expectExtremes<uint8_t>(VTL_FORMAT_UINT8, VTL_FORMAT_UINT8);
  expectExtremes<uint8_t>(VTL_FORMAT_UINT8, VTL_FORMAT_YVU420_SEMIPLANAR);
  expectExtremes<float>(VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT);
}

TEST(Morphology, RefusesOtherPairs) {
  for (const Filter& filter : kFilters) {
    for (const vtl_ImageFormat format : {VTL_FORMAT_UINT16, VTL_FORMAT_INT32, VTL_FORMAT_YUV420_SEMIPLANAR}) {
      expectRefusal(VTL_STATUS_BAD_ARGUMENT, filter.operation, TestImage(6, 6, format), randomImage(6, 6, format));
    }
  }
  EXPECT_EQ(vtl_ImageProc_filterRank_getBufferSize(10, 10, VTL_FORMAT_FLOAT), 464u);
}

}  // namespace
}  // namespace vtl::test
