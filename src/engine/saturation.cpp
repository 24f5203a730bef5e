/*
 * Strengthens or weakens colour by moving chroma bytes away from or towards neutral in Q10. One
 * function computes each byte with vectors, the other looks it up in a table built once per call.
 */
#include "engine/saturation.h"

#include <algorithm>
#include <cstring>

#include "base/simd.h"
#include "concurrent/bands.h"
#include "image/convert/color_matrix.h"
#include "image/look_up.h"

namespace vtl {
namespace {

// The half makes the closing >> 10 round to nearest instead of down.
constexpr int kNeutralAndHalf = kNeutralChroma * kOneQ10 + kOneQ10 / 2;

/// Beyond this gain every colour saturates alike, and products still fit their types.
int limited(int saturation) { return std::clamp(saturation, -256 * kOneQ10, 256 * kOneQ10); }

}  // namespace

vtl_Status scaleChroma(vtl_ParallelExecutor* executor, Plane<uint8_t> dst, Plane<const uint8_t> src, int saturation) {
  if (saturation == kOneQ10) {
    // In place, a gain of one leaves nothing to do, and memcpy must not get overlapping rows.
    if (dst.data == src.data) return VTL_STATUS_OK;
    return forEachRow(executor, dst.height, [&](int y) { std::memcpy(dst.row(y), src.row(y), dst.width); });
  }
  return forEachRow(executor, dst.height, [&, gain = limited(saturation)](int y) {
    uint8_t* out = dst.row(y);
    const uint8_t* in = src.row(y);
    simd::forEachVector<int16_t>(0, dst.width, [&](int x, auto lanes) {
      const auto colour = simd::widen(simd::loadAs<int16_t>(lanes, in + x) - kNeutralChroma);
      simd::storeSaturated(out + x, simd::narrow((colour * gain + kNeutralAndHalf) >> 10));
    });
  });
}

vtl_Status curveChroma(vtl_ParallelExecutor* executor, Plane<uint8_t> chroma, int saturation) {
  uint8_t table[256];
  for (int value = 0; value < 256; ++value) {
    const int64_t scaled = std::abs(value - kNeutralChroma) * limited(saturation);
    // The branches meet at 8192, eight levels from neutral. At a gain of one a distance of 4 is
    // 4096, and 4096 * 4096 >> 13 = 2048 leaves 2, while a distance of 20 stays 20.
    const int64_t curved = std::min(scaled * scaled >> 13, scaled);
    table[value] = saturate<uint8_t>((kNeutralAndHalf + (value < kNeutralChroma ? -curved : curved)) >> 10);
  }
  return forEachRow(executor, chroma.height,
                    [&](int y) { lookUpRow(chroma.row(y), chroma.row(y), chroma.width, table); });
}

}  // namespace vtl
