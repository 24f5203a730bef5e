// The denoiser's two steps of a burst, on a frame of 12 megapixels. The argument is the number of workers.
#include "image/scoped_image.h"
#include "side_by_side.h"
#include "support/scene.h"
#include "support/workers.h"
#include "vantil/engine/denoise/denoiser.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

struct Frames {
  BenchHeap heap;
  ScopedImage frame{heap.env(), kWidth, kHeight, VTL_FORMAT_YVU420_SEMIPLANAR};
  ScopedImage result{heap.env(), kWidth, kHeight, VTL_FORMAT_YVU420_SEMIPLANAR};
  ScopedImage map{heap.env(), kWidth, kHeight, VTL_FORMAT_UINT8};

  Frames() {
    test::Scene{}.render(frame, {}, 4);
    std::fill_n(map.plane0, kWidth * kHeight, 48);
  }
};

Frames& frames() {
  static Frames shared;
  return shared;
}

// The peer is an edge-preserving filter of 13 samples over the same bytes.
void chromaPass(benchmark::State& state) {
  Frames& f = frames();
  test::TestQueue queue(f.heap.env(), state.range(0));
  const double levels[] = {0, 4, 4};
  sideBySide(
      state,
      [&] {
        return vtl_ImageStab4Denoiser_denoiseInplace(queue.get(), f.heap.env(), &f.frame, &f.map, 0, nullptr, 0, 3, 1,
                                                     levels);
      },
      OPENCV_PEER(state.range(0), cv::bilateralFilter(matOf(f.frame, 1), matOf(f.result, 1), 5, 24, 3)));
}
BENCH_ROW(chromaPass)->Arg(1)->Arg(8);

void removeSpikes(benchmark::State& state) {
  Frames& f = frames();
  test::TestQueue queue(f.heap.env(), state.range(0));
  sideBySide(
      state, [&] { return vtl_ImageStab4Denoiser_removeSpikePEL(queue.get(), &f.result, &f.frame, &f.map, 2); },
      OPENCV_PEER(state.range(0), cv::medianBlur(matOf(f.frame), matOf(f.result), 5)));
}
BENCH_ROW(removeSpikes)->Arg(1)->Arg(8);

}  // namespace
}  // namespace vtl::bench
