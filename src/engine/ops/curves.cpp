#include "vantil/engine/ops/curves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "concurrent/bands.h"
#include "engine/ops/image_arguments.h"
#include "image/convert/color_matrix.h"
#include "image/look_up.h"
#include "image/plane.h"
#include "vantil/base/raw_double.h"

namespace vtl {
namespace {

constexpr int kGroupColumns = 8;

template <class V>
using Rgb = std::array<V, 3>;

// ---- Curves: each maps a vector of bytes of one channel

struct TableCurves {
  Rgb<std::array<uint8_t, 256>> tables;

  template <class Bytes>
  VTL_INLINE Bytes operator()(Bytes levels, int channel) const {
    std::array<uint8_t, sizeof(Bytes)> bytes = std::bit_cast<decltype(bytes)>(levels);
    for (uint8_t& level : bytes) level = tables[channel][level];
    return std::bit_cast<Bytes>(bytes);
  }
};

/// One curve for all channels, linear between its values at every eighth level.
struct SampledCurve {
  std::array<uint8_t, 33> samples;

  template <class Bytes>
  VTL_INLINE Bytes operator()(Bytes levels, int) const {
    const Bytes step = levels >> 3;
    return simd::lerpQ7(simd::lookUp32(&samples[0], step), simd::lookUp32(&samples[1], step), (levels & 7) << 4);
  }
};

// ---- Colour conversion, in eighths of a level

template <class V>
VTL_INLINE V toLevel(V eighths) {
  return simd::clamp(simd::mulRoundQ15(eighths, kOneQ15 / 8), 0, 255);
}

/// What the chroma adds to the luma in each channel. In a group, the two terms of green are rounded separately.
template <bool kInGroup, class V>
VTL_INLINE Rgb<V> chromaOffsets(V storedU, V storedV) {
  constexpr int16_t kRedFromV = 22970, kGreenFromV = -11698, kGreenFromU = -5636, kBlueFromU = 29032;  // Q14
  const V u = (storedU - kNeutralChroma) * 16, v = (storedV - kNeutralChroma) * 16;
  const V green = kInGroup ? simd::mulRoundQ15(v, kGreenFromV) + simd::mulRoundQ15(u, kGreenFromU)
                           : simd::narrowRounded<15>(simd::mulAdd(v, kGreenFromV - V{}, u, kGreenFromU - V{}));
  return {simd::mulRoundQ15(v, kRedFromV), green, simd::mulRoundQ15(u, kBlueFromU)};
}

// Q14
constexpr Rgb<int16_t> kToLuma = {4898, 9617, 1867};
constexpr Rgb<int16_t> kToU = {-2768, -5423, 8192};
constexpr Rgb<int16_t> kToV = {8192, -6864, -1327};

/// `sixteenths` is a colour in sixteenths of a level.
template <class V>
VTL_INLINE V fromRgb(const Rgb<V>& sixteenths, const Rgb<int16_t>& weights, int16_t zeroLevel) {
  const auto term = [&](int channel) { return simd::mulRoundQ15(sixteenths[channel], weights[channel]); };
  return toLevel(term(0) + term(1) + term(2) + static_cast<int16_t>(zeroLevel * 8));
}

/// `make(channel)` for each channel.
template <class Make>
VTL_INLINE auto eachChannel(Make make) {
  return std::array{make(0), make(1), make(2)};
}

/// The curved luma of the pairs of pixels in `luma`. Their colours are whole levels away from it, so bytes will do.
template <class Curves, class Bytes, class V>
VTL_INLINE Bytes curvedLuma(const Curves& curves, const Rgb<V>& offsets, Bytes luma) {
  const auto curved = eachChannel([&](int channel) {
    const V offset = simd::mulRoundQ15(offsets[channel], kOneQ15 / 8), rise = simd::max(offset, V{});
    const auto twice = [](V levels) { return simd::reinterpret<uint8_t>(simd::reinterpret<uint16_t>(levels) * 0x101); };
    const Bytes levels = simd::subSaturated(simd::addSaturated(luma, twice(rise)), twice(rise - offset));
    return simd::reinterpret<uint16_t>(curves(levels, channel));
  });
  const auto first = eachChannel([&](int channel) { return simd::reinterpret<int16_t>(curved[channel] << 4 & 0xFF0); });
  const auto second =
      eachChannel([&](int channel) { return simd::reinterpret<int16_t>(curved[channel] >> 4 & 0xFF0); });
  return simd::joinBytePairs(fromRgb(first, kToLuma, 0), fromRgb(second, kToLuma, 0));
}

// ---- Blocks of 2 x 2 pixels

/// The upper and the lower luma row and their chroma row.
template <class Byte>
using BlockRows = std::array<Byte*, 3>;

/// In the groups of eight columns a block's chroma comes from its mean luma, after them from its top left pixel.
template <bool kInGroup, class Curves, int N>
VTL_INLINE void curveBlocks(simd::Lanes<N> lanes, const Curves& curves, bool vFirst, const BlockRows<uint8_t>& out,
                            const BlockRows<const uint8_t>& in, int x) {
  constexpr simd::Lanes<2 * N> kPixels;
  const auto upper = simd::load(kPixels, in[0] + x), lower = simd::load(kPixels, in[1] + x);
  const auto chroma = simd::loadBytePairs<int16_t>(lanes, in[2] + x);
  const auto offsets = chromaOffsets<kInGroup>(vFirst ? chroma[1] : chroma[0], vFirst ? chroma[0] : chroma[1]);
  simd::store(out[0] + x, curvedLuma(curves, offsets, upper));
  simd::store(out[1] + x, curvedLuma(curves, offsets, lower));

  const auto eighths = kInGroup ? simd::reinterpret<int16_t>(simd::sumPairs(upper) + simd::sumPairs(lower)) * 2
                                : simd::splitBytePairs<int16_t>(upper)[0] * 8;
  const auto colour = eachChannel([&](int channel) {
    const auto curved = curves(simd::reinterpret<uint8_t>(toLevel(eighths + offsets[channel])), channel);
    return simd::splitBytePairs<int16_t>(curved)[0] * 16;
  });
  simd::storeBytePairs(out[2] + x, fromRgb(colour, vFirst ? kToV : kToU, kNeutralChroma),
                       fromRgb(colour, vFirst ? kToU : kToV, kNeutralChroma));
}

/// A block after the last group, which may have only one column.
template <class Curves>
void curveTailBlock(const Curves& curves, bool vFirst, const BlockRows<uint8_t>& out,
                    const BlockRows<const uint8_t>& in, int x, int columns) {
  const std::array bytes = {columns, columns, 2};
  uint8_t block[3][2] = {};
  for (int row = 0; row < 3; ++row) std::copy_n(in[row] + x, bytes[row], block[row]);
  curveBlocks<false>(simd::Lanes<1>{}, curves, vFirst, {block[0], block[1], block[2]}, {block[0], block[1], block[2]},
                     0);
  for (int row = 0; row < 3; ++row) std::copy_n(block[row], bytes[row], out[row] + x);
}

template <class Byte>
BlockRows<Byte> blockRows(const vtl_Image& image, int y, int below) {
  return {plane<Byte>(image).row(y), plane<Byte>(image).row(below), plane<Byte>(image, 1).row(y / 2)};
}

template <class Curves>
vtl_Status applyCurves(vtl_ParallelExecutor* exec, const vtl_Image& dst, const vtl_Image& src, const Curves& curves) {
  if (!isSemiplanar420(src.format) || !isSemiplanar420(dst.format)) return VTL_STATUS_BAD_ARGUMENT;
  if (!havePlanes(dst, src) || !holds(dst, dst.format) || !contains(src, 0, 0, dst.width, dst.height) ||
      writesOverItsSource(dst, src, src.format))
    return VTL_STATUS_BAD_ARGUMENT;

  const bool vFirst = src.format == VTL_FORMAT_YVU420_SEMIPLANAR;
  const int grouped = dst.width - dst.width % kGroupColumns;
  return forEachBand(exec, evenBands(dst.height, bandCount(exec), 2), [&](Rows rows) {
    for (int y = rows.first; y < rows.end; y += 2) {
      const int below = std::min(y + 1, dst.height - 1);
      const auto out = blockRows<uint8_t>(dst, y, below);
      const auto in = blockRows<const uint8_t>(src, y, below);
      // The step works on copies, which the compiler need not read again after every byte written.
      simd::forEachVector<int16_t>(
          0, grouped / 2, [=](int block, auto lanes) { curveBlocks<true>(lanes, curves, vFirst, out, in, 2 * block); });
      for (int x = grouped; x < dst.width; x += 2)
        curveTailBlock(curves, vFirst, out, in, x, std::min(dst.width - x, 2));
    }
  });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_table(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src, const uint8_t lut[256]) {
  // Plane 0 is mapped as bytes. A frame's other planes are not touched, but they too must be in place or apart.
  const vtl_ImageFormat planes =
      dst->format == src->format && hasLumaPlane(dst->format) ? dst->format : vtl_ImageFormat{VTL_FORMAT_UINT8};
  if (!havePlanes(dst, src) || !holds(*dst, VTL_FORMAT_UINT8) ||
      !holds(*src, VTL_FORMAT_UINT8, dst->width, dst->height) || writesOverItsSource(*dst, *src, planes))
    return VTL_STATUS_BAD_ARGUMENT;
  const auto out = plane<uint8_t>(*dst);
  const auto in = plane<const uint8_t>(*src);
  return forEachStrip(pel, dst->height, [&](Rows rows) {
    for (int y : rows) lookUpRow(out.row(y), in.row(y), dst->width, lut);
  });
}

vtl_Status vtl_ImageStab4ImageFunc_gamma(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src,
                                         const double params[3]) {
  const double gain = params[0], gamma = params[1], offset = params[2];
  SampledCurve curve;
  for (size_t k = 0; k < curve.samples.size(); ++k) {
    const double power = vtl_RawDouble_incomplete_pow(k * 8.0 / 255.0, gamma);
    curve.samples[k] = truncateTo<uint8_t>(std::fma(gain * 255.0, power, offset));
  }
  return applyCurves(exec, *dst, *src, curve);
}

vtl_Status vtl_ImageStab4ImageFunc_gammaRGB(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src,
                                            const double red[4], const double green[4], const double blue[4]) {
  TableCurves curves;
  for (int channel = 0; channel < 3; ++channel) {
    const double* params = std::array{red, green, blue}[channel];
    const double gain = params[0], gamma = params[1], inputOffset = params[2], offset = params[3];
    for (int level = 0; level < 256; ++level) {
      const double power = vtl_RawDouble_incomplete_pow(level / 255.0 + inputOffset, gamma);
      curves.tables[channel][level] = truncateTo<uint8_t>(255.0 * std::fma(gain, power, offset));
    }
  }
  return applyCurves(exec, *dst, *src, curves);
}
