// Bilinear samples at equal steps along a straight line through a source plane: the arithmetic of the warps.
//
// The "inside" forms test nothing: both ends of the line must be inside the source by kInsideMargin. The guarded forms
// take any line, copy the last column and row, and leave the output alone where there is no source.
#pragma once

#include <cstdint>

#include "image/plane.h"

namespace vtl {

/// The most luma samples, or chroma bytes, of one line.
constexpr int kMaxLineBytes = 256;

/// So many bytes of a line share their two source rows, where they can.
constexpr int kRunBytes = 8;

constexpr int kInsideMargin = 7;

/// A plane whose width counts samples, be they single bytes or pairs.
using SamplePlane = Plane<const uint8_t>;

/// A position in a source, Q15.
struct SourcePoint {
  int64_t x, y;

  int64_t column() const { return x >> 15; }
  int64_t row() const { return y >> 15; }

  /// Whether there is a row below it, and `margin` columns to its right.
  bool inside(const SamplePlane& src, int margin) const {
    return x >= 0 && y >= 0 && column() < src.width - margin && row() < src.height - 1;
  }
};

struct SourceLine {
  SourcePoint start;
  int64_t dx, dy;  // Q15

  SourcePoint at(int k) const { return {start.x + k * dx, start.y + k * dy}; }
  SourceLine from(int k) const { return {at(k), dx, dy}; }

  bool staysInside(const SamplePlane& src, int count, int margin) const {
    return start.inside(src, margin) && at(count).inside(src, margin);
  }
};

/// How many bits of a position's fraction the samples outside runs use.
enum class Fractions { k7Bit, k15Bit };

void sampleLumaInside(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count);
void sampleLumaInsideWithoutRuns(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count);
void sampleLumaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count, Fractions fractions);

/// An odd number of `bytes` is rounded up to whole pairs. Bit i of the result says that bytes 8i to 8i + 7 were no run.
uint32_t sampleChromaInside(uint8_t* out, const SamplePlane& src, const SourceLine& line, int bytes);
void sampleChromaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int bytes);

}  // namespace vtl
