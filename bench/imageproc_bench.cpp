// Resize, blur and warp of a 12-megapixel luma plane, on one thread.
#include "side_by_side.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/small_filters.h"
#include "vantil/imageproc/warp.h"

namespace vtl::bench {
namespace {

void resize(benchmark::State& state, NoisePlanes&& p) {
  sideBySide(
      state, [&] { return vtl_ImageProc_resizeImage(&p.proc, &p.dst, &p.src); },
      OPENCV_PEER(1, cv::resize(matOf(p.src), matOf(p.dst), matOf(p.dst).size(), 0, 0, cv::INTER_LINEAR)));
}

void resizeToThreeQuarters(benchmark::State& state) { resize(state, NoisePlanes(4000, 3000, 3000, 2250)); }
BENCH_ROW(resizeToThreeQuarters);

void resizeToDouble(benchmark::State& state) { resize(state, NoisePlanes(2000, 1500, 4000, 3000)); }
BENCH_ROW(resizeToDouble);

void gaussian7x7(benchmark::State& state) {
  NoisePlanes p;
  sideBySide(
      state, [&] { return vtl_ImageProc_filterGaussianBlur7x7_uint8(&p.proc, &p.dst, &p.src, 1.8); },
      OPENCV_PEER(1, cv::GaussianBlur(matOf(p.src), matOf(p.dst), {7, 7}, 1.8, 1.8, cv::BORDER_REPLICATE)));
}
BENCH_ROW(gaussian7x7);

/// What a hand does between two frames: a turn by one degree, a shift and a little tilt.
void homographyWarp(benchmark::State& state) {
  NoisePlanes p;
  const double m[9] = {1.002, -0.0175, 31.3, 0.0175, 0.999, -27.8, 1e-6, -1e-6, 1};
  sideBySide(
      state, [&] { return vtl_ImageProc_render(&p.proc, &p.dst, &p.src, m); },
      OPENCV_PEER(1, cv::warpPerspective(matOf(p.src), matOf(p.dst), cv::Matx33d(m), matOf(p.dst).size(),
                                         cv::INTER_LINEAR | cv::WARP_INVERSE_MAP)));
}
BENCH_ROW(homographyWarp);

}  // namespace
}  // namespace vtl::bench
