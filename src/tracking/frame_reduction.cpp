// Reduces a frame to the luma of a pyramid's level 0.
#include "tracking/frame_reduction.h"

#include "image/luma_cells.h"
#include "tracking/work_split.h"
#include "vantil/image/luma_shrink.h"
#include "vantil/tracking/pyramid.h"

namespace vtl {
namespace {

constexpr int kLastSampledFactor = 4;

void averageCells(Plane<uint8_t> out, Plane<const uint8_t> in, int factor) {
  // The reciprocal replaces a division per pixel and is rounded down. For factor 5 it is 167772,
  // so a cell of 255s gives 254; for powers of two such as 8 it is exact.
  const int64_t oneOverArea = (1 << 22) / (int64_t{factor} * factor);  // Q22
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int64_t sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += in.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = static_cast<uint8_t>(sum * oneOverArea >> 22);
    }
  }
}

vtl_Status reduceByFactor(vtl_Image& dst, const vtl_Image& src, int left, int top, int factor,
                          vtl_ParallelExecutor* executor) {
  // Multiplied in 64 bits, as the products may exceed an int. Once `contains` has accepted them,
  // the casts below lose nothing.
  const int64_t width = int64_t{dst.width} * factor, height = int64_t{dst.height} * factor;
  if (!contains(src, left, top, width, height)) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Rect cells = {left, top, static_cast<int>(left + width), static_cast<int>(top + height)};
  if (!hasLumaPlane(src.format)) return vtl_Image_toYUint8Shrink(&dst, &src, &cells, factor);
  // Output written over the source would change pixels that later cells still have to read.
  if (!rowsLieApart(bytesOf(dst)) || shareBytes(bytesOf(dst), bytesOf(src))) return VTL_STATUS_BAD_ARGUMENT;

  const auto out = plane<uint8_t>(dst);
  const auto in = plane<const uint8_t>(src).crop(left, top, cells.right - left, cells.bottom - top);
  // The executor selects the method here, not just the speed: above factor 4, cells are averaged
  // with one and sampled without one. samplingOffset has to make the same distinction. The
  // averaging itself runs on the calling thread.
  if (executor && factor > kLastSampledFactor) {
    averageCells(out, in, factor);
    return VTL_STATUS_OK;
  }
  return forEachBand(factor > 1 ? executor : nullptr, sixteenBands(out.height), [&](Rows rows) {
    // A band of output rows needs `factor` times as many source rows: rows 10 to 20 at factor 3
    // read rows 30 to 60.
    sampleCells(out.crop(0, rows.first, out.width, rows.size()),
                in.crop(0, rows.first * factor, in.width, rows.size() * factor), factor);
  });
}

/// Steps along one side of the source by a Q15 ratio, and stops at its end.
struct Stride {
  int origin, ratio, size;

  // With origin 10 and ratio 49152, which is 1.5, indices 0 to 3 give 10, 11, 13 and 14. Past the
  // end the last position repeats.
  int operator()(int64_t index) const { return std::min<int64_t>(origin + (index * ratio >> 15), size - 1); }
};

/// `byteOf(x)` tells where in its row the luma of an output pixel is.
template <class ByteOf>
void pickPixels(Plane<uint8_t> out, Plane<const uint8_t> bytes, Stride rows, ByteOf byteOf) {
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = bytes.row(rows(y));
    for (int x = 0; x < out.width; ++x) out.at(x, y) = row[byteOf(x)];
  }
}

vtl_Status reduceByFraction(Plane<uint8_t> out, const vtl_Image& src, int left, int top, int ratio) {
  const auto bytes = plane<const uint8_t>(src);
  // Only the first pixel has to lie in the source, since Stride keeps the others inside.
  if (!contains(src, left, top, 1, 1) || !rowsLieApart(ByteRows(out)) || shareBytes(ByteRows(out), bytesOf(src)))
    return VTL_STATUS_BAD_ARGUMENT;
  const Stride rows = {top, ratio, src.height};

  if (hasLumaPlane(src.format) || src.format == VTL_FORMAT_YUV444_YUV) {
    const Stride columns = {left, ratio, src.width};
    // In these formats the luma is the first byte of a pixel's unit.
    const int pixelBytes = layoutOf(src.format).planes[0].bytesPerUnit;
    pickPixels(out, bytes, rows, [=](int x) { return columns(x) * pixelBytes; });
    return VTL_STATUS_OK;
  }

  int32_t firstY, secondY, u, v;
  // Gives the places of both lumas within the four bytes of a pixel pair; a format without such
  // pairs is unsupported.
  if (vtl_ImageYuv422Interleaved_getYuvIndex(&firstY, &secondY, &u, &v, src.format) != VTL_STATUS_OK) {
    return VTL_STATUS_UNSUPPORTED;
  }
  // Two output pixels come from one pair of the source, except for the last one to four of a row.
  const Stride pairs = {left / 2, ratio, ceilDiv(src.width, 2)};
  const Stride pixels = {left / 2 * 2, ratio, src.width};
  // An output width of 10 has 8 paired pixels and 2 others, a width of 8 has 4 and 4.
  const int pairedWidth = (out.width - 1) / 4 * 4;
  // At ratio 2.5 from the left edge, output pixels 2 and 3 take both lumas of source pair 2, which
  // are pixels 4 and 5. The pixels after the paired ones are placed one by one and take the first
  // luma of their pair.
  pickPixels(out, bytes, rows, [=](int x) {
    return x < pairedWidth ? 4 * pairs(x / 2) + (x % 2 ? secondY : firstY) : 4 * (pixels(x) / 2) + firstY;
  });
  return VTL_STATUS_OK;
}

}  // namespace

double samplingOffset(int32_t ratio, int count, vtl_ImageFormat format, const vtl_ParallelExecutor* executor) {
  if (ratio % kOneQ15 != 0) {
    int64_t truncated = 0;  // Q15
    for (int64_t x = 0; x < count; ++x) truncated += x * ratio % kOneQ15;
    // Negative, because rounding down samples before the exact place. A ratio of 1.5 cuts off 0
    // and 0.5 in turn, so an even count gives -0.25.
    return count > 0 ? -static_cast<double>(truncated) / kOneQ15 / count : 0;
  }
  // As sampleCells and averageCells read them: the diagonal of 2 x 2, offsets 0 and 2 of 3 x 3 and 4 x 4, and beyond
  // that the first pixel or the whole cell.
  const int factor = ratio / kOneQ15;
  // An averaged cell of 8 pixels has its centre at 3.5.
  if (factor > kLastSampledFactor) return executor && hasLumaPlane(format) ? (factor - 1) / 2.0 : 0;
  return factor == 1 ? 0 : factor == 2 ? 0.5 : 1;
}

}  // namespace vtl

using namespace vtl;

// The size of `dst`, whose plane must exist already, decides how much of the source is read. Only
// the left and top of `roi` are used.
vtl_Status vtl_FeatTrackerUtil_shrinkImage(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* roi, int32_t ratio,
                                           vtl_ParallelExecutor* executor) {
  if (!dst || !src || !roi || ratio < 1) return VTL_STATUS_BAD_ARGUMENT;
  if (dst->format != VTL_FORMAT_UINT8 || !dst->plane0 || !src->plane0 || !havePlanes(*src))
    return VTL_STATUS_BAD_ARGUMENT;
  return ratio % kOneQ15 == 0 ? reduceByFactor(*dst, *src, roi->left, roi->top, ratio / kOneQ15, executor)
                              : reduceByFraction(plane<uint8_t>(*dst), *src, roi->left, roi->top, ratio);
}
