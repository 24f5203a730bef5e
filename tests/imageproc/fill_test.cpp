/*
 * Fills images with constant samples and reads every plane back. The small factories wrap each
 * fill call as an operation, and expectFill runs it and compares luma and chroma with the wanted
 * values. The last test calls the fills directly, with and without a thread pool, to show that a
 * pitch too short for a row is refused before a byte changes.
 */
#include "vantil/imageproc/fill.h"

#include <functional>

#include "imageproc/samples.h"
#include "support/workers.h"

namespace vtl::test {
namespace {

void expectFill(const Operation& fill, vtl_ImageFormat format, double y, int u = 128, int v = 128) {
  const TestImage image = runEveryWay(fill, {kWidth, kHeight, format});
  // valueAt reads a sample in the image's own type, so the same loop checks bytes, 16-bit and
  // 32-bit integers and floats.
  for (int i = 0; i < kWidth * kHeight; ++i) ASSERT_EQ(valueAt(image, i % kWidth, i / kWidth), y) << format;
  for (int i = 1; i < planeCount(image); ++i) {
    // Plane 2 exists only in planar images and holds v. In a semiplanar plane the even bytes
    // expect u and the odd ones v, for kNv12 and kNv21 alike.
    EXPECT_TRUE(matches(
        image, [&](int x, int) { return i == 2 || (isSemiplanar(format) && x % 2) ? v : u; }, 0, i));
  }
}

Operation clear(int y, int u, int v) {
  // A fill has no source, so the third argument goes unnamed and unused.
  return [=](const Runtime& on, vtl_Image* image, auto) { return vtl_ImageProc_clear(on.proc, image, y, u, v); };
}

Operation clearY(int value) {
  return [=](const Runtime& on, vtl_Image* image, auto) { return vtl_ImageProc_clearY(on.proc, image, value); };
}

TEST(Fill, CoversOddSizesInEveryFormat) {
  for (const vtl_ImageFormat format : {kU8, kU16, kI32, kF32, kNv12, kNv21}) {
    for (const int value : {0, 300, -1}) {
      // A float plane keeps 300 and -1 as they are, while the integer formats expect them as
      // wrapTo folds them into the sample type.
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
  // Planar images are accepted by clear, as tested above, but not by clearY.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, clearY(0), {4, 4, VTL_FORMAT_YUV420_PLANAR}, unused);
  vtl_ImageProc_debugDumpImage();
}

TEST(Fill, APitchThatDoesNotHoldARowIsRefusedWithNothingWrittenOnAPool) {
  // A band of one row needs no pitch, so the image is decided whole before the bands run.
  struct Case {
    const char* name;
    vtl_ImageFormat format;
    int width, height, pitch;
    std::function<vtl_Status(vtl_ImageProc*, vtl_Image*)> fill;
  };
  const auto byClearY = [](vtl_ImageProc* proc, vtl_Image* image) { return vtl_ImageProc_clearY(proc, image, 7); };
  const auto byFloats = [](vtl_ImageProc* proc, vtl_Image* image) {
    return vtl_ImageProc_ImageFloat_clearY(proc, image, 2.5f);
  };
  const auto toBlack = [](vtl_ImageProc* proc, vtl_Image* image) {
    return vtl_ImageProc_clear(proc, image, 0, 128, 128);
  };
  const auto toGrey = [](vtl_ImageProc* proc, vtl_Image* image) { return vtl_ImageProc_clear(proc, image, 9, 0, 0); };
  // Several pitches miss a row by a single byte: 40 of 41 for kU8, 163 of 164 for the four-byte
  // samples, 81 of 82 for kU16 and 39 of 40 for kNv12. A negative pitch is judged by its size, so
  // -40 is too short as well.
  const Case cases[] = {
      {"clearY", kU8, 41, 5, 1, byClearY},
      {"clearY", kU8, 41, 5, 0, byClearY},
      {"clearY", kU8, 41, 5, 3, byClearY},
      {"clearY", kU8, 41, 9, 40, byClearY},
      {"clearY", kU8, 41, 5, -40, byClearY},
      {"clearY", kI32, 41, 5, 163, byClearY},
      {"ImageFloat_clearY", kF32, 41, 5, 4, byFloats},
      {"ImageFloat_clearY", kF32, 41, 5, 163, byFloats},
      {"clear", kNv12, 40, 5, 1, toBlack},
      {"clear", kNv12, 40, 5, 39, toBlack},
      {"clear", kU16, 41, 5, 81, toGrey},
  };
  TestHeap heap;
  // The pool is built on the heap's environment, so the heap is declared first and destroyed last.
  TestPool pool(heap.env(), 4);
  for (const Case& c : cases) {
    for (vtl_ParallelExecutor* executor : {static_cast<vtl_ParallelExecutor*>(nullptr), pool.get()}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << formatInfo(c.format).name << " " << c.width << "x" << c.height
                                      << " at pitch " << c.pitch << (executor ? " on a pool" : ""));
      vtl_ImageProc proc = {heap.env(), executor};
      TestImage image = randomImage(c.width, c.height, c.format);
      const TestImage before(image);
      // The short pitch lies on plane 0's own bytes; upward rows start at its last row.
      const int rowBytes = static_cast<int>(plane<uint8_t>(image).width);
      // This copy of the descriptor points at the same bytes as image, so a stray write through it
      // would show in the comparison with before.
      vtl_Image shortRows = image;
      shortRows.pitch0 = c.pitch;
      if (c.pitch < 0) shortRows.plane0 += (c.height - 1) * rowBytes;
      EXPECT_EQ(c.fill(&proc, &shortRows), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(image, before));
    }
  }
}

}  // namespace
}  // namespace vtl::test
