// The 3 x 3 rank filters on 12 megapixels of UINT8, on one thread.
#include "side_by_side.h"
#include "vantil/rankfilter/rank_filter.h"

namespace vtl::bench {
namespace {

std::function<vtl_Status()> running(decltype(&vtl_ImageProc_filterMax3x3) filter, NoisePlanes& p) {
  return [filter, &p] { return filter(&p.proc, &p.dst, &p.src); };
}

void median3x3(benchmark::State& state) {
  NoisePlanes p;
  sideBySide(state, running(vtl_ImageProc_filterMedian3x3, p),
             OPENCV_PEER(1, cv::medianBlur(matOf(p.src), matOf(p.dst), 3)));
}
BENCH_ROW(median3x3);

/// The peer is the median of nine, for want of a closer one.
void medianCross(benchmark::State& state) {
  NoisePlanes p;
  sideBySide(state, running(vtl_ImageProc_filterMedianCross, p),
             OPENCV_PEER(1, cv::medianBlur(matOf(p.src), matOf(p.dst), 3)));
}
BENCH_ROW(medianCross);

void max3x3(benchmark::State& state) {
  NoisePlanes p;
  sideBySide(state, running(vtl_ImageProc_filterMax3x3, p),
             OPENCV_PEER(1, cv::dilate(matOf(p.src), matOf(p.dst), cv::Mat())));
}
BENCH_ROW(max3x3);

void min3x3(benchmark::State& state) {
  NoisePlanes p;
  sideBySide(state, running(vtl_ImageProc_filterMin3x3, p),
             OPENCV_PEER(1, cv::erode(matOf(p.src), matOf(p.dst), cv::Mat())));
}
BENCH_ROW(min3x3);

}  // namespace
}  // namespace vtl::bench
