/*
 * Computes a burst of frames from formulas, without any picture file. For each pixel,
 * shootStreetScene moves the coordinates by the frame's shake, averages four samples of the scene,
 * adds noise and converts the picture to NV21. The scene depends only on position and frame
 * number, so frames differ by shake, blur, noise and the balloon.
 */
#include "street_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kWidth = 1280, kHeight = 960, kFrames = 8;

struct Colour {
  double r, g, b;
  Colour operator+(Colour other) const { return {r + other.r, g + other.g, b + other.b}; }
  Colour operator*(double factor) const { return {r * factor, g * factor, b * factor}; }
};

/// A fixed number from 0 to 1 for each cell of a grid.
double chance(double column, double row) {
  // Going through int lets negative cells wrap in unsigned arithmetic. The same cell yields the
  // same number in each frame, so windows and stars stay put.
  uint32_t h = static_cast<int>(std::floor(column)) * 0x9E3779B1u + static_cast<int>(std::floor(row)) * 0x85EBCA77u;
  h = (h ^ h >> 15) * 0x2C1B3C6Du;
  return ((h ^ h >> 13) & 0xFFFF) / 65535.0;
}

double fraction(double value) { return value - std::floor(value); }

Colour sky(double x, double y) {
  if (std::hypot(x - 760, y - 330) < 26) return {235, 230, 200};
  if (chance(x / 24, y / 24) > 0.8 && std::hypot(fraction(x / 24) - 0.5, fraction(y / 24) - 0.5) < 0.08)
    return {190, 195, 215};
  const double low = std::clamp(y / 700, 0.0, 1.0);
  return Colour{25, 35, 85} * (1 - low * low) + Colour{190, 110, 90} * (low * low);
}

Colour house(double x, double y, double index) {
  const double column = x / 23, floor = y / 34;
  if (std::abs(fraction(column) - 0.5) < 0.26 && std::abs(fraction(floor) - 0.5) < 0.28) {
    const double light = chance(column, floor);
    return light > 0.45 ? Colour{240, 200, 120} * light : Colour{30, 40, 60};
  }
  // Each course is shifted by half a brick against the one above.
  const double course = y / 6, brick = x / 12 + std::floor(course) / 2;
  const bool mortar = fraction(course) < 0.25 || fraction(brick) < 0.12;
  const Colour wall = {70 + 60 * chance(index, 1), 60 + 25 * chance(index, 2), 55 + 45 * chance(index, 3)};
  return wall * (mortar ? 0.75 : 0.95 + 0.15 * chance(brick, course));
}

Colour scene(double x, double y, int frame) {
  // Tested first, so the balloon covers houses and sky. It moves 45 right and 6 up per frame, from
  // (520, 400) to (835, 358).
  const double balloonX = x - (520 + 45 * frame), balloonY = y - (400 - 6 * frame);
  if (std::hypot(balloonX, balloonY * 0.85) < 30) return Colour{235, 50, 45} * (0.9 - (balloonX + balloonY) / 250);

  const double index = std::floor(x / 115);
  // Whole multiples of 34, the height of a storey, keep roofs from cutting windows. As y grows
  // downwards, a larger value is a lower house: 68 to 476 for the outer ones, 442 to 578 for
  // indexes 4 to 7.
  const double roof =
      34 * std::floor(chance(index, 0) * (index < 4 || index > 7 ? 12 : 4) + (index < 4 || index > 7 ? 2 : 13));
  return y < roof ? sky(x, y) : house(x, y, index);
}

}  // namespace

std::vector<Frame> shootStreetScene() {
  // The fixed seed repeats the burst on each run. Shake and noise draw from this one generator, so
  // an added draw changes everything after it.
  std::mt19937 random(1);
  std::uniform_real_distribution<double> tremble(-1, 1);
  std::normal_distribution<double> noise(0, 16);

  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    const double dx = frame ? 4 * tremble(random) : 0, dy = frame ? 4 * tremble(random) : 0;
    const double roll = frame ? 0.002 * tremble(random) : 0;
    // A wider spread blurs more, which leaves the first frame the sharpest.
    const double spread = frame ? 0.4 : 0.25;  // of the four samples of a pixel
    Picture picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A small-angle rotation about the centre: a roll of 0.002 moves the left edge, 640 pixels
        // away, by 1.28 rows.
        const double u = x + dx - roll * (y - kHeight / 2), v = y + dy + roll * (x - kWidth / 2);
        Colour light = {};
        for (int i = 0; i < 4; ++i)
          light = light + scene(u + (i % 2 ? spread : -spread), v + (i / 2 ? spread : -spread), frame) * 0.25;
        const auto sense = [&](double value) {
          return static_cast<uint8_t>(std::clamp(value + noise(random), 0.0, 255.0));
        };
        picture.at(x, y) = {sense(light.r), sense(light.g), sense(light.b)};
      }
    }
    frames.push_back(toFrame(picture));
  }
  return frames;
}
