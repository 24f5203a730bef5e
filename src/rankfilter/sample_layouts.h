// Where the samples that a rank filter works on lie in a row of bytes, and where its results go.
//
// A layout loads and stores `kLanes` samples or a single one, from sample `x` on. A pixel has `kChannels` samples, and
// takes `kPixelBytes` in the source.
#pragma once

#include <limits>

#include "base/simd.h"

namespace vtl::rank {

/// Rows of nothing but samples.
template <class T, int Channels = 1>
struct Packed {
  static constexpr int kChannels = Channels;
  static constexpr int kPixelBytes = Channels * sizeof(T);
  /// Always four floats: the median treats NaNs by groups of four columns.
  static constexpr int kLanes = std::is_floating_point_v<T> ? 4 : simd::kFull<T>;

  VTL_INLINE static auto load(auto lanes, const uint8_t* row, int x) {
    return simd::load(lanes, reinterpret_cast<const T*>(row) + x);
  }

  VTL_INLINE static void store(uint8_t* row, int x, auto samples) {
    // Processors differ in which NaN they hand on.
    if constexpr (std::is_floating_point_v<T>) {
      samples = samples == samples ? samples : std::numeric_limits<T>::quiet_NaN();
    }
    simd::store(reinterpret_cast<T*>(row) + x, samples);
  }
};

/// Luma at byte `Offset` of each pixel of interleaved YUV. Results go between the chroma bytes of such a row.
template <int PixelBytes, int Offset>
struct InterleavedLuma {
  static constexpr int kChannels = 1;
  static constexpr int kPixelBytes = PixelBytes;
  static constexpr int kLanes = 16;

  VTL_INLINE static auto load(auto lanes, const uint8_t* row, int x) {
    if constexpr (decltype(lanes)::value == kLanes) {
      return simd::loadInterleaved<PixelBytes>(row + x * PixelBytes)[Offset];
    } else {
      return simd::load(lanes, row + x * PixelBytes + Offset);
    }
  }

  VTL_INLINE static void store(uint8_t* row, int x, auto luma) {
    if constexpr (sizeof luma == kLanes) {
      auto components = simd::loadInterleaved<PixelBytes>(row + x * PixelBytes);
      components[Offset] = luma;
      simd::storeInterleaved(row + x * PixelBytes, components);
    } else {
      simd::store(row + x * PixelBytes + Offset, luma);
    }
  }
};

/// The same source, with the results in a row of luma alone.
template <class Source>
struct ToUint8 : Source {
  VTL_INLINE static void store(uint8_t* row, int x, auto luma) { simd::store(row + x, luma); }
};

using Uint8 = Packed<uint8_t>;
using Uint16 = Packed<uint16_t>;
using Int32 = Packed<int32_t>;
using Float = Packed<float>;
using Rgb888 = Packed<uint8_t, 3>;
using Yuv422YuyvYvyu = InterleavedLuma<2, 0>;
using Yuv422VyuyUyvy = InterleavedLuma<2, 1>;
using Yuv444YuvYvu = InterleavedLuma<3, 0>;
using Yuv444UyvVyu = InterleavedLuma<3, 1>;
using Yuv444UvyVuy = InterleavedLuma<3, 2>;

}  // namespace vtl::rank
