// Synthetic frames and bursts, and how close a result comes to the scene.
#pragma once

#include <vector>

#include "support/scene.h"
#include "support/test_image.h"

namespace vtl::test {

/// A UINT8 frame with padded rows.
TestImage photograph(int width, int height, Pose pose = {}, Scene scene = {}, int sigma = 0, uint32_t noiseSeed = 0);

struct BurstRecipe {
  int frames = 3;
  int sigma = 6;
  int width = 640, height = 480;
  vtl_ImageFormat format = VTL_FORMAT_YVU420_SEMIPLANAR;
  int padding = 0;
  Scene scene = {.edge = 3};

  TestImage blank() const { return TestImage(width, height, format, padding); }

  /// What the camera sees from the pose of frame `index`, without noise.
  TestImage clean(int index) const;

  /// The noisy, hand-held frames. The first has the default pose.
  std::vector<TestImage> shoot() const;
};

/// Paints a rectangle with even corners in one grey.
void paintBox(const vtl_Image& frame, vtl_Rect box, uint8_t luma);

/// The root of the mean squared difference in one plane, over a rectangle of its bytes; by default all but a border.
double rmsError(const vtl_Image& a, const vtl_Image& b, int planeIndex = 0, vtl_Rect area = {});

}  // namespace vtl::test
