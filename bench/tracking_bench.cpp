// The tracker with the burst's settings, beside OpenCV's nearest steps.
#include "image/scoped_image.h"
#include "side_by_side.h"
#include "support/scene.h"
#include "support/workers.h"
#include "vantil/tracking/pyramid.h"
#include "vantil/tracking/tracker.h"

namespace vtl::bench {
namespace {

constexpr int kWidth = 1000, kHeight = 750;

// `heap` comes first because the pool and the images are built on its environment; members go in
// reverse order. The destructor's body ends the tracker before any of them, so the executor and
// the base image it was given still exist then.
struct Burst {
  BenchHeap heap;
  test::TestPool pool;
  ScopedImage base{heap.env(), kWidth, kHeight, VTL_FORMAT_UINT8};
  ScopedImage frame{heap.env(), kWidth, kHeight, VTL_FORMAT_UINT8};
  ScopedImage half{heap.env(), kWidth / 2, kHeight / 2, VTL_FORMAT_UINT8};
  vtl_FeatTracker tracker;

  explicit Burst(int threads, int contrast = 1) : pool(heap.env(), threads) {
    const test::Scene scene = {.contrast = contrast};
    scene.render(base, {}, 2);
    scene.render(frame, {4.3, -2.6, 0.3}, 2, 1);
    vtl_construct_FeatTracker(&tracker, heap.env());
    tracker.targetArea = kWidth * kHeight;
    // Halving both sides quarters the area: 750000, 187500, about 46900 and about 11700 stay above
    // this bound, and about 2900 does not, which gives four levels.
    tracker.minLevelArea = 8640;
    tracker.pointsPerLevel = 96;
    tracker.fitterType = VTL_MILSM_RESTRAINED_HOMOGRAPHY;
    tracker.fitMode = VTL_FIT_TWO_PASS;
    tracker.searchRadiusRatio = tracker.normalizeLevel0 = 0;
    tracker.resetPrediction = 1;
    tracker.executor = pool.get();
    vtl_FeatTracker_init(&tracker, kWidth, kHeight);
    // Leaves the tracker ready for addImage, and means that a timed setBaseImage is not the first
    // one on its tracker.
    vtl_FeatTracker_setBaseImage(&tracker, &base);
  }
  ~Burst() { vtl_destruct_FeatTracker(&tracker); }
};

void pyramidStep(benchmark::State& state) {
  Burst burst(0);
  ScopedImage next(burst.heap.env());
  // pyrDown turns 1000 x 750 into 500 x 375, exactly the size of `half`, so the peer can write
  // into that image's own bytes.
  sideBySide(
      state, [&] { return vtl_FeatTrackerUtil_shrink2ForMvecDetect(&next, &burst.base, nullptr); },
      OPENCV_PEER(1, cv::pyrDown(matOf(burst.base), matOf(burst.half))));
}
BENCH_ROW(pyramidStep);

/// All four levels; the peer finds as many corners, on the finest alone.
void setBaseImage(benchmark::State& state) {
  Burst burst(state.range(0));
  sideBySide(
      state, [&] { return vtl_FeatTracker_setBaseImage(&burst.tracker, &burst.base); },
      OPENCV_PEER(state.range(0), cv::Mat corners;
                  cv::goodFeaturesToTrack(matOf(burst.base), corners, 96, 0.01, 44, {}, 4, true)));
}
BENCH_ROW(setBaseImage)->ArgName("threads")->Arg(0)->Arg(4);

/// At a low contrast the matchers search, at a high one they follow gradients.
void addImage(benchmark::State& state) {
  Burst burst(state.range(0), state.range(1));
  sideBySide(state, [&] { return vtl_FeatTracker_addImage(&burst.tracker, &burst.frame); });
}
// The product makes four rows, (0, 1), (0, 3), (4, 1) and (4, 3). Without a peer they report no
// ratio.
BENCH_ROW(addImage)->ArgNames({"threads", "contrast"})->ArgsProduct({{0, 4}, {1, 3}});

}  // namespace
}  // namespace vtl::bench
