/*
 * Renders synthetic scenes into test images and measures how far two images differ. A clean frame
 * and a noisy one of the same index share the pose from `handHeld`, so they can be compared pixel
 * by pixel.
 */
#include "support/burst.h"

#include <cmath>
#include <thread>

#include "vantil/image/clear.h"

namespace vtl::test {

TestImage photograph(int width, int height, Pose pose, Scene scene, int sigma, uint32_t noiseSeed) {
  TestImage frame(width, height, VTL_FORMAT_UINT8, 3);
  scene.render(frame, pose, sigma, noiseSeed);
  return frame;
}

TestImage BurstRecipe::clean(int index) const {
  TestImage frame = blank();
  scene.render(frame, handHeld(index));
  return frame;
}

std::vector<TestImage> BurstRecipe::shoot() const {
  std::vector<TestImage> burst(frames, blank());
  // The frames share nothing, so each is rendered on a thread of its own.
  std::vector<std::thread> cameras;
  // `i` is captured by value because the loop goes on changing it; as the noise seed it also gives
  // each frame different noise.
  for (int i = 0; i < frames; ++i) cameras.emplace_back([&, i] { scene.render(burst[i], handHeld(i), sigma, i); });
  for (std::thread& camera : cameras) camera.join();
  return burst;
}

void paintBox(const vtl_Image& frame, vtl_Rect box, uint8_t luma) {
  // Right and bottom are exclusive: left 2 and right 10 make 8 columns.
  vtl_Image window = windowOf(frame, box.left, box.top, box.right - box.left, box.bottom - box.top);
  vtl_ImageYuv420Semiplanar_clear(&window, luma, 128, 128);
}

double rmsError(const vtl_Image& a, const vtl_Image& b, int planeIndex, vtl_Rect area) {
  constexpr int kBorder = 12;  // where not every frame of a burst reaches
  const auto first = plane<const uint8_t>(a, planeIndex), second = plane<const uint8_t>(b, planeIndex);
  // A zero `right` selects the default: 640 by 480 bytes are measured over x 12 to 627, y 12 to
  // 467.
  if (area.right == 0) area = {kBorder, kBorder, first.width - kBorder, first.height - kBorder};
  int64_t sum = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const int error = first.at(x, y) - second.at(x, y);
      // One error adds up to 65025, so a large plane could overflow 32 bits.
      sum += error * error;
    }
  }
  return std::sqrt(static_cast<double>(sum) / (area.right - area.left) / (area.bottom - area.top));
}

}  // namespace vtl::test
