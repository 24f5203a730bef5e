/*
 * Splits stretches of image rows into component arrays and joins them again. The constructor works
 * out which component each byte of a plane's unit holds; reading and writing then turn these roles
 * into pointers and hand them to the loop for the unit's size. A shared walk over the planes finds
 * the row and the number of units, and leaves out chroma on rows that have none. Interleaved 4:2:2
 * needs a second step for its two lumas per unit, and RGB565 bypasses the roles, as its components
 * are not whole bytes.
 */
#include "image/convert/pixel_run.h"

#include <cstring>

#include "base/simd.h"

namespace vtl {
namespace {

/// What a byte of a unit holds. The first three are a run's components.
enum Role { kRedOrLuma, kGreenOrU, kBlueOrV, kAlpha, kLeftLuma, kRightLuma, kRoleCount };

constexpr int kPairCapacity = PixelRun::kCapacity / 2;

// As long as a full run, so that interleave can read alpha like any other stream.
constexpr auto kOpaque = [] {
  std::array<uint8_t, PixelRun::kCapacity> alpha = {};
  alpha.fill(255);
  return alpha;
}();

// A repeated Y marks a unit of two pixels: Y, U, Y, V gives kLeftLuma, kGreenOrU, kRightLuma,
// kBlueOrV. A single Y is an ordinary first component.
Role roleOf(const FormatInfo& format, int position) {
  const char letter = format.order[position];
  if (letter == 'Y' && format.indexOf('Y') != format.lastIndexOf('Y')) {
    return position == format.indexOf('Y') ? kLeftLuma : kRightLuma;
  }
  if (letter == 'R' || letter == 'Y') return kRedOrLuma;
  if (letter == 'G' || letter == 'U') return kGreenOrU;
  return letter == 'A' ? kAlpha : kBlueOrV;
}

/// Where each byte of a unit comes from, or goes to.
template <class Byte>
using Streams = std::array<Byte*, 4>;

// Vectors are used only while 16 whole units remain, so nothing is written past the run. The rest
// goes byte by byte: with N = 3 and count = 20 it starts at byte 48, and byte 50 comes from stream
// 50 % 3 = 2 at index 50 / 3 = 16.
template <size_t N>
void interleave(uint8_t* out, Streams<const uint8_t> in, int count) {
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    simd::Components<N> components;
    for (size_t i = 0; i < N; ++i) components[i] = simd::load(simd::Lanes<16>{}, in[i] + x);
    simd::storeInterleaved(out + N * x, components);
  }
  for (size_t byte = N * x; byte < N * count; ++byte) out[byte] = in[byte % N][byte / N];
}

template <size_t N>
void deinterleave(Streams<uint8_t> out, const uint8_t* in, int count) {
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const auto components = simd::loadInterleaved<N>(in + N * x);
    for (size_t i = 0; i < N; ++i) simd::store(out[i] + x, components[i]);
  }
  for (size_t byte = N * x; byte < N * count; ++byte) out[byte % N][byte / N] = in[byte];
}

void unpackRgb565(PixelRun& run, const uint16_t* words, int count) {
  simd::forEachVector<uint16_t>(0, count, [&](int x, auto lanes) {
    const auto pixel = simd::load(lanes, words + x);
    // The bits that RGB565 lacks stay zero instead of repeating the upper ones: 0xFFFF becomes
    // 248, 252, 248.
    simd::store(run.component[0] + x, (pixel >> 8) & 0xF8);
    simd::store(run.component[1] + x, (pixel >> 3) & 0xFC);
    simd::store(run.component[2] + x, (pixel << 3) & 0xF8);
  });
}

void packRgb565(uint16_t* words, const PixelRun& run, int count) {
  simd::forEachVector<uint16_t>(0, count, [&](int x, auto lanes) {
    const auto component = [&](int i) { return simd::loadAs<uint16_t>(lanes, run.component[i] + x); };
    // The low 3, 2 and 3 bits are cut off, not rounded, so a word that was unpacked and left alone
    // packs to the same word.
    simd::store(words + x, (component(0) >> 3) << 11 | (component(1) >> 2) << 5 | component(2) >> 3);
  });
}

}  // namespace

RunAccess::RunAccess(const vtl_Image& image) : format_(image.format) {
  const FormatInfo& format = formatInfo(format_);
  for (int i = 0; i < format.layout.planeCount(); ++i) {
    // In a plane of single bytes the plane's index is itself the role: plane 1 fills component 1.
    // This needs the first three roles to keep their values 0, 1 and 2.
    planes_[i] = {plane<uint8_t>(image, i), format.layout.planes[i], {i}};
    // Wider units go by the letters of the format's order, so a chroma plane of V before U gets
    // the roles 2 and 1.
    if (planes_[i].layout.bytesPerUnit == 1) continue;
    for (int byte = 0; byte < std::ssize(format.order); ++byte) planes_[i].roles[byte] = roleOf(format, byte);
  }
}

/// Calls `move(plane, firstByte, unitCount)` for each plane that has a row starting at `y`.
template <class Move>
void RunAccess::forEachPlane(int x, int y, int count, Move move) const {
  for (const PlaneAccess& access : planes_) {
    const PlaneLayout layout = access.layout;
    // Entries of planes_ that the format does not use have units of zero bytes and end the walk.
    // So does the first plane without a row at y: in 4:2:0 at y = 5, plane 0 is visited and the
    // walk stops before the chroma.
    if (layout.bytesPerUnit == 0 || y % (1 << layout.log2Height) != 0) return;
    // Rounded up, so that an odd last pixel keeps its chroma: 5 pixels at half width are 3 units.
    const int units = (count + (1 << layout.log2Width) - 1) >> layout.log2Width;
    move(access, access.bytes.row(y >> layout.log2Height) + layout.rowBytes(x), units);
  }
}

void RunAccess::read(PixelRun& run, int x, int y, int count) const {
  // Alpha is read only to be dropped here. It can share its place with the left lumas, since a
  // unit of two lumas, U and V has no byte left for alpha.
  uint8_t spare[PixelRun::kCapacity];
  uint8_t* const byRole[kRoleCount] = {run.component[0],     run.component[1], run.component[2], spare, spare,
                                       spare + kPairCapacity};
  forEachPlane(x, y, count, [&](const PlaneAccess& access, const uint8_t* in, int units) {
    if (format_ == VTL_FORMAT_RGB565) return unpackRgb565(run, reinterpret_cast<const uint16_t*>(in), units);
    const auto& roles = access.roles;
    const Streams<uint8_t> out = {byRole[roles[0]], byRole[roles[1]], byRole[roles[2]], byRole[roles[3]]};
    switch (access.layout.bytesPerUnit) {
      case 1: std::memcpy(out[0], in, units); return;
      case 2: return deinterleave<2>(out, in, units);
      case 3: return deinterleave<3>(out, in, units);
    }
    deinterleave<4>(out, in, units);
    // Joins the two lumas of each pair in pixel order. This writes 2 * units bytes, which for 5
    // pixels is 6, and still fits because kCapacity is even.
    if (access.layout.log2Width) interleave<2>(run.component[0], {byRole[kLeftLuma], byRole[kRightLuma]}, units);
  });
}

void RunAccess::write(const PixelRun& run, int x, int y, int count) const {
  uint8_t left[kPairCapacity], right[kPairCapacity];
  const uint8_t* const byRole[kRoleCount] = {
      run.component[0], run.component[1], run.component[2], kOpaque.data(), left, right};
  forEachPlane(x, y, count, [&](const PlaneAccess& access, uint8_t* out, int units) {
    if (format_ == VTL_FORMAT_RGB565) return packRgb565(reinterpret_cast<uint16_t*>(out), run, units);
    const auto& roles = access.roles;
    const Streams<const uint8_t> in = {byRole[roles[0]], byRole[roles[1]], byRole[roles[2]], byRole[roles[3]]};
    switch (access.layout.bytesPerUnit) {
      case 1: std::memcpy(out, in[0], units); return;
      case 2: return interleave<2>(out, in, units);
      case 3: return interleave<3>(out, in, units);
    }
    // Must come before the interleave, which reads left and right through the pointers in `in`.
    // For an odd count the luma after the last pixel is written too, so the run has to hold a
    // fitting value there.
    if (access.layout.log2Width) deinterleave<2>({left, right}, run.component[0], units);
    interleave<4>(out, in, units);
  });
}

// One stream given three times makes gray pixels; `out` needs room for 3 * count bytes.
void triplicate(uint8_t* out, const uint8_t* in, int count) { interleave<3>(out, {in, in, in}, count); }

}  // namespace vtl
