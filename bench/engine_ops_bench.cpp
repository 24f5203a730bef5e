// The engine's image operations on one thread, at the sizes that a burst of 4000 x 3000 frames gives them.
#include <cmath>
#include <numbers>

#include "image/scoped_image.h"
#include "side_by_side.h"
#include "support/scene.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/engine/ops/difference.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/ops/shrink.h"
#include "vantil/engine/ops/warp.h"
#include "vantil/image/clear.h"
#include "vantil/image/view.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr vtl_ImageFormat kFormat = VTL_FORMAT_YVU420_SEMIPLANAR;

// Members are built in this order: the heap must exist before `env`, and `env` before the images
// that allocate from it.
struct Images {
  BenchHeap heap;
  vtl_Env* env = heap.env();
  ScopedImage frame{env, kWidth, kHeight, kFormat}, target{env, kWidth, kHeight, kFormat};
  ScopedImage map{env, kWidth, kHeight, VTL_FORMAT_UINT8};
  ScopedImage small{env, kWidth / 4, kHeight / 4, kFormat}, smallTarget{env, kWidth / 4, kHeight / 4, kFormat};
  ScopedImage smallMap{env, kWidth / 4, kHeight / 4, VTL_FORMAT_UINT8};

  // The order matters: `small` is shrunk from the rendered frame, and `smallTarget` is then copied
  // from `small`. The targets thus hold real image data before a row first writes to them.
  Images() {
    test::Scene().render(frame, {}, 5);
    vtl_Image_copy(&target, &frame);
    vtl_ImageStab4ImageFunc_shrink4(nullptr, &small, &frame);
    vtl_Image_copy(&smallTarget, &small);
    vtl_ImageUint8_clear(&map, 100);
    vtl_ImageUint8_clear(&smallMap, 85);
  }
};

// Built on the first call and shared by the rows. They may write to the targets, but must leave
// `frame`, `small` and the maps as they are for the rows that follow.
Images& images() {
  static Images instance;
  return instance;
}

#ifdef VANTIL_HAVE_OPENCV
/// Calls `work(dst, src, subsampling)` for the luma and the chroma of two frames.
template <class Work>
void forBothPlanes(const vtl_Image& dst, const vtl_Image& src, Work work) {
  // Luma goes in at full resolution with subsampling 1, the interleaved chroma at half resolution
  // with 2. The work scales its shifts or sigmas by that number.
  work(matOf(dst), matOf(src), 1);
  work(matOf(dst, 1, 2), matOf(src, 1, 2), 2);
}
#endif

/// The argument is the roll in tenths of a degree.
void renderAccum(benchmark::State& state) {
  Images& in = images();
  // An argument of 10 gives 10 * pi / 1800 = pi / 180, which is one degree.
  const double angle = state.range(0) * std::numbers::pi / 1800, c = std::cos(angle), s = std::sin(angle);
  // The terms with `s` in the shift cancel the roll at the middle of the frame. There x becomes c
  // * 2000 + 7.3 and y becomes c * 1500 - 4.6, so even at one degree the centre moves by little
  // more than the fixed shift.
  const double m[9] = {c, -s, 7.3 + s * kHeight / 2, s, c, -4.6 - s * kWidth / 2, 0, 0, 1};
  sideBySide(
      state,
      [&] { return vtl_ImageStab4ImageFunc_renderAccum(nullptr, in.env, &in.target, &in.frame, m, &in.smallMap); },
      OPENCV_PEER(1, forBothPlanes(in.target, in.frame, [&](cv::Mat dst, cv::Mat src, int subsampling) {
                    // Only the shift depends on the resolution: 7.3 luma pixels are 3.65 chroma
                    // pixels.
                    const cv::Matx33d motion(m[0], m[1], m[2] / subsampling, m[3], m[4], m[5] / subsampling, 0, 0, 1);
                    cv::warpPerspective(src, dst, motion, dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
                  })));
}
BENCH_ROW(renderAccum)->Arg(1)->Arg(10);

void shrink4(benchmark::State& state) {
  Images& in = images();
  // Writes to `smallTarget`, because `small` is the input of other rows. Averaging by area is the
  // matching peer, with 4 x 4 pixels for each output pixel.
  sideBySide(
      state, [&] { return vtl_ImageStab4ImageFunc_shrink4(nullptr, &in.smallTarget, &in.frame); },
      OPENCV_PEER(1, forBothPlanes(in.smallTarget, in.frame, [](cv::Mat dst, cv::Mat src, int) {
                    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
                  })));
}
BENCH_ROW(shrink4);

void analysisBlurs(benchmark::State& state) {
  Images& in = images();
  // Views of the chroma planes, set up once outside the timed work.
  ScopedImage dstChroma(in.env), srcChroma(in.env);
  vtl_Image_initSubImageUV(&dstChroma, &in.smallTarget, 0, 0, in.small.width, in.small.height);
  vtl_Image_initSubImageUV(&srcChroma, &in.small, 0, 0, in.small.width, in.small.height);
  sideBySide(
      state,
      [&] {
        // The single bar runs both blurs even if one fails, and joins their statuses.
        return vtl_ImageStab4ImageFunc_blur_uint8(nullptr, in.env, &in.smallTarget, &in.small, 2) |
               vtl_ImageStab4ImageFunc_blur_uint88(nullptr, in.env, &dstChroma, &srcChroma, 4);
      },
      OPENCV_PEER(1, forBothPlanes(in.smallTarget, in.small, [](cv::Mat dst, cv::Mat src, int subsampling) {
                    // Sigma is 2 for luma and 4 for chroma, the same numbers that the calls above
                    // pass last.
                    cv::GaussianBlur(src, dst, {7, 7}, 2 * subsampling, 0, cv::BORDER_REPLICATE);
                  })));
}
BENCH_ROW(analysisBlurs);

void sharpening(benchmark::State& state) {
  Images& in = images();
  sideBySide(
      state,
      [&] {
        return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(nullptr, in.env, &in.target, &in.frame, &in.map, 0.6,
                                                                 0.2, 900, 0);
      },
      OPENCV_PEER(1, forBothPlanes(in.target, in.frame, [](cv::Mat dst, cv::Mat src, int subsampling) {
                    // The engine's call sharpens only luma, so the peer skips chroma.
                    if (subsampling > 1) return;
                    cv::GaussianBlur(src, dst, {5, 5}, 0.6, 0, cv::BORDER_REPLICATE);
                    // Equals src + 3.5 * (src - blurred): a pixel of 100 over a blurred 90 becomes
                    // 135. `dst` serves as input and output, which is fine for a sum taken pixel
                    // by pixel.
                    cv::addWeighted(src, 4.5, dst, -3.5, 0, dst);  // an unsharp mask, without a map
                  })));
}
BENCH_ROW(sharpening);

void sharpnessScore(benchmark::State& state) {
  Images& in = images();
  uint32_t score = 0;
  sideBySide(state, [&] { return vtl_ImageStab4ImageFunc_evalBlur(nullptr, in.env, &score, &in.small, 0.99, 0.7); });
}
BENCH_ROW(sharpnessScore);

void differenceMap(benchmark::State& state) {
  Images& in = images();
  const uint32_t weights[3] = {4095, 32767, 4095};
  // A map of its own, since renderAccum relies on the constant 85 in the shared `smallMap`.
  ScopedImage map(in.env, in.small.width, in.small.height, VTL_FORMAT_UINT8);
  // `smallTarget` holds what the last row to write there left, or the copy of `small` if this row
  // runs alone.
  sideBySide(state, [&] { return vtl_ImageStab4ImageFunc_diff(nullptr, &map, &in.small, &in.smallTarget, weights); });
}
BENCH_ROW(differenceMap);

void gammaCurve(benchmark::State& state) {
  Images& in = images();
  const double params[3] = {1.2, 0.8, 0};
  sideBySide(state, [&] { return vtl_ImageStab4ImageFunc_gamma(nullptr, &in.target, &in.frame, params); });
}
BENCH_ROW(gammaCurve);

}  // namespace
}  // namespace vtl::bench
