/*
 * Filters images with box windows, either dividing each window's sum into a mean or storing the
 * sum itself. The public functions at the end check sizes and formats, pick sample types and
 * window radii, and hand typed planes to the templates above them. Blurs and sums run rows into a
 * scratch plane first and columns out of it second, so the destination is not written until the
 * whole source plane has been read. The transposing passes do one direction per call without a
 * scratch plane, so a full blur takes two calls, the second on the output of the first.
 */
#include "vantil/imageproc/box_filter.h"

#include <algorithm>
#include <type_traits>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "imageproc/filter/box_mean.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

constexpr int kRgbChannels = 3;

/// A plane and its layout, for the two passes of a filter: along the rows into a temporary, then down the columns.
template <class Out, class In = Out>
struct BoxPlanes {
  // Widths count samples, not pixels: an RGB row of 10 pixels has width 30 and channels 3.
  Plane<Out> dst;
  Plane<const In> src;
  int channels = 1;

  int pixels() const { return src.width / channels; }
  // Widened before the product, so a large plane can't overflow int.
  int64_t samples() const { return int64_t{src.width} * src.height; }
};

// The images are const only as descriptors; the samples of `dst` are still written through the
// returned plane.
template <class Out, class In = Out>
BoxPlanes<Out, In> planesOf(const vtl_Image& dst, const vtl_Image& src, int channels = 1, int index = 0) {
  return {plane<Out>(dst, index), plane<const In>(src, index), channels};
}

// ---- Means

template <class Sum, class T>
vtl_Status blurWith(const vtl_ImageProc& proc, const BoxPlanes<T>& planes, BoxMean across, BoxMean down) {
  if (planes.src.empty()) return VTL_STATUS_OK;
  // One row of column sums serves all the stripes, since each stripe touches only the part under
  // its own columns.
  const Scratch<T> block(proc.heap, planes.samples());
  const Scratch<Sum> columnSums(proc.heap, planes.src.width);
  if (!block || !columnSums) return VTL_STATUS_OUT_OF_MEMORY;

  const auto rowMeans = tightPlane(block.data(), planes.src.width, planes.src.height);
  // This pass has to be complete before the next begins, because a column window reads rows that
  // other bands produced.
  VTL_TRY(forEachBand(proc.executor, eightBands(rowMeans.height), [&](Rows rows) {
    for (int y : rows) blurAlongRow<Sum>(rowMeans.row(y), planes.src.row(y), planes.pixels(), planes.channels, across);
  }));
  return forEachBand(proc.executor, columnStripes(rowMeans.width, workerCount(proc.executor)), [&](Rows columns) {
    blurDownColumns<Sum>(planes.dst, rowMeans, columnSums.data(), columns, down);
  });
}

/// Sums in the narrowest type that holds the window.
template <class T>
vtl_Status blur(const vtl_ImageProc& proc, const BoxPlanes<T>& planes, BoxMean across, BoxMean down) {
  if constexpr (std::is_floating_point_v<T>) {
    return blurWith<T>(proc, planes, across, down);
  } else {
    if constexpr (sizeof(T) <= 2) {
      using Doubled = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
      // With bytes the limit is 256: radius 127 gives 255 samples, whose sum is at most 255 * 255
      // = 65025 and fits uint16_t, while radius 128 goes to 64 bits. Only the radius of `across`
      // is tested, so `down` must not have a larger one.
      const int64_t longestWindow = int64_t{1} << 8 * sizeof(T);
      if (2 * across.radius() < longestWindow) return blurWith<Doubled>(proc, planes, across, down);
    }
    return blurWith<int64_t>(proc, planes, across, down);
  }
}

/// The formats that both blurs take in the same way.
vtl_Status blurWideSamples(const vtl_ImageProc& proc, const vtl_Image& dst, const vtl_Image& src, BoxMean mean) {
  if (dst.format != src.format || !startsOnSamples(dst) || !startsOnSamples(src)) return VTL_STATUS_BAD_ARGUMENT;
  switch (src.format) {
    case VTL_FORMAT_UINT16: return blur(proc, planesOf<uint16_t>(dst, src), mean, mean);
    case VTL_FORMAT_INT32: return blur(proc, planesOf<int32_t>(dst, src), mean, mean);
    case VTL_FORMAT_FLOAT: return blur(proc, planesOf<float>(dst, src), mean, mean);
    default: return VTL_STATUS_BAD_ARGUMENT;
  }
}

// ---- One pass of the rounded blur on its own

/// The means along the rows of `src`, each row written down the column of `dst` with its number.
template <class Sum, class Out, class In>
vtl_Status transposedPass(const vtl_ImageProc& proc, const vtl_Image& dst, const vtl_Image& src, BoxMean mean) {
  const auto out = plane<Out>(dst);
  const auto in = plane<const In>(src);
  if (in.empty()) return VTL_STATUS_OK;
  // Output goes down columns while rows are still being read, so in shared memory it would
  // overwrite samples not yet summed. An empty image has already succeeded by then.
  if (shareBytes(bytesOf(dst), bytesOf(src))) return VTL_STATUS_BAD_ARGUMENT;
  // Each source row fills a destination column of its own, so no two bands write the same sample.
  return forEachBand(proc.executor, eightBands(in.height), [&](Rows rows) {
    for (int y : rows) {
      sumAlongRow<Sum>(in.row(y), in.width, 1, mean.radius(), [&](int x, auto sums) {
        const auto means = mean(sums);
        for (int i = 0; i < simd::kLanesOf<decltype(means)>; ++i) {
          if constexpr (std::is_floating_point_v<Out>) {
            out.at(y, x + i) = means[i];
          } else {
            out.at(y, x + i) = saturate<Out>(means[i]);
          }
        }
      });
    }
  });
}

/// Checks the formats, the sizes and the window of a pass from `from` into `to`.
template <class Out, class In, class NarrowSum, class WideSum = NarrowSum>
vtl_Status transposedPass(const vtl_ImageProc& proc, const vtl_Image& dst, const vtl_Image& src, uint32_t k,
                          vtl_ImageFormat to, vtl_ImageFormat from, int bits) {
  // A k of 0 must be refused before the radius is computed: unsigned k - 1 would wrap and give a
  // radius of 2147483647.
  if (k < 1 || dst.format != to || src.format != from || !holdTheirPixels(dst, src)) return VTL_STATUS_BAD_ARGUMENT;
  if (!startsOnSamples(dst) || !startsOnSamples(src)) return VTL_STATUS_BAD_ARGUMENT;
  // A source 4 wide and 3 high needs a destination 3 wide and 4 high; a second pass turns the
  // image back.
  if (dst.width != src.height || dst.height != src.width) return VTL_STATUS_BAD_ARGUMENT;
  const BoxMean mean((k - 1) / 2, bits);
  // The narrow sums hold every window whose samples fit half their width.
  constexpr bool kHasNarrow = !std::is_same_v<NarrowSum, WideSum>;
  if (kHasNarrow && 2 * mean.radius() < int64_t{1} << 8 * sizeof(In)) {
    return transposedPass<NarrowSum, Out, In>(proc, dst, src, mean);
  }
  return transposedPass<WideSum, Out, In>(proc, dst, src, mean);
}

// ---- Sums

template <class Sum, class In>
vtl_Status sum(const vtl_ImageProc& proc, const BoxPlanes<Sum, In>& planes, int radiusX, int radiusY) {
  if (planes.src.empty()) return VTL_STATUS_OK;
  const Scratch<Sum> block(proc.heap, planes.samples());
  if (!block) return VTL_STATUS_OUT_OF_MEMORY;

  const auto rowSums = tightPlane(block.data(), planes.src.width, planes.src.height);
  VTL_TRY(forEachBand(proc.executor, eightBands(rowSums.height), [&](Rows rows) {
    for (int y : rows) sumAlongRow(rowSums.row(y), planes.src.row(y), planes.pixels(), planes.channels, radiusX);
  }));
  return forEachBand(proc.executor, columnStripes(rowSums.width, workerCount(proc.executor)), [&](Rows columns) {
    sumDownward(stripeOf(planes.dst, columns), stripeOf<const Sum>(rowSums, columns), 0, radiusY);
  });
}

vtl_Status sumByFormats(const vtl_ImageProc& proc, const vtl_Image& dst, const vtl_Image& src, int kx, int ky,
                        int largestForRgb) {
  if (kx < 0 || ky < 0 || !sameSize(dst, src) || !holdTheirPixels(dst, src) || !startsOnSamples(dst) ||
      !startsOnSamples(src)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  switch (formatPair(dst.format, src.format)) {
    case formatPair(VTL_FORMAT_UINT16, VTL_FORMAT_UINT16):
      return sum(proc, planesOf<uint16_t>(dst, src), kx / 2, ky / 2);
    // Signed samples are added as uint32_t, where overflow wraps instead of being undefined.
    case formatPair(VTL_FORMAT_INT32, VTL_FORMAT_INT32): return sum(proc, planesOf<uint32_t>(dst, src), kx / 2, ky / 2);
    case formatPair(VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT): return sum(proc, planesOf<float>(dst, src), kx / 2, ky / 2);
    case formatPair(VTL_FORMAT_RGB161616, VTL_FORMAT_RGB888):
      if (std::max(kx, ky) > largestForRgb) return VTL_STATUS_BAD_ARGUMENT;
      // Even sizes round differently here: k = 4 gives radius 1, a window of 3, while the formats
      // above get radius 2, a window of 5. A size of 0 gives radius 0 in both, as -1 / 2 truncates
      // to 0.
      return sum(proc, planesOf<uint16_t, uint8_t>(dst, src, kRgbChannels), (kx - 1) / 2, (ky - 1) / 2);
    default: return VTL_STATUS_BAD_ARGUMENT;
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_boxBlur(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t k) {
  if (k < 1 || !sameSize(*dst, *src) || !holdTheirPixels(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  // The copy keeps the heap but has no executor, so the caller's executor takes no part in this
  // blur.
  const vtl_ImageProc withoutPool = {self->heap, nullptr};
  // Rounding down adds no half before the shift. For k = 3 the reciprocal is 32768 / 3 = 10922,
  // and a sum of 300 gives 3276600 >> 15 = 99, where rounding to the nearest gives 100.
  const BoxMean mean((k - 1) / 2, 15, Rounding::kDown);
  if (dst->format == src->format && isLumaPair(dst->format, src->format)) {
    return blur(withoutPool, planesOf<uint8_t>(*dst, *src), mean, mean);
  }
  return blurWideSamples(withoutPool, *dst, *src, mean);
}

vtl_Status vtl_ImageProc_boxBlur2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  if (k < 1 || !sameSize(*dst, *src) || !holdTheirPixels(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  const int64_t radius = (k - 1) / 2;
  const auto blurBytes = [&](int channels) {
    // With 20 fraction bits a product stays near 255 * 2^20, below 2^28, so 16-bit sums can still
    // be divided in 32-bit lanes.
    return blur(*self, planesOf<uint8_t>(*dst, *src, channels), {radius, 10}, {radius, 20});
  };
  if (dst->format == VTL_FORMAT_RGB888 && src->format == VTL_FORMAT_RGB888) return blurBytes(kRgbChannels);
  if (!isLumaPair(dst->format, src->format)) return blurWideSamples(*self, *dst, *src, {radius, 15});

  // Each plane is read whole before it is written, but the luma is written before the chroma is read.
  if (dst->format != VTL_FORMAT_UINT8 && meetsAnotherPlane(*dst, *src, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(blurBytes(1));
  if (dst->format == VTL_FORMAT_UINT8) return VTL_STATUS_OK;
  // The chroma window is about half the luma's: k = 7 gives radius 3 for luma and (3 + 1) / 2 = 2
  // for chroma, or 7 and 5 samples.
  const BoxMean chromaMean((k / 2 + 1) / 2, 15);
  return blur(*self, planesOf<uint8_t>(*dst, *src, 2, 1), chromaMean, chromaMean);
}

vtl_Status vtl_ImageProc_boxSum(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t k) {
  // The largest sum is 15 * 15 * 255 = 57375.
  constexpr int kLargestForRgb = 15;  // whose sums still fit 16 bits
  return sumByFormats(*self, *dst, *src, k, k, kLargestForRgb);
}

vtl_Status vtl_ImageProc_boxSum2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, int32_t kx, int32_t ky) {
  constexpr int kLargestForRgb = 25;
  // Refused here because sumByFormats would accept it.
  if (src->format == VTL_FORMAT_UINT16) return VTL_STATUS_BAD_ARGUMENT;
  return sumByFormats(*self, *dst, *src, kx, ky, kLargestForRgb);
}

vtl_Status vtl_ImageProc_boxBlur2_pass1_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  // Stores byte means in 16-bit samples, the format that the uint8 second pass reads.
  return transposedPass<uint16_t, uint8_t, uint16_t, int64_t>(*self, *dst, *src, k, VTL_FORMAT_UINT16, VTL_FORMAT_UINT8,
                                                              10);
}

vtl_Status vtl_ImageProc_boxBlur2_pass2_uint8(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  // Q20 products of 16-bit sums need 64 bits.
  return transposedPass<uint8_t, uint16_t, int64_t>(*self, *dst, *src, k, VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, 20);
}

vtl_Status vtl_ImageProc_boxBlur2_pass_uint16(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  // Input and output share a format, so this function serves as both the first and the second
  // pass.
  return transposedPass<uint16_t, uint16_t, uint32_t, int64_t>(*self, *dst, *src, k, VTL_FORMAT_UINT16,
                                                               VTL_FORMAT_UINT16, 15);
}

vtl_Status vtl_ImageProc_boxBlur2_pass_int32(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  return transposedPass<int32_t, int32_t, int64_t>(*self, *dst, *src, k, VTL_FORMAT_INT32, VTL_FORMAT_INT32, 15);
}

vtl_Status vtl_ImageProc_boxBlur2_pass_float(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, uint32_t k) {
  // The 15 has no effect on the result, since float sums are multiplied by 1 / size instead of a
  // fixed-point reciprocal.
  return transposedPass<float, float, float>(*self, *dst, *src, k, VTL_FORMAT_FLOAT, VTL_FORMAT_FLOAT, 15);
}
