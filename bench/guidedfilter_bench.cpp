// The guided filter as a burst runs it, and the box blur, on 12 megapixels.
#include "image/scoped_image.h"
#include "side_by_side.h"
#include "support/scene.h"
#include "support/workers.h"
#include "vantil/guidedfilter/guided_filter.h"
#include "vantil/imageproc/box_filter.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

struct Frames {
  // Declared first, because both images allocate from it and must be destroyed before it.
  BenchHeap heap;
  ScopedImage src{heap.env(), kWidth, kHeight, VTL_FORMAT_UINT8};
  ScopedImage dst{heap.env(), kWidth, kHeight, VTL_FORMAT_UINT8};

  Frames() { test::Scene{}.render(src, {}, 4); }

  /// The peer of both rows: one 9 x 9 mean, of which a guided filter at full size needs four.
  std::function<void()> boxMean([[maybe_unused]] int threads) {
    // The returned function refers to `src` and `dst` of this object, so it must not outlive it;
    // frames() keeps the object until the program ends.
    return OPENCV_PEER(threads, cv::blur(matOf(src), matOf(dst), {9, 9}, {-1, -1}, cv::BORDER_REPLICATE));
  }
};

Frames& frames() {
  static Frames instance;
  return instance;
}

void guidedFilter(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Frames& f = frames();
  test::TestQueue queue(f.heap.env(), threads);
  // The epsilon map has a quarter of the width and height, 1000 x 750. Its scene has another seed,
  // so its edges do not simply repeat those of `src`.
  ScopedImage map(f.heap.env(), kWidth / 4, kHeight / 4, VTL_FORMAT_UINT8);
  test::Scene{.seed = 2}.render(map);

  vtl_GuidedFilterParam param;
  vtl_GuidedFilterParam_setDefault(&param);
  vtl_GuidedFilter filter;
  vtl_construct_GuidedFilter(&filter, f.heap.env());
  vtl_GuidedFilter_init(&filter, kWidth, kHeight, &param);
  // The queue is declared before the filter and lives until after the explicit destruct call
  // below, so the filter never holds a dead queue.
  vtl_GuidedFilter_setPel(&filter, queue.get());
  sideBySide(
      state, [&] { return vtl_GuidedFilter_execute_with_epsilon_map(&filter, &f.dst, &f.src, &map, 41, 16); },
      f.boxMean(threads));
  vtl_destruct_GuidedFilter(&filter);
}
BENCH_ROW(guidedFilter)->ArgName("threads")->Arg(1)->Arg(8);

void boxBlur9x9(benchmark::State& state) {
  Frames& f = frames();
  // Only the heap is supplied; the null second field goes with a peer limited to one thread.
  vtl_ImageProc proc = {f.heap.env(), nullptr};
  sideBySide(
      state, [&] { return vtl_ImageProc_boxBlur2(&proc, &f.dst, &f.src, 9); }, f.boxMean(1));
}
BENCH_ROW(boxBlur9x9);

}  // namespace
}  // namespace vtl::bench
