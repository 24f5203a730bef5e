#include "vantil/imageproc/adaptive_sharpen.h"

#include <optional>

#include "imageproc/filter/gauss_rows.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

/// Where the luma of a pair of pixels lies in plane 0.
struct LumaLayout {
  int first = 0, second = 1, bytesPerPair = 2;

  bool operator==(const LumaLayout&) const = default;
  bool isPlane() const { return bytesPerPair == 2; }
  bool alternates() const { return second - first == 2; }
  int byteOf(int x) const { return x / 2 * bytesPerPair + (x % 2 == 0 ? first : second); }

  /// The pixels of a row whose horizontal terms are rounded down.
  int flooredPixels(int width) const { return alternates() ? columnsOfGroupsWithin(width - 12) : 0; }

  /// The pixels at the start of a row that are blended in 16 bits.
  int groupedPixels(int width) const {
    return isPlane() ? groupedColumns(width) : alternates() ? ceilDiv(width / 8, 2) * 8 : 0;
  }
};

std::optional<LumaLayout> lumaLayout(vtl_ImageFormat format) {
  const FormatInfo& info = formatInfo(format);
  if (vtl_Image_isYuv422Interleaved(format)) return LumaLayout{info.indexOf('Y'), info.lastIndexOf('Y'), 4};
  if (hasLumaPlane(format) && format != VTL_FORMAT_YUV444_PLANAR) return LumaLayout{};
  return std::nullopt;
}

/// A ring row holds the row under the first kernel, and `width` further on under the second.
struct Blend {
  std::array<MirrorTaps<3>, 2> taps;
  int32_t amount;  // Q8
  int width;

  /// Whether 8 times the amount fits a lane.
  bool fitsLanes() const { return amount >= -4096 && amount < 4096; }

  /// In 16 bits: the blurs round each term, and their difference saturates at 64 grey levels.
  template <int N>
  VTL_INLINE auto grouped(simd::Lanes<N> lanes, const RowWindow<int16_t, 3>& window, int x) const {
    const auto blur = [&](int kernel) {
      return sumWithFlooredCentre(columnSums<int16_t>(lanes, window, x + kernel * width), taps[kernel]);
    };
    const auto gain = static_cast<int16_t>(8 * amount);
    const auto base = blur(0);
    // Two factors of -32768 have no product in a lane; one step less gives the largest there is.
    const auto difference =
        simd::clamp(simd::shiftLeftSaturated<4>(blur(1) - base), gain == INT16_MIN ? -INT16_MAX : INT16_MIN, INT16_MAX);
    const auto detail = simd::mulRoundQ15(difference, simd::splat<int16_t>(lanes, gain));
    return simd::narrowSaturated<uint8_t>(simd::addSaturated(base + 16, detail) >> kRowFractionBits);
  }

  uint8_t exact(const RowWindow<int16_t, 3>& window, int x) const {
    const auto blur = [&](int kernel) -> int64_t {
      return roundedSum<15>(columnSums<int16_t>(simd::Lanes<1>{}, window, x + kernel * width), taps[kernel])[0];
    };
    const int64_t base = blur(0);
    return saturate<uint8_t>(roundShift(base + roundShift((blur(1) - base) * amount, 8), kRowFractionBits));
  }
};

void blendRow(uint8_t* out, LumaLayout layout, RowWindow<int16_t, 3> window, Blend blend) {
  const int grouped = blend.fitsLanes() ? layout.groupedPixels(blend.width) : 0;
  simd::forEachVector<int16_t>(0, grouped, [&](int x, auto lanes) {
    const auto luma = blend.grouped(lanes, window, x);
    if (layout.isPlane()) return simd::store(out + x, luma);
    for (int i = 0; i < lanes; ++i) out[layout.byteOf(x + i)] = luma[i];
  });
  for (int x = grouped; x < blend.width; ++x) out[layout.byteOf(x)] = blend.exact(window, x);
}

vtl_Status sharpen(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, LumaLayout layout, double sigma1,
                   double sigma2, double amount) {
  const vtl_ImageFormat lumaFormat = layout.isPlane() ? vtl_ImageFormat{VTL_FORMAT_UINT8} : dst->format;
  if (!canFilter(*dst, *src, lumaFormat) || sharesOtherThanInPlace(*dst, *src, lumaFormat)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const auto out = plane<uint8_t>(*dst);
  const auto in = plane<const uint8_t>(*src);
  const int width = dst->width;
  const Blend blend = {{gaussTaps<3>(sigma1), gaussTaps<3>(sigma2)}, truncateTo(amount * 256), width};

  // Interleaved luma is first gathered at the end of its ring row.
  const int64_t rowLength = int64_t{2} * width + (layout.isPlane() ? 0 : ceilDiv(width, 2));
  const auto filterRow = [&](int16_t* row, int y) {
    const uint8_t* luma = in.row(y);
    if (!layout.isPlane()) {
      auto* gathered = reinterpret_cast<uint8_t*>(row + 2 * width);
      for (int x = 0; x < width; ++x) gathered[x] = luma[layout.byteOf(x)];
      luma = gathered;
    }
    for (int kernel : {0, 1}) {
      gaussRow7<1>(row + kernel * width, luma, width, blend.taps[kernel], layout.flooredPixels(width));
    }
  };
  return filterThroughRings<int16_t, 3>(
      self->heap, self->executor, ringBands(dst->height, workerCount(self->executor)), rowLength, filterRow,
      [&](int y, const auto& window) { blendRow(out.row(y), layout, window, blend); });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_filterAdaSharp7x7_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                 double sigma1, double sigma2, double amount) {
  const auto layout = lumaLayout(src->format);
  if (!layout || layout != lumaLayout(dst->format)) return VTL_STATUS_UNSUPPORTED;
  return sharpen(self, dst, src, *layout, sigma1, sigma2, amount);
}

vtl_Status vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                     double sigma1, double sigma2, double amount) {
  return sharpen(self, dst, src, LumaLayout{}, sigma1, sigma2, amount);
}
