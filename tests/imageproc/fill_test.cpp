#include "vantil/imageproc/fill.h"

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

void expectFill(const Operation& fill, vtl_ImageFormat format, double y, int u = 128, int v = 128) {
  const TestImage image = runEveryWay(fill, {kWidth, kHeight, format});
  for (int i = 0; i < kWidth * kHeight; ++i) ASSERT_EQ(valueAt(image, i % kWidth, i / kWidth), y) << format;
  for (int i = 1; i < planeCount(image); ++i) {
    EXPECT_TRUE(matches(
        image, [&](int x, int) { return i == 2 || (isSemiplanar(format) && x % 2) ? v : u; }, 0, i));
  }
}

Operation clear(int y, int u, int v) {
  return [=](const Runtime& on, vtl_Image* image, auto) { return vtl_ImageProc_clear(on.proc, image, y, u, v); };
}

Operation clearY(int value) {
  return [=](const Runtime& on, vtl_Image* image, auto) { return vtl_ImageProc_clearY(on.proc, image, value); };
}

TEST(Fill, CoversOddSizesInEveryFormat) {
  for (const vtl_ImageFormat format : {kU8, kU16, kI32, kF32, kNv12, kNv21}) {
    for (const int value : {0, 300, -1}) {
      const double sample = format == kF32 ? value : wrapTo(format, value);
      expectFill(clearY(value), format, sample);
      expectFill(clear(value, 100, 200), format, sample, 100, 200);
    }
    expectFill(clear(0, 128, 128), format, 0);
  }
  expectFill(clear(0, 128, 128), VTL_FORMAT_YUV420_PLANAR, 0);
  expectFill(clear(7, 128, 129), VTL_FORMAT_YUV420_PLANAR, 7, 128, 129);
}

TEST(Fill, FloatsAndRefusals) {
  const auto withFloat = [](const Runtime& on, vtl_Image* image, auto) {
    return vtl_ImageProc_ImageFloat_clearY(on.proc, image, 2.5f);
  };
  expectFill(withFloat, kF32, 2.5);
  const TestImage unused(1, 1, kU8);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, withFloat, {4, 4, kU16}, unused);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, clear(0, 128, 128), {4, 4, VTL_FORMAT_RGB888}, unused);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, clearY(0), {4, 4, VTL_FORMAT_YUV420_PLANAR}, unused);
  vtl_ImageProc_debugDumpImage();
}

}  // namespace
}  // namespace vtl::test
