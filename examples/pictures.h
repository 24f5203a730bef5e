// Picture files, and the NV21 frames that a camera would deliver instead. Failures are thrown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Rgb = std::array<uint8_t, 3>;

struct Picture {
  Picture(int columns, int rows) : width(columns), height(rows), pixels(static_cast<size_t>(columns) * rows) {}
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  int width, height;
  std::vector<Rgb> pixels;
};

/// NV21 with even sides and tight rows, in full-range BT.601.
struct Frame {
  Frame(int columns, int rows)
      : width(columns), height(rows), luma(static_cast<size_t>(columns) * rows), chroma(luma.size() / 2) {}

  int width, height;
  std::vector<uint8_t> luma, chroma;
};

Picture readPicture(const std::string& path);
void writePng(const std::string& path, const Picture& picture);

/// Drops an odd last row or column.
Frame toFrame(const Picture& picture);
Picture toPicture(const Frame& frame);

/// The same cut from the middle of two pictures, pixel for pixel.
Picture middlesSideBySide(const Picture& left, const Picture& right);
