/*
 * Makes a smaller 8-bit luma image by turning each cell of `factor` x `factor` source pixels into
 * one output pixel. An entry point for a format checks its arguments through `prepare`, which also
 * allocates `dst`, then wraps the source in a sampler that yields one value for a pixel.
 * `samplePlain` or `sampleGreens` picks which samples of a cell to read, and `Cells::fill` walks
 * the output. Green stands in for luma in RGB and Bayer sources. Nothing may be written before
 * `prepare` succeeds, since only then does `cells` describe a real output.
 */
#include "vantil/image/luma_shrink.h"

#include <array>

#include "base/simd.h"
#include "base/try.h"
#include "image/format_set.h"
#include "image/luma_cells.h"

namespace vtl {
namespace {

using namespace families;

// ---- Where the samples are

/// One byte a pixel, at positions that repeat every four pixels.
struct ByteSamples {
  Plane<const uint8_t> bytes;
  // Bytes from one group of four pixels to the next.
  ptrdiff_t groupBytes;
  // The byte of each of the four pixels, counted from the start of its group.
  std::array<int, 4> offsets;

  // With groups of 5 bytes and offsets 0 to 3, pixel 6 is byte 1 * 5 + 2 = 7, and the fifth byte
  // of a group is never read.
  int operator()(int x, int y) const { return bytes.row(y)[(x >> 2) * groupBytes + offsets[x & 3]]; }
};

/// Samples that are `stride` bytes apart.
ByteSamples everyNthByte(const vtl_Image& image, int stride, int first = 0) {
  // For a stride of 3 and first byte 1 the offsets are 1, 4, 7 and 10, so pixel 5 is byte 12 + 4 =
  // 16, the same as 3 * 5 + 1.
  return {plane<const uint8_t>(image), 4 * stride, {first, first + stride, first + 2 * stride, first + 3 * stride}};
}

/// A field of one 16-bit word a pixel.
struct WordSamples {
  Plane<const uint16_t> words;
  int shift = 0;
  int mask = 0xFFFF;

  // The mask applies after the shift. The defaults give the whole word.
  int operator()(int x, int y) const { return (words.at(x, y) >> shift) & mask; }
};

// ---- Which of a cell's samples are read

struct Tap {
  // An offset from the top left pixel of a cell.
  int8_t x, y;
};

/// Four samples to average. A pattern of fewer repeats them.
using Pattern = std::array<Tap, 4>;

// Four times the same pixel, whose mean is exactly that pixel.
constexpr Pattern kFirstPixel = {};
// Each pixel counts twice, so 10 and 21 give 62 >> 2 = 15, just as (10 + 21) >> 1 does in
// `diagonalMeanRow`.
constexpr Pattern kDiagonal = {{{0, 0}, {0, 0}, {1, 1}, {1, 1}}};
constexpr Pattern kCorners = {{{0, 0}, {2, 0}, {0, 2}, {2, 2}}};

constexpr Pattern plainPattern(int factor) {
  // No offset exceeds factor - 1, so a cell never reads its neighbour. Factor 1 and those above 4
  // take the first pixel alone.
  return factor == 2 ? kDiagonal : factor == 3 || factor == 4 ? kCorners : kFirstPixel;
}

/// For factors 2 to 5, and by the column of the first green in the cell's top row.
constexpr Pattern kGreenPatterns[4][2] = {
    {kDiagonal, {{{1, 0}, {1, 0}, {0, 1}, {0, 1}}}},
    {kCorners, {{{1, 0}, {0, 1}, {2, 1}, {1, 2}}}},
    {kCorners, {{{1, 0}, {3, 0}, {1, 2}, {3, 2}}}},
    {{{{1, 1}, {3, 1}, {1, 3}, {3, 3}}}, {{{0, 1}, {2, 1}, {2, 3}, {4, 3}}}},
};

// Rounds down. Four 16-bit samples sum to far less than an int holds.
template <class Samples>
int meanOf(const Samples& samples, const Pattern& pattern, int x, int y) {
  int sum = 0;
  for (const Tap tap : pattern) sum += samples(x + tap.x, y + tap.y);
  return sum >> 2;
}

// ---- The cells

struct Cells {
  Plane<uint8_t> out;
  // `left` and `top` are the source pixel at which the first cell starts.
  int left, top, factor;

  /// Sets each output pixel to `value(x, y)` of its cell's corner.
  template <class Value>
  void fill(Value value) const {
    const Cells cells = *this;  // which the stores cannot alias
    for (int y = 0; y < cells.out.height; ++y) {
      uint8_t* row = cells.out.row(y);
      for (int x = 0; x < cells.out.width; ++x) {
        // With left 4 and factor 3, output column 2 reads from source column 10. Only the low byte
        // of the value is kept, so it must already be scaled to 8 bits.
        row[x] = static_cast<uint8_t>(value(cells.left + x * cells.factor, cells.top + y * cells.factor));
      }
    }
  }
};

/// Checks the cells of `rect` against a source that is read in the layout of `format`, and gives `dst` their number.
/// A source with pixels must have every plane of its own format, even those that are not read.
vtl_Status prepare(Cells& cells, vtl_Image* dst, const vtl_Image& src, vtl_ImageFormat format, const vtl_Rect& rect,
                   int factor) {
  // The factor is checked before it divides, and overlap before `dst` is touched, because the
  // allocation below could release or reuse the block that `src` lies in.
  if (factor < 1 || !havePlanes(src) || replacesItsSource(*dst, src, format)) return VTL_STATUS_BAD_ARGUMENT;
  // The difference of two int32_t may not fit in one. Division drops a partial cell: 10 columns at
  // factor 3 make 3 cells.
  const int64_t width = (int64_t{rect.right} - rect.left) / factor;
  const int64_t height = (int64_t{rect.bottom} - rect.top) / factor;
  // Interleaved 4:2:2 comes in pairs of pixels, so the cells start on a whole pair: 5 becomes 4.
  const int left = kYuv422Interleaved.has(format) ? rect.left & ~1 : rect.left;
  // Only the pixels of whole cells must lie inside the source, not the remainder of `rect`.
  if (width > 0 && height > 0 && !holds(src, format, left, rect.top, width * factor, height * factor)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // Without a whole cell there is no image to make, and `dst` stays as it was.
  if (width < 0 || height < 0) return VTL_STATUS_BAD_ARGUMENT;
  if (width == 0 || height == 0) return VTL_STATUS_OUT_OF_MEMORY;

  // The last step that can fail, and the first to change `dst`.
  VTL_TRY(vtl_Image_init(dst, saturate<int32_t>(width), saturate<int32_t>(height), nullptr, VTL_FORMAT_UINT8));
  cells = {plane<uint8_t>(*dst), left, rect.top, factor};
  return dst->plane0 ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY;
}

// ---- Sources with a sample at every pixel

template <class Samples>
vtl_Status samplePlain(const Cells& cells, Samples samples) {
  // The pattern depends on the factor alone, so it is chosen once for all cells.
  cells.fill([samples, pattern = plainPattern(cells.factor)](int x, int y) { return meanOf(samples, pattern, x, y); });
  return VTL_STATUS_OK;
}

// out[x] is (upper[2x] + lower[2x + 1]) >> 1, so each input row must hold 2 * width bytes. The
// lanes are 16 bits wide because the sum can reach 510.
void diagonalMeanRow(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int width) {
  simd::forEachVector<uint16_t>(0, width, [&](int x, auto lanes) {
    const auto topLeft = simd::loadBytePairs<uint16_t>(lanes, upper + 2 * x)[0];
    const auto bottomRight = simd::loadBytePairs<uint16_t>(lanes, lower + 2 * x)[1];
    simd::store(out + x, (topLeft + bottomRight) >> 1);
  });
}

/// A plane of nothing but luma, which every tracked frame is. Beyond `lastAveragedFactor` one pixel a cell is read.
vtl_Status shrinkLumaPlane(vtl_Image* dst, const vtl_Image& src, const vtl_Rect& rect, int factor,
                           int lastAveragedFactor) {
  Cells cells;
  // Read as UINT8, so only plane 0 counts, whatever chroma follows it.
  VTL_TRY(prepare(cells, dst, src, VTL_FORMAT_UINT8, rect, factor));
  const auto luma = plane<const uint8_t>(src);
  if (factor <= lastAveragedFactor) {
    // The crop leaves out the partial cells, as `sampleCells` needs an input of exactly `factor`
    // times the output.
    sampleCells(cells.out, luma.crop(cells.left, cells.top, cells.out.width * factor, cells.out.height * factor),
                factor);
  } else {
    cells.fill([luma](int x, int y) { return luma.at(x, y); });
  }
  return VTL_STATUS_OK;
}

// ---- Mosaics

struct Mosaic {
  int phase;  // the column of the first green in row 0
  // Of the source, to keep `greenColumn` inside the row.
  int width;
  int lastPatternFactor = 4;  // larger cells give the mean of all their greens
  int shift = 0;              // down to 8 bits
  // Whether, at factor 1, both pixels of a pair take the same green. If not, each takes its own or
  // that of its right neighbour.
  bool pairsShareGreen = true;

  /// 0 if the pixel is green, else 1.
  int toGreen(int x, int y) const { return (x ^ y ^ phase) & 1; }
};

// 1 for RGGB and BGGR, 0 for GRBG and GBRG, as each order has a green among its first two letters.
// Callers check the family first.
int phaseOf(const vtl_Image& image) { return formatInfo(image.format).indexOf('G'); }

/// The column whose green stands for pixel (x, y) at factor 1, when pairs start at `left`.
int greenColumn(const Mosaic& mosaic, int left, int x, int y) {
  // For RGGB with left 0, pixels 2 and 3 of row 1 both take column 2. Without sharing, pixel 3
  // takes column 4.
  const int first = mosaic.pairsShareGreen ? x - ((x - left) & 1) : x;
  const int green = first + mosaic.toGreen(first, y);
  // Past the right edge it goes back two columns, which is green again: at width 4, column 4
  // becomes 2. A row of one pixel has only column 0.
  return green < mosaic.width ? green : std::max(green - 2, 0);
}

template <class Samples>
int meanOfAllGreens(const Samples& samples, const Mosaic& mosaic, int left, int top, int side) {
  // 64 bits, since about 33000 greens of 16 bits, a cell of side 257, already exceed an int.
  int64_t sum = 0, count = 0;
  for (int y = top; y < top + side; ++y) {
    for (int x = left + mosaic.toGreen(left, y); x < left + side; x += 2, ++count) sum += samples(x, y);
  }
  // Shifts the sum rather than each sample, so low bits still count. Thirteen greens of 1000 at
  // shift 2 give 13000 >> 2 = 3250, and 3250 / 13 = 250. `count` is not 0, as cells that come here
  // have a side of at least 5.
  return static_cast<int>((sum >> mosaic.shift) / count);
}

template <class Samples>
vtl_Status sampleGreens(const Cells& cells, Samples samples, Mosaic mosaic) {
  if (cells.factor == 1) {
    cells.fill([&](int x, int y) { return samples(greenColumn(mosaic, cells.left, x, y), y) >> mosaic.shift; });
  } else if (cells.factor <= mosaic.lastPatternFactor) {
    // The table starts at factor 2.
    const Pattern* patterns = kGreenPatterns[cells.factor - 2];
    // The pattern is picked for each cell, because with an odd factor the corner alternates
    // between green and not green from one cell to the next.
    cells.fill([&](int x, int y) { return meanOf(samples, patterns[mosaic.toGreen(x, y)], x, y) >> mosaic.shift; });
  } else {
    cells.fill([&](int x, int y) { return meanOfAllGreens(samples, mosaic, x, y, cells.factor); });
  }
  return VTL_STATUS_OK;
}

// `bits` is the depth of a sample, and the excess over 8 becomes the shift: 10 bits give 2. The
// family is checked here because the function it calls takes any 16-bit source.
vtl_Status shrinkUnpacked(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int factor, FormatSet family,
                          int bits) {
  if (!dst || !src || !family.has(src->format)) return VTL_STATUS_BAD_ARGUMENT;
  return vtl_ImageBayerUnpacked_toYUint8Shrink(dst, src, rect, factor, phaseOf(*src), bits - 8);
}

/// `prepare` for a source that must be of one family, which is decided before `dst` changes.
vtl_Status prepareFamily(Cells& cells, vtl_Image* dst, const vtl_Image& src, FormatSet family, const vtl_Rect& rect,
                         int factor) {
  // The callers look up component positions by the source's own format, which mean something only
  // within the family.
  if (!family.has(src.format)) return VTL_STATUS_BAD_ARGUMENT;
  return prepare(cells, dst, src, src.format, rect, factor);
}

decltype(&vtl_Image_toYUint8Shrink) shrinkerFor(vtl_ImageFormat format) {
  // Comes first and takes each planar and semiplanar format. YUV444_PLANAR is therefore averaged
  // up to factor 4 here, but only up to 2 through its own entry point.
  if (hasLumaPlane(format)) return vtl_ImageUint8_toYUint8Shrink;
  if (kRgb565.has(format)) return vtl_ImageRgb565_toYUint8Shrink;
  if (kRgb888.has(format)) return vtl_ImageRgb888_toYUint8Shrink;
  if (kUint8888.has(format)) return vtl_ImageUint8888_toYUint8Shrink;
  if (kYuv422Interleaved.has(format)) return vtl_ImageYuv422Interleaved_toYUint8Shrink;
  if (kYuv444Interleaved.has(format)) return vtl_ImageYuv444Interleaved_toYUint8Shrink;
  if (kBayer8.has(format)) return vtl_ImageBayer8_toYUint8Shrink;
  if (kBayer10Unpacked.has(format)) return vtl_ImageBayer10Unpacked_toYUint8Shrink;
  if (kBayer10Packed.has(format)) return vtl_ImageBayer10M8L2Packed_toYUint8Shrink;
  if (kBayer12Unpacked.has(format)) return vtl_ImageBayer12Unpacked_toYUint8Shrink;
  if (kBayer16.has(format)) return vtl_ImageBayer16_toYUint8Shrink;
  // Any other format has no shrinker, BGR888 among them.
  return nullptr;
}

}  // namespace

// Asks the dispatcher itself, so the two cannot disagree.
bool hasLumaShrink(vtl_ImageFormat format) { return shrinkerFor(format) != nullptr; }

void sampleCells(Plane<uint8_t> out, Plane<const uint8_t> in, int factor) {
  if (factor == 1) {
    copyPlane(out, in);
  } else if (factor == 2) {
    for (int y = 0; y < out.height; ++y) diagonalMeanRow(out.row(y), in.row(2 * y), in.row(2 * y + 1), out.width);
  } else {
    // Bytes that lie side by side, in groups of four. From factor 5 on this reads the first pixel
    // of each cell.
    samplePlain({out, 0, 0, factor}, ByteSamples{in, 4, {0, 1, 2, 3}});
  }
}

}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

vtl_Status vtl_Image_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  // Tested before the format, so a bad factor is BAD_ARGUMENT even for an unsupported source.
  if (factor < 1) return VTL_STATUS_BAD_ARGUMENT;
  const auto shrink = shrinkerFor(src->format);
  return shrink ? shrink(dst, src, rect, factor) : VTL_STATUS_UNSUPPORTED;
}

vtl_Status vtl_ImageUint8_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  return shrinkLumaPlane(dst, *src, *rect, factor, 4);
}

vtl_Status vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                       int32_t factor) {
  return vtl_ImageUint8_toYUint8Shrink(dst, src, rect, factor);
}

vtl_Status vtl_ImageYuv444Planar_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                int32_t factor) {
  // From factor 3 on each cell gives its first pixel, with no averaging.
  return shrinkLumaPlane(dst, *src, *rect, factor, 2);
}

vtl_Status vtl_ImageRgb565_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  Cells cells;
  VTL_TRY(prepare(cells, dst, *src, VTL_FORMAT_RGB565, *rect, factor));
  // A full green field, 0x07E0, gives 0xFC, so the brightest result is 252. The mask removes the
  // red bits left above it and the blue bits below.
  return samplePlain(cells, WordSamples{plane<const uint16_t>(*src), 3, 0xFC});  // green as the top of a byte
}

vtl_Status vtl_ImageRgb888_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  Cells cells;
  VTL_TRY(prepare(cells, dst, *src, VTL_FORMAT_RGB888, *rect, factor));
  int32_t r, g, b;
  // Green is byte 1 in both RGB888 and BGR888. For any other format `g` stays 0 and the first byte
  // of each pixel is read.
  vtl_ImageRgb888_getRgbIndex(src, &r, &g, &b);
  return samplePlain(cells, everyNthByte(*src, 3, g));
}

vtl_Status vtl_ImageUint8888_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                            int32_t factor) {
  Cells cells;
  // BGRA8888 stands for any layout of four bytes a pixel, as the source's own format is not
  // checked.
  VTL_TRY(prepare(cells, dst, *src, VTL_FORMAT_BGRA8888, *rect, factor));
  // A format without a 'G' gives -1, which would point before the row, so byte 0 is used.
  return samplePlain(cells, everyNthByte(*src, 4, std::max(formatInfo(src->format).indexOf('G'), 0)));
}

vtl_Status vtl_ImageYuv422Interleaved_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                     int32_t factor) {
  Cells cells;
  VTL_TRY(prepareFamily(cells, dst, *src, kYuv422Interleaved, *rect, factor));
  const int even = formatInfo(src->format).indexOf('Y'), odd = formatInfo(src->format).lastIndexOf('Y');
  // The two lumas of a pair need not be evenly spaced: YUYV gives 0, 2, 4, 6, but YYUV gives 0, 1,
  // 4, 5.
  return samplePlain(cells, ByteSamples{plane<const uint8_t>(*src), 8, {even, odd, 4 + even, 4 + odd}});
}

vtl_Status vtl_ImageYuv444Interleaved_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                     int32_t factor) {
  Cells cells;
  VTL_TRY(prepareFamily(cells, dst, *src, kYuv444Interleaved, *rect, factor));
  return samplePlain(cells, everyNthByte(*src, 3, formatInfo(src->format).indexOf('Y')));
}

vtl_Status vtl_ImageBayer8_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  Cells cells;
  VTL_TRY(prepareFamily(cells, dst, *src, kBayer8, *rect, factor));
  // Bytes need no shift, and the pattern for factor 5 is used here alone. Larger cells average all
  // their greens.
  return sampleGreens(cells, everyNthByte(*src, 1),
                      {.phase = phaseOf(*src), .width = src->width, .lastPatternFactor = 5});
}

vtl_Status vtl_ImageBayer10M8L2Packed_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                     int32_t factor) {
  Cells cells;
  VTL_TRY(prepareFamily(cells, dst, *src, kBayer10Packed, *rect, factor));
  // Four pixels take 5 bytes, of which the first four are read as 8-bit samples, so no shift is
  // needed.
  const ByteSamples highBytes = {plane<const uint8_t>(*src), 5, {0, 1, 2, 3}};
  return sampleGreens(cells, highBytes, {.phase = phaseOf(*src), .width = src->width, .pairsShareGreen = false});
}

vtl_Status vtl_ImageBayer10Unpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                   int32_t factor) {
  return shrinkUnpacked(dst, src, rect, factor, kBayer10Unpacked, 10);
}

vtl_Status vtl_ImageBayer12Unpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                   int32_t factor) {
  return shrinkUnpacked(dst, src, rect, factor, kBayer12Unpacked, 12);
}

vtl_Status vtl_ImageBayer16_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect, int32_t factor) {
  return shrinkUnpacked(dst, src, rect, factor, kBayer16, 16);
}

vtl_Status vtl_ImageBayerUnpacked_toYUint8Shrink(vtl_Image* dst, const vtl_Image* src, const vtl_Rect* rect,
                                                 int32_t factor, int32_t phase, int32_t shift) {
  // A word has 16 bits, so a larger shift would leave nothing of it, and a negative one is
  // undefined.
  if (shift < 0 || shift > 15) return VTL_STATUS_BAD_ARGUMENT;
  Cells cells;
  // Any source whose plane 0 holds 16-bit words will do. The caller's `phase` says where the
  // greens are, and only its lowest bit counts.
  VTL_TRY(prepare(cells, dst, *src, VTL_FORMAT_UINT16, *rect, factor));
  // A `shift` too small for the samples is not clamped: 0x1FF at shift 0 is stored as 0xFF, but
  // 0x100 as 0.
  return sampleGreens(cells, WordSamples{plane<const uint16_t>(*src)},
                      {.phase = phase, .width = src->width, .shift = shift});
}
