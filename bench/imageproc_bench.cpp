// Resize, blur and warp of a 12-megapixel luma plane, on one thread.
#include <algorithm>
#include <random>

#include "image/scoped_image.h"
#include "side_by_side.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/small_filters.h"
#include "vantil/imageproc/warp.h"

namespace vtl::bench {
namespace {

/// A source of noise and a destination.
struct Planes {
  Planes(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
      : src(heap.env(), srcWidth, srcHeight, VTL_FORMAT_UINT8), dst(heap.env(), dstWidth, dstHeight, VTL_FORMAT_UINT8) {
    std::generate_n(src.plane0, srcWidth * srcHeight, std::minstd_rand());
  }

  BenchHeap heap;
  vtl_ImageProc proc = {heap.env()};
  ScopedImage src, dst;
#ifdef VANTIL_HAVE_OPENCV
  cv::Mat in{src.height, src.width, CV_8U, src.plane0}, out{dst.height, dst.width, CV_8U, dst.plane0};
#endif
};

void resize(benchmark::State& state, Planes&& p) {
  sideBySide(
      state, [&] { return vtl_ImageProc_resizeImage(&p.proc, &p.dst, &p.src); },
      OPENCV_PEER(1, cv::resize(p.in, p.out, p.out.size(), 0, 0, cv::INTER_LINEAR)));
}

void resizeToThreeQuarters(benchmark::State& state) { resize(state, Planes(4000, 3000, 3000, 2250)); }
BENCH_ROW(resizeToThreeQuarters);

void resizeToDouble(benchmark::State& state) { resize(state, Planes(2000, 1500, 4000, 3000)); }
BENCH_ROW(resizeToDouble);

void gaussian7x7(benchmark::State& state) {
  Planes p(4000, 3000, 4000, 3000);
  sideBySide(
      state, [&] { return vtl_ImageProc_filterGaussianBlur7x7_uint8(&p.proc, &p.dst, &p.src, 1.8); },
      OPENCV_PEER(1, cv::GaussianBlur(p.in, p.out, {7, 7}, 1.8, 1.8, cv::BORDER_REPLICATE)));
}
BENCH_ROW(gaussian7x7);

/// What a hand does between two frames: a turn by one degree, a shift and a little tilt.
void homographyWarp(benchmark::State& state) {
  Planes p(4000, 3000, 4000, 3000);
  const double m[9] = {1.002, -0.0175, 31.3, 0.0175, 0.999, -27.8, 1e-6, -1e-6, 1};
  sideBySide(
      state, [&] { return vtl_ImageProc_render(&p.proc, &p.dst, &p.src, m); },
      OPENCV_PEER(
          1, cv::warpPerspective(p.in, p.out, cv::Matx33d(m), p.out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP)));
}
BENCH_ROW(homographyWarp);

}  // namespace
}  // namespace vtl::bench
