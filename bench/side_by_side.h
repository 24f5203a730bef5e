// Times our work and a peer's in turns, so that both meet the same machine, and reports the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/base/env.h"
#include "vantil/imageproc/context.h"

#ifdef VANTIL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
/// A peer made of OpenCV calls on `threads` threads; none where OpenCV is missing.
#define OPENCV_PEER(threads, ...) (cv::setNumThreads(threads), std::function<void()>([&] { __VA_ARGS__; }))
#else
#define OPENCV_PEER(threads, ...) std::function<void()>()
#endif

/// Registers a function as a row that `sideBySide` times.
#define BENCH_ROW(function) BENCHMARK(function)->UseManualTime()->Unit(benchmark::kMillisecond)

namespace vtl::bench {

template <class Work>
double secondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The row's time is the mean of `ours`. The counters compare each side's best run: a ratio under 1 means that ours
/// is the faster.
inline void sideBySide(benchmark::State& state, const std::function<vtl_Status()>& ours,
                       const std::function<void()>& peer = {}) {
  double ourBest = std::numeric_limits<double>::infinity();
  double peerBest = ourBest;
  for (auto _ : state) {
    vtl_Status status = VTL_STATUS_OK;
    const double seconds = secondsOf([&] { status = ours(); });
    if (VTL_FAILED(status)) return state.SkipWithError("the operation failed");
    state.SetIterationTime(seconds);
    ourBest = std::min(ourBest, seconds);
    if (peer) peerBest = std::min(peerBest, secondsOf(peer));
  }
  state.counters["best_ms"] = ourBest * 1e3;
  if (!peer) return;
  state.counters["peer_ms"] = peerBest * 1e3;
  state.counters["ratio"] = ourBest / peerBest;
}

/// An environment with room for any row.
class BenchHeap {
 public:
  explicit BenchHeap(uint32_t bytes = 512 << 20) : region_(new uint8_t[bytes]) {
    vtl_construct_Env(&env_, region_.get(), bytes);
  }
  vtl_Env* env() { return &env_; }

 private:
  std::unique_ptr<uint8_t[]> region_;
  vtl_Env env_;
};

/// A UINT8 source of noise, a destination, and a context without workers.
struct NoisePlanes {
  NoisePlanes(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
      : src(heap.env(), srcWidth, srcHeight, VTL_FORMAT_UINT8), dst(heap.env(), dstWidth, dstHeight, VTL_FORMAT_UINT8) {
    std::generate_n(src.plane0, srcWidth * srcHeight, std::minstd_rand());
    std::fill_n(dst.plane0, dstWidth * dstHeight, 0);  // or the first run would pay for the pages
  }
  /// Of 12 megapixels.
  NoisePlanes() : NoisePlanes(4000, 3000, 4000, 3000) {}

  BenchHeap heap;
  vtl_ImageProc proc = {heap.env()};
  ScopedImage src, dst;
};

#ifdef VANTIL_HAVE_OPENCV
/// A plane of an image for the peer, which shares its bytes.
inline cv::Mat matOf(const vtl_Image& image, int planeIndex = 0, int channels = 1) {
  const auto bytes = plane<uint8_t>(image, planeIndex);
  return {bytes.height, bytes.width / channels, CV_8UC(channels), bytes.data, static_cast<size_t>(bytes.pitch)};
}
#endif

}  // namespace vtl::bench
