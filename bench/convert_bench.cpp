// Format conversion of a 12-megapixel frame on one thread.
#include <random>
#include <vector>

#include "side_by_side.h"
#include "vantil/imageproc/convert.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

void nv21ToRgb888(benchmark::State& state) {
  std::vector<uint8_t> yuv(kWidth * kHeight * 3 / 2), rgb(kWidth * kHeight * 3), peerRgb(rgb.size());
  // The generator has its default seed, so every run converts the same noise.
  std::generate(yuv.begin(), yuv.end(), std::minstd_rand());
  uint8_t* planes[] = {yuv.data(), yuv.data() + kWidth * kHeight};
  vtl_Image src = {}, dst = {};
  vtl_Image_init(&src, kWidth, kHeight, planes, VTL_FORMAT_YVU420_SEMIPLANAR);
  vtl_Image_init(&dst, kWidth, kHeight, rgb.data(), VTL_FORMAT_RGB888);
  vtl_ImageProc proc = {};

  // Each side writes a buffer of its own. The peer sees the NV21 frame as one single-channel image
  // of 4500 rows, luma above chroma, and its conversion code yields the same R, G, B order as
  // RGB888.
  sideBySide(
      state, [&] { return vtl_ImageProc_cvt(&proc, &dst, &src); },
      OPENCV_PEER(1, cv::cvtColor(cv::Mat(kHeight * 3 / 2, kWidth, CV_8UC1, yuv.data()),
                                  cv::Mat(kHeight, kWidth, CV_8UC3, peerRgb.data()), cv::COLOR_YUV2RGB_NV21)));
}
BENCH_ROW(nv21ToRgb888);

}  // namespace
}  // namespace vtl::bench
