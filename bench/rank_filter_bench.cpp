// The 3 x 3 rank filters on 12 megapixels of UINT8, on one thread.
#include <random>
#include <vector>

#include "side_by_side.h"
#include "vantil/rankfilter/rank_filter.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

struct Frames {
  std::vector<uint8_t> in = std::vector<uint8_t>(kWidth * kHeight), out = in, peerOut = in;
  vtl_Image src = {}, dst = {};
  vtl_ImageProc proc = {};

  Frames() {
    std::generate(in.begin(), in.end(), std::minstd_rand());
    vtl_Image_init(&src, kWidth, kHeight, in.data(), VTL_FORMAT_UINT8);
    vtl_Image_init(&dst, kWidth, kHeight, out.data(), VTL_FORMAT_UINT8);
  }

  std::function<vtl_Status()> run(decltype(&vtl_ImageProc_filterMax3x3) filter) {
    return [this, filter] { return filter(&proc, &dst, &src); };
  }

#ifdef VANTIL_HAVE_OPENCV
  cv::Mat peerSrc{kHeight, kWidth, CV_8UC1, in.data()}, peerDst{kHeight, kWidth, CV_8UC1, peerOut.data()};
#endif
};

void median3x3(benchmark::State& state) {
  Frames f;
  sideBySide(state, f.run(vtl_ImageProc_filterMedian3x3), OPENCV_PEER(1, cv::medianBlur(f.peerSrc, f.peerDst, 3)));
}
BENCH_ROW(median3x3);

/// The peer is the median of nine, for want of a closer one.
void medianCross(benchmark::State& state) {
  Frames f;
  sideBySide(state, f.run(vtl_ImageProc_filterMedianCross), OPENCV_PEER(1, cv::medianBlur(f.peerSrc, f.peerDst, 3)));
}
BENCH_ROW(medianCross);

void max3x3(benchmark::State& state) {
  Frames f;
  sideBySide(state, f.run(vtl_ImageProc_filterMax3x3), OPENCV_PEER(1, cv::dilate(f.peerSrc, f.peerDst, cv::Mat())));
}
BENCH_ROW(max3x3);

void min3x3(benchmark::State& state) {
  Frames f;
  sideBySide(state, f.run(vtl_ImageProc_filterMin3x3), OPENCV_PEER(1, cv::erode(f.peerSrc, f.peerDst, cv::Mat())));
}
BENCH_ROW(min3x3);

}  // namespace
}  // namespace vtl::bench
