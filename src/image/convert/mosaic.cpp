// From pixels of three bytes to Bayer mosaics.
#include "vantil/image/bayer.h"

#include <algorithm>

#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"

namespace vtl {
namespace {

// Two source pixels of three bytes lie above one cell, so sites 0 to 2 are bytes of the left pixel
// and 3 to 5 of the right.
constexpr int kPairBytes = 6;

/// For each sample of a cell, its byte in the pair of source pixels of its row.
using Sites = std::array<int32_t, 4>;

/// The samples are of type T, and the source bytes shifted left by `shift`.
template <class T>
vtl_Status writeMosaic(vtl_Image* dst, const vtl_Image& src, Sites sites, int shift = 0) {
  // The sites may come straight from a caller. A site of 6 would already read the next pair, and
  // at the end of a row past its last pixel.
  const auto isInPair = [](int32_t site) { return site >= 0 && site < kPairBytes; };
  // A mosaic has only whole cells, so an odd last column or row is dropped: 641 x 481 becomes 640
  // x 480.
  const int width = src.width & ~1, height = src.height & ~1;
  // T must be as wide as the destination's samples, or the writes to out[x] would miss them. All
  // checks come before the allocation.
  if (!std::all_of(sites.begin(), sites.end(), isInPair) || layoutOf(dst->format).planes[0].bytesPerUnit != sizeof(T) ||
      !holds(src, VTL_FORMAT_RGB888, 0, 0, width, height) || replacesItsSource(*dst, src, VTL_FORMAT_RGB888)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  VTL_TRY(allocateImage(*dst, width, height, dst->format));

  for (int y = 0; y < height && width > 0; ++y) {
    // Even rows use sites 0 and 1, odd rows 2 and 3.
    const int left = sites[y % 2 * 2], right = sites[y % 2 * 2 + 1];
    const uint8_t* in = plane<const uint8_t>(src).row(y);
    T* out = plane<T>(*dst).row(y);
    for (int x = 0; x < width; x += 2, in += kPairBytes) {
      // The shift is done in int, so no bits are lost before the cast: 0xAB shifted by 8 is stored
      // as 0xAB00.
      out[x] = static_cast<T>(in[left] << shift);
      out[x + 1] = static_cast<T>(in[right] << shift);
    }
  }
  return VTL_STATUS_OK;
}

/// The same in the destination's own pattern, for source pixels in the order of `srcFormat`.
template <class T>
vtl_Status writePattern(vtl_Image* dst, const vtl_Image& src, vtl_ImageFormat srcFormat, int shift = 0) {
  if (!(sizeof(T) == 1 ? vtl_Image_isBayer8 : vtl_Image_isBayer16)(dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  if (srcFormat != VTL_FORMAT_RGB888 && srcFormat != VTL_FORMAT_BGR888) return VTL_STATUS_UNSUPPORTED;
  Sites sites;
  // Odd i is the right column of the cell, hence the 3 bytes added. A pattern B, G, G, R from
  // source bytes R, G, B gives the sites 2, 4, 1, 3.
  for (int i = 0; i < 4; ++i) sites[i] = i % 2 * 3 + formatInfo(srcFormat).indexOf(formatInfo(dst->format).order[i]);
  return writeMosaic<T>(dst, src, sites, shift);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageRgb888_toBayer8(vtl_Image* dst, const vtl_Image* src) {
  return writePattern<uint8_t>(dst, *src, src->format);
}

vtl_Status vtl_ImageRgb888_toBayer16(vtl_Image* dst, const vtl_Image* src) {
  return writePattern<uint16_t>(dst, *src, src->format);
}

vtl_Status vtl_ImageYuv444Interleaved_toBayer8(vtl_Image* dst, const vtl_Image* src) {
  // The source's format is not passed on: its three bytes are picked as if they were R, G and B.
  return writePattern<uint8_t>(dst, *src, VTL_FORMAT_RGB888);
}

vtl_Status vtl_Image_conv_Rgb888ToBayer16(vtl_Image* dst, const vtl_Image* src) {
  // The shift puts the byte in the upper half of the sample, so 255 becomes 65280, where
  // vtl_ImageRgb888_toBayer16 stores 255.
  return writePattern<uint16_t>(dst, *src, VTL_FORMAT_RGB888, 8);
}

// The sites replace the pattern of the destination's format, which therefore need not be a Bayer
// one, only have samples of one byte. a and b serve even rows, c and d odd ones.
void vtl_ImageRgb888_toBayer8_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c, int32_t d) {
  writeMosaic<uint8_t>(dst, *src, {a, b, c, d});
}

void vtl_ImageRgb888_toBayer16_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c,
                                      int32_t d) {
  writeMosaic<uint16_t>(dst, *src, {a, b, c, d});
}

void vtl_ImageYuv444Interleaved_toBayer8_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c,
                                                int32_t d) {
  vtl_ImageRgb888_toBayer8_mosaic(dst, src, a, b, c, d);
}

void vtl_Image_conv_Rgb888ToBayer16_mosaic(vtl_Image* dst, const vtl_Image* src, int32_t a, int32_t b, int32_t c,
                                           int32_t d) {
  writeMosaic<uint16_t>(dst, *src, {a, b, c, d}, 8);
}
