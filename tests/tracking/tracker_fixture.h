// A tracker for a test, and the measure of its result.
#pragma once

#include "support/burst.h"
#include "support/homography.h"
#include "support/test_heap.h"
#include "vantil/tracking/tracker.h"

namespace vtl::test {

/// How far from the truth a motion puts the worst of a frame's corners, in pixels.
inline double cornerError(const vtl_Mvec8Real& motion, Pose pose, int width, int height) {
  return worstCorner(
      {0, 0}, {width - 1.0, height - 1.0},
      [&](double x, double y) {
        return mapped(motion, {x, y});
      },
      [&](double x, double y) { return pose.find(x, y, width, height); });
}

using Positions = std::vector<std::array<int, 2>>;

struct FeatureList : vtl_FeatPntList {
  FeatureList(vtl_Env* env, int room) { EXPECT_OK(vtl_construct_FeatPntList(this, room, env)); }
  ~FeatureList() { vtl_destruct_FeatPntList(this); }
  FeatureList(const FeatureList&) = delete;

  void add(int x, int y, int strength) {
    const vtl_FeatPnt point = {.x = x, .y = y, .strength = strength};
    EXPECT_FALSE(VTL_FAILED(vtl_FeatPntList_add(this, &point)));
  }

  Positions positions() const {
    Positions all;
    for (int i = 0; i < count; ++i) all.push_back({points[i].x, points[i].y});
    return all;
  }
};

/// The default settings, but with the restrained homography fitted in two passes.
struct TestTracker : vtl_FeatTracker {
  explicit TestTracker(vtl_Env* heap) {
    vtl_construct_FeatTracker(this, heap);
    fitterType = VTL_MILSM_RESTRAINED_HOMOGRAPHY;
    fitMode = VTL_FIT_TWO_PASS;
  }
  ~TestTracker() { vtl_destruct_FeatTracker(this); }
  TestTracker(const TestTracker&) = delete;

  vtl_Status start(const vtl_Image& base) {
    const vtl_Status status = vtl_FeatTracker_init(this, base.width, base.height);
    return status == VTL_STATUS_OK ? vtl_FeatTracker_setBaseImage(this, &base) : status;
  }

  vtl_Status add(const vtl_Image& frame) { return vtl_FeatTracker_addImage(this, &frame); }

  vtl_Mvec8Real motion() const {
    vtl_Mvec8Real out = {};
    EXPECT_OK(vtl_FeatTracker_outputMvecReal(this, &out));
    return out;
  }

  double errorAgainst(Pose pose) const { return cornerError(motion(), pose, width, height); }
};

}  // namespace vtl::test
