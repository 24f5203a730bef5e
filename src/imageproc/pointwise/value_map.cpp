/*
 * Stretches a range of INT32 or FLOAT samples linearly over the byte values, or sends bytes
 * through a lookup table. Each entry deals with empty images, has canMap check the operands and
 * then gives mapToBytes a rule for one pixel. Only the table lookup passes on the executor.
 */
#include "vantil/imageproc/value_map.h"

#include <span>

#include "concurrent/bands.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

constexpr int kTableSize = 256;
constexpr int kLongestIgnoredTable = 32;

/// dst = rule(src) for each pixel of `dst`.
template <class T, class Rule>
vtl_Status mapToBytes(vtl_ParallelExecutor* executor, const vtl_Image& dst, const vtl_Image& src, Rule rule) {
  return forEachRow(executor, dst.height, [&](int y) {
    const T* in = plane<const T>(src).row(y);
    std::transform(in, in + dst.width, plane<uint8_t>(dst).row(y), rule);
  });
}

/// Whether both images have the pixels of `dst`, and writing them changes no byte still to be read. Only bytes into
/// bytes may be in place.
bool canMap(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat srcFormat) {
  return havePlanes(dst) && holds(dst, VTL_FORMAT_UINT8, 0, 0, dst.width, dst.height) && covers(src, srcFormat, dst) &&
         !writesOverItsSource(dst, VTL_FORMAT_UINT8, src, srcFormat);
}

template <class T>
struct Range {
  T low, high;
};

/// The given range if it is one, else that of the samples under `dst`.
template <class T>
Range<T> rangeOf(const vtl_Image& dst, const vtl_Image& src, int32_t low, int32_t high) {
  // Equal limits count as no range, so passing 0 and 0 asks for the measured one.
  if (high > low) return {static_cast<T>(low), static_cast<T>(high)};
  const auto samples = plane<const T>(src);
  // Reads a sample unconditionally, so callers must have ruled out an empty dst and checked src.
  Range<T> range = {samples.at(0, 0), samples.at(0, 0)};
  for (int y = 0; y < dst.height; ++y) {
    for (const T sample : std::span(samples.row(y), dst.width)) {
      // The running limit goes first because std::min and std::max return their first argument
      // when a comparison with NaN fails; a NaN after the first sample is thus passed over.
      range = {std::min(range.low, sample), std::max(range.high, sample)};
    }
  }
  return range;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_ImageInt32_toUint8(vtl_ImageProc*, vtl_Image* dst, const vtl_Image* src, int32_t low,
                                            int32_t high) {
  if (isEmpty(*dst)) return VTL_STATUS_OK;
  if (!canMap(*dst, *src, VTL_FORMAT_INT32)) return VTL_STATUS_BAD_ARGUMENT;
  const Range range = rangeOf<int32_t>(*dst, *src, low, high);
  // 64 bits, as the extent of a full INT32 range is 2^32 - 1.
  const int64_t base = range.low, extent = range.high - base;

  constexpr int kScaleBits = 12;
  constexpr int64_t kFullScale = 256 << kScaleBits;
  if (extent > kFullScale) {  // the scale would be 0
    return mapToBytes<int32_t>(nullptr, *dst, *src,
                               [=](int32_t v) { return saturate<uint8_t>((v - base) * 256 / extent); });
  }
  // For a range of 0 to 1000 the scale is 1048, and 500 becomes 524000 >> 12 = 127. The top of a
  // range can reach 256, which saturate brings to 255. An extent of 0 turns every pixel into 0.
  const int64_t scale = extent == 0 ? 0 : kFullScale / extent;
  return mapToBytes<int32_t>(nullptr, *dst, *src,
                             [=](int32_t v) { return saturate<uint8_t>((v - base) * scale >> kScaleBits); });
}

vtl_Status vtl_ImageProc_ImageFloat_toUint8(vtl_ImageProc*, vtl_Image* dst, const vtl_Image* src, int32_t low,
                                            int32_t high) {
  if (isEmpty(*dst)) return VTL_STATUS_OK;
  if (!canMap(*dst, *src, VTL_FORMAT_FLOAT)) return VTL_STATUS_BAD_ARGUMENT;
  Range range = rangeOf<float>(*dst, *src, low, high);

  constexpr double kNarrowest = 1e-9;
  if (range.high - range.low < kNarrowest) range.high = static_cast<float>(range.low + kNarrowest);
  const float extent = range.high - range.low;
  // Near a low of 1 the added 1e-9 is lost in rounding to float, so the extent can still be 0.
  // Samples above low then give infinity and those equal to it NaN before truncateTo.
  const float scale = extent == 0 ? std::numeric_limits<float>::infinity() : 255 / extent;
  // The factor is 255 here, not 256: in a range of 0 to 2, a sample of 1 gives 127.5 and is stored
  // as 127.
  return mapToBytes<float>(nullptr, *dst, *src, [=](float v) { return truncateTo<uint8_t>((v - range.low) * scale); });
}

vtl_Status vtl_ImageProc_table(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, const uint8_t* table,
                               int32_t length) {
  if (dst->format != VTL_FORMAT_UINT8 || src->format != VTL_FORMAT_UINT8) return VTL_STATUS_UNSUPPORTED;
  // Such a short table, or a length of 0 or less, reports success but leaves dst unwritten. The
  // status does not tell the two outcomes apart.
  if (length <= kLongestIgnoredTable) return VTL_STATUS_OK;
  if (length > kTableSize) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(*dst)) return VTL_STATUS_OK;
  if (!canMap(*dst, *src, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
  return mapToBytes<uint8_t>(self->executor, *dst, *src, [table](uint8_t v) { return table[v]; });
}
