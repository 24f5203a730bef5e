#include "vantil/rankfilter/rank_filter.h"

#include <cstring>
#include <optional>

#include "image/plane.h"
#include "imageproc/filter/row_ring.h"
#include "rankfilter/networks.h"
#include "rankfilter/sample_layouts.h"

namespace vtl::rank {
namespace {

// ---- One row

using SourceRows = RowWindow<uint8_t, 1>;

/// The median of nine floats passes over NaNs in the columns that no whole vector covers.
template <class Operation, class Layout>
constexpr bool kSinglesSkipNan = std::is_same_v<Operation, MedianOfNine>&& std::is_same_v<Layout, Float>;

template <class Layout>
VTL_INLINE auto gather(auto lanes, const SourceRows& rows, int left, int x, int right) {
  using Samples = decltype(Layout::load(lanes, rows[0], x));
  const auto triple = [&](const uint8_t* row) {
    return Triple<Samples>{Layout::load(lanes, row, left), Layout::load(lanes, row, x),
                           Layout::load(lanes, row, right)};
  };
  return Neighbourhood<Samples>{triple(rows[0]), triple(rows[1]), triple(rows[2])};
}

/// One of a row's `count` samples, at any place. A row has few of these, so a call costs less than copies of the code.
template <class Operation, class Layout>
[[gnu::noinline, gnu::flatten]] void filterSingle(uint8_t* out, const SourceRows& rows, int x, int count) {
  constexpr int kStep = Layout::kChannels;
  using Order = std::conditional_t<kSinglesSkipNan<Operation, Layout>, SkippingNan, SpreadingNan>;
  const int left = x < kStep ? x : x - kStep, right = x + kStep < count ? x + kStep : x;
  Layout::store(out, x, Operation::template of<Order>(gather<Layout>(simd::Lanes<1>{}, rows, left, x, right)));
}

/// `out` is none of the source rows, so a column may be computed twice.
template <class Operation, class Layout>
[[gnu::flatten]] void filterRow(uint8_t* out, const SourceRows& window, int width) {
  constexpr int kStep = Layout::kChannels, kLanes = Layout::kLanes;
  const int count = width * kStep, inner = count - 2 * kStep;
  // The last vector moves back to end with the inner columns, unless those left over have a rule of their own.
  const int vectorsEnd = kStep + (inner < kLanes                       ? 0
                                  : kSinglesSkipNan<Operation, Layout> ? inner / kLanes * kLanes
                                                                       : inner);

  const SourceRows rows = window;  // a copy that no store can change
  for (int next = kStep; next < vectorsEnd; next += kLanes) {
    const int x = std::min(next, vectorsEnd - kLanes);
    const auto samples = gather<Layout>(simd::Lanes<kLanes>{}, rows, x - kStep, x, x + kStep);
    Layout::store(out, x, Operation::template of<SpreadingNan>(samples));
  }
  for (int x = 0; x < kStep; ++x) filterSingle<Operation, Layout>(out, window, x, count);
  for (int x = vectorsEnd; x < count; ++x) filterSingle<Operation, Layout>(out, window, x, count);
}

// ---- Formats

/// How an operation treats a source format.
struct Variant {
  using RowFilter = void (*)(uint8_t* out, const SourceRows& rows, int width);

  int pixelBytes;
  RowFilter inPlace;
  RowFilter separate;
  vtl_ImageFormat separateFormat;  // that of a destination of its own
};

template <class Operation, class Layout>
constexpr Variant packed(vtl_ImageFormat format) {
  return {Layout::kPixelBytes, filterRow<Operation, Layout>, filterRow<Operation, Layout>, format};
}

template <class Operation, class Layout>
constexpr Variant interleaved() {
  return {Layout::kPixelBytes, filterRow<Operation, Layout>, filterRow<Operation, ToUint8<Layout>>, VTL_FORMAT_UINT8};
}

template <class Operation>
std::optional<Variant> variantOf(vtl_ImageFormat source) {
  if (hasLumaPlane(source)) return packed<Operation, Uint8>(VTL_FORMAT_UINT8);
  switch (source) {
    case VTL_FORMAT_UINT16: return packed<Operation, Uint16>(source);
    case VTL_FORMAT_INT32: return packed<Operation, Int32>(source);
    case VTL_FORMAT_FLOAT: return packed<Operation, Float>(source);
    case VTL_FORMAT_RGB888: return packed<Operation, Rgb888>(source);
    case VTL_FORMAT_YUV422_YUYV:
    case VTL_FORMAT_YUV422_YVYU: return interleaved<Operation, Yuv422YuyvYvyu>();
    case VTL_FORMAT_YUV422_VYUY:
    case VTL_FORMAT_YUV422_UYVY: return interleaved<Operation, Yuv422VyuyUyvy>();
    case VTL_FORMAT_YUV444_YUV:
    case VTL_FORMAT_YUV444_YVU: return interleaved<Operation, Yuv444YuvYvu>();
    case VTL_FORMAT_YUV444_UYV:
    case VTL_FORMAT_YUV444_VYU: return interleaved<Operation, Yuv444UyvVyu>();
    case VTL_FORMAT_YUV444_UVY:
    case VTL_FORMAT_YUV444_VUY: return interleaved<Operation, Yuv444UvyVuy>();
    default: return std::nullopt;
  }
}

// ---- The whole image

vtl_Status filterImage(const vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                       std::optional<Variant> (*variantFor)(vtl_ImageFormat source)) {
  if (!self || !dst || !src) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(*dst) || !sameSize(*dst, *src)) return VTL_STATUS_UNSUPPORTED;
  const bool inPlace = dst->plane0 == src->plane0;
  const std::optional<Variant> variant = variantFor(src->format);
  if (!variant || dst->format != (inPlace ? src->format : variant->separateFormat)) return VTL_STATUS_UNSUPPORTED;
  if (!hasPlanes(*dst) || !hasPlanes(*src)) return VTL_STATUS_BAD_ARGUMENT;
  // In place the source is read with the destination's pitch.
  if (!startsOnSamples(*dst) || (!inPlace && !startsOnSamples(*src))) return VTL_STATUS_BAD_ARGUMENT;
  // Plane 0 of the destination is written, and in place read, row by row; as for a null one, a plane whose rows
  // overlap holds no image, chroma that is kept included.
  if (!holds(*dst, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  if (!inPlace && shareBytes(bytesOf(*dst), bytesOf(*src))) return VTL_STATUS_BAD_ARGUMENT;

  constexpr int kLeastRowsToSplit = 256;
  const bool split = dst->height >= kLeastRowsToSplit && workerCount(self->executor) > 1;
  vtl_ParallelExecutor* executor = split ? self->executor : nullptr;
  const Bands bands = ringBands(dst->height, workerCount(executor));
  const auto out = plane<uint8_t>(*dst);
  const int width = dst->width;

  if (inPlace) {
    const int64_t rowBytes = int64_t{width} * variant->pixelBytes;
    return filterThroughRings<uint8_t, 1>(
        self->heap, executor, bands, rowBytes, [&](uint8_t* copy, int y) { std::memcpy(copy, out.row(y), rowBytes); },
        [&](int y, const SourceRows& copies) { variant->inPlace(out.row(y), copies, width); });
  }
  const auto in = plane<const uint8_t>(*src);
  return forEachBand(executor, bands, [&](Rows rows) {
    for (int y : rows) variant->separate(out.row(y), {in.clampedRow(y - 1), in.row(y), in.clampedRow(y + 1)}, width);
  });
}

}  // namespace
}  // namespace vtl::rank

using namespace vtl::rank;

vtl_Status vtl_ImageProc_filterMax3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filterImage(self, dst, src, variantOf<Maximum>);
}

vtl_Status vtl_ImageProc_filterMin3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filterImage(self, dst, src, variantOf<Minimum>);
}

vtl_Status vtl_ImageProc_filterMedian3x3(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filterImage(self, dst, src, variantOf<MedianOfNine>);
}

vtl_Status vtl_ImageProc_filterMedianCross(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return filterImage(self, dst, src, variantOf<MedianOfCross>);
}
