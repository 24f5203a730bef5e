// Any 8-bit RGB or YUV format as separate components. Conversions work on short runs of these, which stay in the
// first-level cache, so that their arithmetic is compiled once for all layouts and byte orders.
#pragma once

#include <array>
#include <cstdint>

#include "image/plane.h"

namespace vtl {

/// Part of a row: R, G and B, or Y, U and V with the chroma as sparse as its format has it. Arithmetic may run past
/// the last pixel to the end of a vector.
struct PixelRun {
  static constexpr int kCapacity = 512;

  alignas(32) uint8_t component[3][kCapacity] = {};
};

/// Moves runs out of or into an image. A run starts on a whole chroma sample. The chroma planes of 4:2:0 are touched
/// on even rows only.
class RunAccess {
 public:
  explicit RunAccess(const vtl_Image& image);

  void read(PixelRun& run, int x, int y, int count) const;

  /// Alpha is written as opaque. Interleaved 4:2:2 is written in whole pairs.
  void write(const PixelRun& run, int x, int y, int count) const;

 private:
  struct PlaneAccess {
    Plane<uint8_t> bytes;
    PlaneLayout layout;
    std::array<int, 4> roles;  // of the bytes of a unit
  };

  template <class Move>
  void forEachPlane(int x, int y, int count, Move move) const;

  vtl_ImageFormat format_;
  std::array<PlaneAccess, 3> planes_ = {};
};

/// Writes each of `count` bytes three times over.
void triplicate(uint8_t* out, const uint8_t* in, int count);

}  // namespace vtl
