/*
 * Shrinks images by averaging the source area under each output pixel. Most formats go through
 * shrinkPlane, which weighs partly covered source pixels by an Extent for each axis and divides by
 * the covered area in meanOf. RGB888 averages whole blocks instead, and vtl_ImageProc_shrink2 is a
 * separate 2:1 path for semiplanar images that averages luma but picks single chroma pairs. Planes
 * are worked in bands on the context's executor, except for RGB888, which stays on the calling
 * thread.
 */
#include "vantil/imageproc/shrink.h"

#include "base/try.h"
#include "concurrent/bands.h"
#include "imageproc/geometry/resize_core.h"
#include "imageproc/operands.h"

static_assert(sizeof(vtl_ImageProcShrinkTask) == 40);

namespace vtl {
namespace {

/// From this many source pixels on, a reciprocal would cost 8-bit means more than a grey level.
constexpr int64_t kLargeArea = 128;

/// The source pixels between two Q15 positions, with weights in 1/256 pixel.
struct Extent {
  static constexpr int kWhole = 256;

  // From 0 to 49152, or 1.5 pixels, gives pixels 0 and 1 with weights 256 and 128. If both ends
  // lie in one pixel, it counts twice in weigh() and in length() alike, so the mean still holds.
  Extent(int64_t from, int64_t to)
      : first(static_cast<int>(from >> 15)),
        last(static_cast<int>(to >> 15)),
        firstWeight(kWhole - (from >> 7) % kWhole),
        lastWeight((to >> 7) % kWhole) {}

  int64_t length() const { return firstWeight + int64_t{kWhole} * std::max(last - first - 1, 0) + lastWeight; }

  template <class Sum, class SampleAt>
  Sum weigh(SampleAt sampleAt) const {
    Sum inner = 0;
    for (int i = first + 1; i < last; ++i) inner += sampleAt(i);
    return static_cast<Sum>(sampleAt(first)) * firstWeight + inner * kWhole +
           static_cast<Sum>(sampleAt(last)) * lastWeight;
  }

  int first, last;
  int firstWeight, lastWeight;
};

/// `area` is in 1/65536 pixel.
template <class T>
T meanOf(int64_t sum, int64_t area) {
  if (area >= kLargeArea << 16) return static_cast<T>((sum + area / 2) / area);
  // For 4 whole pixels the area is 262144 and the reciprocal 4096; at a value of 100 the sum is
  // 26214400, and the product shifted by 30 gives 100. A byte sum is at most 255 times the area,
  // so the product stays below 2^38.
  return saturate<T>(roundShift(sum * ((1 << 30) / static_cast<int32_t>(area)), 30));
}

template <class T>
T meanOf(double sum, int64_t area) {
  if constexpr (std::is_integral_v<T>) {
    return roundTo<T>(sum / static_cast<double>(area));
  } else {
    return static_cast<T>(sum / static_cast<double>(area));
  }
}

/// Plane 1 is the chroma pairs, with half of each side rounded down.
template <class T, int Index = 0>
vtl_Status shrinkPlane(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& src) {
  using Sum = std::conditional_t<sizeof(T) == 1, int64_t, double>;
  constexpr int kChannels = 1 + Index;
  const auto out = planeOfSize<T>(dst, dst.width >> Index, dst.height >> Index, Index);
  const auto in = planeOfSize<const T>(src, src.width >> Index, src.height >> Index, Index);
  // Tested before the source: with both planes empty there is nothing to write, and the call
  // succeeds.
  if (out.empty()) return VTL_STATUS_OK;
  if (in.empty()) return VTL_STATUS_FAILURE;

  // The -1 keeps the last edge short of the source's end, so no column past it is read. For 4
  // columns to 2 the step is 65535: output 0 takes pixel 0 whole and 255/256 of pixel 1, and
  // output 1 takes the other 1/256, pixel 2 whole and 255/256 of pixel 3.
  const int64_t step = (int64_t{in.width} * kOneQ15 - 1) / out.width;
  // Row edges are divided out one by one, so they do not gather the error of a truncated step.
  // With one output row the first edge comes to -1, which the maximum lifts to 0.
  const auto rowEdge = [&](int64_t y) { return std::max<int64_t>((y * in.height * kOneQ15 - 1) / out.height, 0); };
  return forEachBand(self->executor, eightBands(out.height), [&](Rows rows) {
    for (int y : rows) {
      const Extent down(rowEdge(y), rowEdge(y + 1));
      for (int x = 0; x < out.width; ++x) {
        const Extent across(x * step, (x + 1) * step);
        for (int c = 0; c < kChannels; ++c) {
          const auto rowSum = [&](int j) {
            return across.weigh<Sum>([&](int i) { return in.at(i * kChannels + c, j); });
          };
          out.at(x * kChannels + c, y) = meanOf<T>(down.weigh<Sum>(rowSum), across.length() * down.length());
        }
      }
    }
  });
}

/// Whether the source has no samples for a destination that has some, in a plane whose sides are halved `shift` times.
bool lacksSamples(const vtl_Image& dst, const vtl_Image& src, int shift) {
  const bool dstEmpty = (dst.width >> shift) <= 0 || (dst.height >> shift) <= 0;
  const bool srcEmpty = (src.width >> shift) <= 0 || (src.height >> shift) <= 0;
  return !dstEmpty && srcEmpty;
}

constexpr bool isShrinkPair(vtl_ImageFormat dst, vtl_ImageFormat src) {
  const bool ofItsOwn =
      dst == VTL_FORMAT_UINT16 || dst == VTL_FORMAT_INT32 || dst == VTL_FORMAT_FLOAT || dst == VTL_FORMAT_RGB888;
  return isLumaPair(dst, src) || (dst == src && ofItsOwn);
}

void shrinkRgb(const vtl_Image& dst, const vtl_Image& src) {
  if (isEmpty(dst)) return;
  const auto out = plane<uint8_t>(dst);
  const auto in = plane<const uint8_t>(src);
  // Blocks are whole pixels: 10 columns to 3 gives blocks of 3, and column 9 is not read. A
  // destination larger than the source gives a block side of 0, so the area and sum are 0 and the
  // output is 0.
  const int blockWidth = src.width / dst.width, blockHeight = src.height / dst.height;
  const int64_t area = int64_t{blockWidth} * blockHeight;
  const int64_t reciprocal = area > 0 ? kOneQ15 / area : 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int64_t sum = 0;
      for (int j = 0; j < blockHeight; ++j) {
        // `x` counts bytes here. Byte 7 is channel 1 of pixel 2, and with blocks 2 wide it reads
        // bytes 13 and 16 of each source row.
        for (int i = 0; i < blockWidth; ++i) sum += in.at((x / 3 * blockWidth + i) * 3 + x % 3, y * blockHeight + j);
      }
      out.at(x, y) =
          static_cast<uint8_t>(area >= kLargeArea ? (sum + area / 2) / area : roundShift(sum * reciprocal, 15));
    }
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_shrinkImage(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (!isShrinkPair(dst->format, src->format)) return VTL_STATUS_FAILURE;
  if (!covers(*dst, dst->format, *dst) || !covers(*src, dst->format, *src)) return VTL_STATUS_BAD_ARGUMENT;
  if (shareBytes(*dst, dst->format, *src, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  if (isLumaPair(dst->format, src->format)) {
    // A source with a side of 1 has no chroma, which a larger destination may need; decided before the luma is written.
    if (isSemiplanar420(dst->format) && lacksSamples(*dst, *src, 1)) return VTL_STATUS_FAILURE;
    VTL_TRY(shrinkPlane<uint8_t>(self, *dst, *src));
    if (isSemiplanar420(dst->format)) VTL_TRY(shrinkPlane<uint8_t, 1>(self, *dst, *src));
    completeOddChroma(*dst);
    return VTL_STATUS_OK;
  }
  switch (dst->format) {
    case VTL_FORMAT_UINT16: return shrinkPlane<uint16_t>(self, *dst, *src);
    case VTL_FORMAT_INT32: return shrinkPlane<int32_t>(self, *dst, *src);
    case VTL_FORMAT_FLOAT: return shrinkPlane<float>(self, *dst, *src);
    case VTL_FORMAT_RGB888:
      // shrinkRgb returns no status, so the test that shrinkPlane makes for itself is made here.
      if (isEmpty(*src) && !isEmpty(*dst)) return VTL_STATUS_FAILURE;
      shrinkRgb(*dst, *src);
      return VTL_STATUS_OK;
    default: return VTL_STATUS_FAILURE;
  }
}

vtl_Status vtl_ImageProc_shrink2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  constexpr int kMostBands = 16;
  if (!isSemiplanar420(src->format) || !isSemiplanar420(dst->format)) return VTL_STATUS_UNSUPPORTED;
  // A destination smaller than half is accepted; its luma is then the mean of the source's top
  // left corner, twice its size.
  if (dst->width > src->width / 2 || dst->height > src->height / 2) return VTL_STATUS_BAD_ARGUMENT;
  if (!holdTheirPixels(*dst, *src) || shareBytes(*dst, dst->format, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
  const auto luma = plane<uint8_t>(*dst), chroma = plane<uint8_t>(*dst, 1);
  const auto srcLuma = plane<const uint8_t>(*src), srcChroma = plane<const uint8_t>(*src, 1);
  const Bands bands = evenBands(dst->height, std::min(workerCount(self->executor), kMostBands));
  return forEachBand(self->executor, bands, [&](Rows rows) {
    for (int y : rows) {
      // With no bias the mean is rounded down: 1, 2, 2 and 2 give 7 >> 2 = 1.
      halveRow<1>(luma.row(y), srcLuma.row(2 * y), srcLuma.row(2 * y + 1), luma.width, 0);
      // Chroma row y / 2 is written with the even luma row alone, so two bands never write the
      // same one, wherever they are cut. Its source is chroma row y, of which every second pair is
      // copied unaveraged.
      if (y % 2 != 0) continue;
      for (int x = 0; x < chroma.width; x += 2) std::memcpy(&chroma.at(x, y / 2), &srcChroma.at(2 * x, y), 2);
    }
  });
}

// Always succeeds, as it only stores the pointers; nothing about the images is checked here.
vtl_Status vtl_ImageProc_shrinkaverageImageUint8_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                         vtl_Image* dst, const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_shrinkaverageImageUint16_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                          vtl_Image* dst, const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_shrinkaverageImageUV_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                      vtl_Image* dst, const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_shrinkaverageImageInt32_setArgs(vtl_ImageProcShrinkTask* record, vtl_ImageProc* self,
                                                         vtl_Image* dst, const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}
