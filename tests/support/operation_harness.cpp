#include "support/operation_harness.h"

#include <optional>

#include "vantil/image/view.h"

namespace vtl::test {
namespace {

/// Started once for the whole program: threads are slow to start under an emulator or a sanitizer.
struct Rig {
  TestHeap heap;
  TestPool pool{heap.env(), 3};
  TestQueue queue{heap.env(), 3};

  vtl_Status run(const Operation& operation, bool withWorkers, vtl_Image& dst, vtl_Image& src) {
    vtl_ImageProc proc = {heap.env(), withWorkers ? pool.get() : nullptr};
    dst.env = src.env = heap.env();
    const uint32_t used = heap.used();
    const vtl_Status status =
        operation({proc.heap, proc.executor, withWorkers ? queue.get() : nullptr, &proc}, &dst, &src);
    EXPECT_EQ(heap.used(), used) << "bytes leaked";
    return status;
  }
};

Rig& rig() {
  static Rig& instance = *new Rig;  // its threads live to the end of the program
  return instance;
}

}  // namespace

TestImage runEveryWay(const Operation& operation, const TestImage& dst, const TestImage& src, InPlace inPlace) {
  TestImage result(dst, 0), tightSource(src, 0), paddedSource(src, 5);
  EXPECT_OK(rig().run(operation, false, result, tightSource));

  TestImage padded(dst, 3);
  EXPECT_OK(rig().run(operation, false, padded, paddedSource));
  EXPECT_TRUE(samePixels(padded, result)) << "with padded rows";

  std::optional<TestImage> parallel;
  expectCleanFailuresUntilItFits(rig().heap.env(),
                                 [&] { return rig().run(operation, true, parallel.emplace(dst, 3), paddedSource); });
  EXPECT_TRUE(samePixels(*parallel, result)) << "with workers";
  EXPECT_TRUE(samePixels(tightSource, src) && samePixels(paddedSource, src)) << "the source was written";

  if (inPlace == InPlace::kYes) {
    for (const bool withWorkers : {false, true}) {
      TestImage both(src, 3);
      EXPECT_OK(rig().run(operation, withWorkers, both, both));
      EXPECT_TRUE(samePixels(both, result)) << (withWorkers ? "in place, with workers" : "in place");
    }
  }
  return result;
}

void expectOverlapsRefused(const Operation& operation, int width, int height, vtl_ImageFormat format) {
  const TestImage sheet = randomImage(width, 2 * height + 8, format, 0, 11);
  for (const bool withWorkers : {false, true}) {
    for (const char* const meeting : {"below", "above", "twice the pitch"}) {
      TestImage buffer = sheet;
      const auto rowsFrom = [&](int y) {
        vtl_Image view = {};
        EXPECT_OK(vtl_Image_initSubImage(&view, &buffer, 0, y, width, height));
        return view;
      };
      vtl_Image src = rowsFrom(4), dst = rowsFrom(meeting[0] == 'b' ? 6 : meeting[0] == 'a' ? 2 : 4);
      if (meeting[0] == 't') dst.pitch0 *= 2, dst.pitch1 *= 2, dst.pitch2 *= 2;
      EXPECT_EQ(rig().run(operation, withWorkers, dst, src), VTL_STATUS_BAD_ARGUMENT)
          << formatInfo(format).name << ", the destination " << meeting << (withWorkers ? ", with workers" : "");
      EXPECT_TRUE(samePixels(buffer, sheet)) << meeting;
    }
  }
}

void expectRefusal(vtl_Status status, const Operation& operation, const TestImage& dst, const TestImage& src) {
  TestImage target(dst), source(src);
  EXPECT_EQ(rig().run(operation, true, target, source), status)
      << formatInfo(dst.format).name << " from " << formatInfo(src.format).name;
  EXPECT_TRUE(samePixels(target, dst));
}

}  // namespace vtl::test
