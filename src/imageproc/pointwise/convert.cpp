/*
 * Converts images between sample types and between YUV and RGB, and splits a 4:2:0 frame into
 * separate red, green and blue images. The general entry refuses empty images and forbidden
 * overlaps, then picks a path from the pair of formats: a colour conversion, a two-plane copy, or
 * a table of row functions. The colour conversions can also be called directly, so the band runner
 * they share checks the layout itself before any row is written. The split keeps its own Q6
 * arithmetic and borrows just the green factors of the Q15 conversion for its last columns.
 */
#include "vantil/imageproc/convert.h"

#include <cstring>

#include "image/convert/color.h"
#include "image/convert/pixel_run.h"
#include "imageproc/pointwise/sample_map.h"

namespace vtl {
namespace {

using namespace families;

// ---- Samples

template <class T>
void copyRow(SampleRow row) {
  // A copy may run in place, so source and destination can be the same bytes, which memcpy does
  // not allow.
  std::memmove(row.out, row.a, row.width * sizeof(T));
}

void greyToRgbRow(SampleRow row) {
  triplicate(static_cast<uint8_t*>(row.out), static_cast<const uint8_t*>(row.a), row.width);
}

/// NaN gives 0.
constexpr auto kToByte = []<class V>(V a) { return simd::convert<int32_t>(simd::min(simd::max(a, V{}), 255 + V{})); };

template <class T>
constexpr auto kTruncated = [](auto a) { return laneByLane<T>(a, [&](int i) { return truncateTo<T>(a[i]); }); };

constexpr FormatSet kLuma = kUint8 | kSemiplanar420 | kYuv420Planar | kYuv422Planar | kYuv422Semiplanar;

// Each route names the destination formats, the source formats and the row function that joins
// them. Float to float is copied as 32-bit integers, which keeps every bit pattern, NaN included.
constexpr SampleRoute kRoutes[] = {
    {kRgbOrBgr888, kUint8, greyToRgbRow, kBanded},
    {kUint8, kLuma, copyRow<uint8_t>, kBanded},
    {kUint8, kUint16, sampleRow<uint8_t, uint16_t, uint16_t, kSame>, kBanded},
    {kLuma, kInt32, sampleRow<uint8_t, int32_t, int32_t, kToByte>},
    {kLuma, kFloat, sampleRow<uint8_t, float, float, kToByte>, kBanded},
    {kUint16, kUint8 | kSemiplanar420, sampleRow<uint16_t, uint8_t, uint16_t, kSame>, kBanded},
    {kUint16, kUint16, copyRow<uint16_t>, kBanded},
    {kUint16, kFloat, sampleRow<uint16_t, float, float, kTruncated<uint32_t>>, kBanded},
    {kInt32, kLuma, sampleRow<int32_t, uint8_t, int32_t, kSame>, kBanded},
    {kInt32, kUint16, sampleRow<int32_t, uint16_t, int32_t, kSame>},
    {kInt32, kInt32, copyRow<int32_t>, kBanded},
    {kInt32, kFloat, sampleRow<int32_t, float, float, kTruncated<int32_t>>, kBanded},
    {kFloat, kLuma, sampleRow<float, uint8_t, int32_t, kSame>, kBanded},
    {kFloat, kUint16, sampleRow<float, uint16_t, int32_t, kSame>, kBanded},
    {kFloat, kInt32, sampleRow<float, int32_t, int32_t, kSame>, kBanded},
    {kFloat, kFloat, copyRow<int32_t>},
};

// ---- Whole pixels

constexpr YuvToRgb kToRgb = yuvToRgbQ15(kHalfQ15, 17664);  // green's bias is a little over a half
constexpr RgbToYuv kToYuv = rgbToYuvQ15(kHalfQ15, ChromaSource::kFirstPixel);

constexpr FormatSet kRgbFromYuv =
    kRgbOrBgr888 | FormatSet(VTL_FORMAT_BGRA8888) | FormatSet(VTL_FORMAT_RGBA8888) | FormatSet(VTL_FORMAT_ARGB8888);

void toRgb(const vtl_Image& dst, const vtl_Image& src) { convertYuvToRgb(dst, src, kToRgb); }

void toYuv(const vtl_Image& dst, const vtl_Image& src) { convertRgbToYuv(dst, src, kToYuv); }

// Copies the luma plane and the interleaved chroma plane of a semiplanar frame. A plane that
// already lies at its destination is skipped by itself, so a frame that shares one plane with its
// source still gets the other.
void copyFrame(const vtl_Image& dst, const vtl_Image& src) {
  for (int i = 0; i < 2; ++i) {
    const auto out = plane<uint8_t>(dst, i), in = plane<uint8_t>(src, i);
    if (out.data != in.data) copyPlane(out, in);
  }
}

// Reads src as srcFormat whatever its own format field says, which lets each direct entry fix the
// layout it expects. The callback gets views of matching rows in both images and so needs no row
// offsets.
vtl_Status convertInBands(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat srcFormat,
                          void (*convert)(const vtl_Image&, const vtl_Image&)) {
  // An empty destination succeeds before its planes are looked at.
  if (isEmpty(dst)) return VTL_STATUS_OK;
  // A copy has been checked for its place; a colour conversion may share no byte.
  const bool sharesBytes = dst.format != srcFormat && shareBytes(dst, dst.format, src, srcFormat);
  if (!havePlanes(dst, src) || !holds(dst, dst.format, 0, 0, dst.width, dst.height) || !covers(src, srcFormat, dst) ||
      sharesBytes) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  return forEachWholeBand(self->executor, dst.height, [&](Rows rows) {
    convert(bandOf(dst, dst.width, rows), bandOf(withFormat(src, srcFormat), dst.width, rows));
  });
}

// ---- Three images from one frame, in Q6

constexpr int kSplitGroup = 8;  // whole groups of columns round; the columns left over floor
constexpr int kRedV = 89, kGreenU = 22, kGreenV = 45, kBlueU = 113;
constexpr int kRedOffset = 11485, kGreenOffset = 8669, kBlueOffset = 14516;

using RgbRows = std::array<uint8_t*, 3>;

// Works on pairs of columns, since two neighbouring luma samples share one U and one V. The width
// has to be even here, which splitRow sees to by passing whole groups.
void splitGroups(RgbRows out, const uint8_t* luma, const uint8_t* chroma, int width) {
  simd::forEachVector<uint16_t>(0, width / 2, [&](int pair, auto lanes) {
    using V = simd::Vec<uint16_t, decltype(lanes)::value>;
    const auto y = simd::loadBytePairs<uint16_t>(lanes, luma + 2 * pair);
    const auto [u, v] = simd::loadBytePairs<uint16_t>(lanes, chroma + 2 * pair);
    const auto put = [&](uint8_t* row, V plus, V minus) {
      const auto value = [&](V sample) {
        // The positive terms are summed before the negative ones come off, so unsigned lanes hold
        // every step; the largest sum, for blue, is 255 * 64 + 113 * 255 = 45135. A negative
        // result stops at 0 in the saturating subtraction, which leaves just the upper bound to
        // clamp.
        return simd::min(roundShift(simd::subSaturated(sample * 64 + plus, minus), 6), 255 + V{});
      };
      simd::storeBytePairs(row + 2 * pair, value(y[0]), value(y[1]));
    };
    // With y = 100 and v = 200, red is 6400 + 17800 - 11485 = 12715, and 12715 / 64 rounds to 199.
    put(out[0], kRedV * v, kRedOffset + V{});
    put(out[1], kGreenOffset + V{}, kGreenV * v + kGreenU * u);
    put(out[2], kBlueU * u, kBlueOffset + V{});
  });
}

// A width of 21 sends 16 columns through the vector path and 5 through the loop. The two differ in
// the last bit: y = 100 and v = 200 give red 199 in a group but 100 + (6315 >> 6) = 198 in the
// loop.
void splitRow(RgbRows out, const uint8_t* luma, const uint8_t* chroma, int width) {
  const int grouped = width - width % kSplitGroup;
  splitGroups(out, luma, chroma, grouped);
  for (int x = grouped; x < width; ++x) {
    // Columns 8 and 9 both read U at byte 8 and V at byte 9. With an odd width the last column
    // reads V one byte past the width, so a chroma row must hold whole pairs.
    const int y = luma[x], u = chroma[x & ~1], v = chroma[x | 1];
    // Shifting by 9 takes the Q15 products down to Q6, the scale of kGreenOffset.
    const int green = (-kToRgb.greenV * v - kToRgb.greenU * u) >> 9;
    out[0][x] = saturate<uint8_t>(y + ((kRedV * v - kRedOffset) >> 6));
    // The floored term is subtracted here, so a fraction moves green up, while it moves red and
    // blue down.
    out[1][x] = saturate<uint8_t>(y - ((green - kGreenOffset) >> 6));
    out[2][x] = saturate<uint8_t>(y + ((kBlueU * u - kBlueOffset) >> 6));
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

// Checks memory once for all pairs, then dispatches from the most specific path to the most
// general. A pair that no case names goes to the routes in kRoutes.
vtl_Status vtl_ImageProc_cvt(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  // An empty image is a failure here, although the conversions below return OK for an empty
  // destination when called directly.
  if (src->width == 0 || src->height == 0 || dst->width == 0 || dst->height == 0) return VTL_STATUS_FAILURE;
  // Whichever planes the pair writes, a destination whose rows overlap holds no image.
  if (!holds(*dst, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  // Only a copy may be in place; no other pair may share a byte.
  if (dst->format == src->format ? writesOverItsSource(*dst, *src, src->format)
                                 : shareBytes(*dst, dst->format, *src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // This stands before the switch because one source format serves every destination in
  // kRgbFromYuv.
  if (src->format == VTL_FORMAT_YUV420_SEMIPLANAR && kRgbFromYuv.has(dst->format)) {
    return vtl_ImageProc_cvtImageYuv420(self, dst, src);
  }
  switch (formatPair(dst->format, src->format)) {
    case formatPair(VTL_FORMAT_RGB888, VTL_FORMAT_YVU420_SEMIPLANAR):
      return vtl_ImageProc_cvtImageYvu420(self, dst, src);
    case formatPair(VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_RGB888):
      return vtl_ImageProc_cvtImageRgb888(self, dst, src);
    case formatPair(VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV420_SEMIPLANAR):
    case formatPair(VTL_FORMAT_YVU420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR):
      // Semiplanar frames need both planes copied, so they do not go through the sample routes.
      return convertInBands(self, *dst, *src, src->format, copyFrame);
    default: return mapSamples(self, kRoutes, dst, src, nullptr);
  }
}

// Does not test src->format: the source is read as YUV420 semiplanar in any case.
vtl_Status vtl_ImageProc_cvtImageYuv420(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (!kRgbFromYuv.has(dst->format)) return VTL_STATUS_UNSUPPORTED;
  return convertInBands(self, *dst, *src, VTL_FORMAT_YUV420_SEMIPLANAR, toRgb);
}

// Shares toRgb with the YUV420 entry; the swapped chroma order reaches it through the format given
// to the source view.
vtl_Status vtl_ImageProc_cvtImageYvu420(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (dst->format != VTL_FORMAT_RGB888) return VTL_STATUS_UNSUPPORTED;
  return convertInBands(self, *dst, *src, VTL_FORMAT_YVU420_SEMIPLANAR, toRgb);
}

vtl_Status vtl_ImageProc_cvtImageRgb888(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (dst->format != VTL_FORMAT_YUV420_SEMIPLANAR) return VTL_STATUS_UNSUPPORTED;
  return convertInBands(self, *dst, *src, VTL_FORMAT_RGB888, toYuv);
}

vtl_Status vtl_ImageProc_split2rgb888(vtl_ImageProc* self, vtl_Image* r, vtl_Image* g, vtl_Image* b,
                                      const vtl_Image* src) {
  if (src->format != VTL_FORMAT_YUV420_SEMIPLANAR) return VTL_STATUS_UNSUPPORTED;
  return vtl_ImageProc_split2rgb888_yuv420semiplanar(self, r, g, b, src);
}

// Takes its size from src, so the three outputs may be larger, and reads src as YUV420 semiplanar
// without testing its format field.
vtl_Status vtl_ImageProc_split2rgb888_yuv420semiplanar(vtl_ImageProc* self, vtl_Image* r, vtl_Image* g, vtl_Image* b,
                                                       const vtl_Image* src) {
  if (isEmpty(*src)) return VTL_STATUS_OK;
  const auto fits = [&](const vtl_Image* out) {
    return covers(*out, VTL_FORMAT_UINT8, *src) &&
           !shareBytes(*out, VTL_FORMAT_UINT8, *src, VTL_FORMAT_YUV420_SEMIPLANAR);
  };
  if (!fits(r) || !fits(g) || !fits(b) || !covers(*src, VTL_FORMAT_YUV420_SEMIPLANAR, *src)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // The three are written row by row together: none may hold a byte that another writes.
  const auto written = [&](const vtl_Image* out) {
    // Counts the bytes that are written, src->width in each row, and leaves out any padding behind
    // them.
    return ByteRows(out->plane0, src->width, src->height, out->pitch0);
  };
  if (shareBytes(written(r), written(g)) || shareBytes(written(r), written(b)) || shareBytes(written(g), written(b))) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const auto red = plane<uint8_t>(*r), green = plane<uint8_t>(*g), blue = plane<uint8_t>(*b);
  const auto luma = plane<const uint8_t>(*src), chroma = plane<const uint8_t>(*src, 1);
  // Luma rows 2k and 2k + 1 both read chroma row k. Each output row is written by one call, so
  // rows may run in any order.
  return forEachRow(self->executor, src->height, [&](int y) {
    splitRow({red.row(y), green.row(y), blue.row(y)}, luma.row(y), chroma.row(y / 2), src->width);
  });
}
