// A synthetic scene, photographed from a known pose. All of it is integer arithmetic, so a frame has the same bytes
// on every machine. The benchmarks use it too.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>

#include "image/plane.h"

namespace vtl::test {

/// Where the camera points: the frame's centre shows the scene `dx`, `dy` pixels further on, rolled about it.
struct Pose {
  double dx = 0, dy = 0, degrees = 0;

  /// The pixel of a width x height frame that shows what the default pose shows at (x, y).
  std::array<double, 2> find(double x, double y, int width, int height) const {
    const double roll = rollQ16() / 65536.0, scale = 1 + roll * roll;
    const double u = x - width / 2 - dx, v = y - height / 2 - dy;
    return {width / 2 + (u + roll * v) / scale, height / 2 + (v - roll * u) / scale};
  }

  int64_t rollQ16() const { return roundTo(degrees * std::numbers::pi / 180 * 65536); }
};

/// The pose of frame `index` of a hand-held burst: sub-pixel shifts of up to `reach` pixels, and a slight roll.
inline Pose handHeld(int index, double reach = 3) {
  const auto wobble = [&](int stride) { return ((index * stride + 8) % 17 - 8) / 8.0; };
  return {reach * wobble(5), reach * wobble(11) * 0.75, 0.1 * wobble(7)};
}

/// Overlapping mosaics of random tiles, endless in all directions.
struct Scene {
  uint32_t seed = 1;
  int edge = 2;      // the width of the tiles' edges in pixels: 2 is sharp, 16 and more is smooth
  int zoom = 0;      // the smallest tiles are about 14 << zoom pixels wide
  int contrast = 1;  // from 2 on, the darkest and the brightest tiles are clipped

  /// Renders into a UINT8 or semiplanar 4:2:0 image, with near-Gaussian noise of `sigma` grey levels.
  void render(const vtl_Image& frame, Pose pose = {}, int sigma = 0, uint32_t noiseSeed = 0) const {
    const int64_t roll = pose.rollQ16();
    const int64_t originX = (frame.width / 2) * int64_t{65536} + roundTo<int64_t>(pose.dx * 65536);
    const int64_t originY = (frame.height / 2) * int64_t{65536} + roundTo<int64_t>(pose.dy * 65536);
    // `x2` and `y2` count half pixels. Channels are Y, U and V.
    const auto sample = [&](int x2, int y2, uint32_t channel) {
      const int64_t u = x2 - frame.width / 2 * 2, v = y2 - frame.height / 2 * 2;
      const int64_t x = originX + ((u * 65536 - v * roll) >> 1), y = originY + ((v * 65536 + u * roll) >> 1);
      const int value =
          channel == 0 ? mosaic(x, y, 0) * 3 / 8 + mosaic(x, y, 1) * 5 / 16 : mosaic(x, y, 1 + channel) / 4;
      return saturate<uint8_t>(128 +
                               roundShift(contrast * value + sigma * noise(hash(x2, y2, ~noiseSeed * 3 + channel)), 8));
    };

    const auto luma = plane<uint8_t>(frame);
    for (int y = 0; y < luma.height; ++y) {
      for (int x = 0; x < luma.width; ++x) luma.at(x, y) = sample(2 * x, 2 * y, 0);
    }
    const auto chroma = plane<uint8_t>(frame, 1);
    const int uIndex = formatInfo(frame.format).indexOf('U');
    for (int y = 0; y < chroma.height; ++y) {
      for (int x = 0; x < chroma.width; ++x)
        chroma.at(x, y) = sample(x / 2 * 4 + 1, 4 * y + 1, x % 2 == uIndex ? 1 : 2);
    }
  }

 private:
  static uint32_t hash(int64_t x, int64_t y, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h = (h ^ h >> 16) * 0x7FEB352Du;
    h = (h ^ h >> 15) * 0x846CA68Bu;
    return h ^ h >> 16;
  }

  /// Q8, with a deviation of 1: the sum of four random bytes deviates by 147.8.
  static int noise(uint32_t bits) {
    const int sum = (bits & 255) + (bits >> 8 & 255) + (bits >> 16 & 255) + (bits >> 24);
    return (sum - 510) * 2560 / 1478;
  }

  /// One layer at a Q16 position, as Q8 within +-128. Each layer has its own tile size and slant.
  int mosaic(int64_t x, int64_t y, uint32_t layer) const {
    const int log2Tile = std::array{4, 6, 6, 6}[layer] + zoom;
    const int slant = std::array{2, -3, 1, -1}[layer];
    const int64_t u = (x + y * slant / 4) >> 8, v = (y - x * slant / 4) >> 8;  // Q8
    const auto weight = [&](int64_t position) {                                // of the next tile, Q8
      const int tile = 256 << log2Tile;
      const int ramp =
          std::clamp(128 + static_cast<int>((position & (tile - 1)) - tile / 2) / std::min(edge, tile >> 8), 0, 256);
      return ramp * ramp * (768 - 2 * ramp) >> 16;
    };
    const auto level = [&](int i, int j) {
      return static_cast<int>(hash((u >> (8 + log2Tile)) + i, (v >> (8 + log2Tile)) + j, seed * 4 + layer) & 255) - 128;
    };
    const int wu = weight(u), wv = weight(v);
    const auto across = [&](int j) { return level(0, j) * (256 - wu) + level(1, j) * wu; };
    return (across(0) * (256 - wv) + across(1) * wv) >> 8;
  }
};

}  // namespace vtl::test
