/*
 * Checks the functions that scale a size to a box or to an area, on plain numbers and without any
 * image.
 */
#include "vantil/imageproc/size_fit.h"

#include <gtest/gtest.h>

namespace vtl::test {
namespace {

using Size = std::pair<int32_t, int32_t>;
constexpr Size kUntouched = {-1, -1};

// Runs `fit` on a size preset to kUntouched and ties the status to it: failure must leave both
// outputs alone, and success must write them. `Inputs` is deduced from the function and from the
// arguments, so their types must agree exactly.
template <class... Inputs>
Size sizeFrom(vtl_Status (*fit)(int32_t*, int32_t*, Inputs...), Inputs... inputs) {
  Size size = kUntouched;
  const vtl_Status status = fit(&size.first, &size.second, inputs...);
  EXPECT_EQ(status, size == kUntouched ? VTL_STATUS_FAILURE : VTL_STATUS_OK);
  return size;
}

TEST(SizeFit, ToABox) {
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeFit, 1920, 1080, 640, 640), Size(640, 360));
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeFit, 1080, 1920, 640, 640), Size(360, 640));
  // getSizeMax covers the box where getSizeFit stays inside it: 1920 * 640 / 1080 = 1137.8, cut to
  // 1137.
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeMax, 1920, 1080, 640, 640), Size(1137, 640));
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeMax, 1080, 1920, 640, 640), Size(640, 1137));
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeFit, 4, 0, 8, 6), kUntouched);
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeMax, 4, 3, 0, 6), kUntouched);
}

TEST(SizeFit, ToAnArea) {
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeArea, 4000, 3000, 307200), Size(640, 480));
  // 71 * 71 = 5041 is nearer to 5000 than 70 * 70 = 4900, so the result may exceed the target.
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeArea, 100, 100, 5000), Size(71, 71));
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeArea, 1, 1, 5000), Size(32, 32));
  // The first probe's area is the target plus 2^32.
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeArea, 4097, 4096, 1 << 20), Size(1024, 1024));
  EXPECT_EQ(sizeFrom(vtl_ImageProc_getSizeArea, 4, 3, 0), kUntouched);
}

}  // namespace
}  // namespace vtl::test
