/*
 * Fills an image with one colour, given as a value or as separate components. Each entry builds
 * the bytes that repeat and names the format whose layout they follow; the image is checked
 * against that format and then written through fill. The image's own format may differ, as long as
 * holds accepts the layout, and withFormat supplies the relabelled image. Only the RGB888 and
 * Uint8888 entries look at the image's own format themselves, to put their components in order.
 */
#include "vantil/image/clear.h"

#include <array>
#include <cstring>

#include "image/plane.h"

namespace vtl {
namespace {

/// Repeats a unit over a plane: along the first row, which the others then copy.
template <class Unit>
vtl_Status fill(Plane<uint8_t> plane, const Unit& unit) {
  // An empty plane has no row 0 to write, and counts as success.
  if (plane.empty()) return VTL_STATUS_OK;
  // The width is in bytes, so x advances by whole units: a 3-byte unit in a width of 12 lands at
  // 0, 3, 6 and 9. The width must be a multiple of the unit, since the last copy is not cut short.
  // memcpy makes no demand on the row's alignment.
  for (int x = 0; x < plane.width; x += sizeof unit) std::memcpy(plane.row(0) + x, &unit, sizeof unit);
  // Row 0 has to be complete before this loop. Copying just plane.width bytes leaves any padding
  // between rows as it was.
  for (int y = 1; y < plane.height; ++y) std::memcpy(plane.row(y), plane.row(0), plane.width);
  return VTL_STATUS_OK;
}

/// Whether a fill that writes the planes of `format` may fill `img`: there is an image, and its planes hold them.
bool canFill(const vtl_Image* img, vtl_ImageFormat format) { return img && holds(*img, format); }

/// Fills plane 0, laid out as that of `format` with one `Pixel` a pixel.
template <class Pixel>
vtl_Status fillPixels(const vtl_Image* img, vtl_ImageFormat format, const Pixel& pixel) {
  if (!canFill(img, format)) return VTL_STATUS_BAD_ARGUMENT;
  // A `pixel` of several bytes is copied as it lies in memory, so a uint16_t lands in the
  // machine's byte order.
  return fill(plane<uint8_t>(withFormat(*img, format)), pixel);
}

vtl_Status fillYuv(const vtl_Image* image, vtl_ImageFormat format, uint8_t y, uint8_t u, uint8_t v) {
  if (!canFill(image, format)) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_Image img = withFormat(*image, format);
  // The status can be dropped because fill has no failing path.
  fill(plane<uint8_t>(img), y);
  // Chroma shares plane 1 as pairs, so the unit is two bytes with u first.
  if (isSemiplanar(format)) return fill(plane<uint8_t>(img, 1), std::array{u, v});
  return fill(plane<uint8_t>(img, 1), u) | fill(plane<uint8_t>(img, 2), v);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageUint8_clear(vtl_Image* img, uint8_t value) { return fillPixels(img, VTL_FORMAT_UINT8, value); }

vtl_Status vtl_ImageUint16_clear(vtl_Image* img, uint16_t value) { return fillPixels(img, VTL_FORMAT_UINT16, value); }

vtl_Status vtl_ImageInt16_clear(vtl_Image* img, int16_t value) { return fillPixels(img, VTL_FORMAT_INT16, value); }

vtl_Status vtl_ImageInt32_clear(vtl_Image* img, int32_t value) { return fillPixels(img, VTL_FORMAT_INT32, value); }

vtl_Status vtl_ImageFloat_clear(vtl_Image* img, float value) { return fillPixels(img, VTL_FORMAT_FLOAT, value); }

vtl_Status vtl_ImageRgb565_clear(vtl_Image* img, uint16_t value) { return fillPixels(img, VTL_FORMAT_RGB565, value); }

vtl_Status vtl_ImageBayerUnpacked_clear(vtl_Image* img, uint16_t value) {
  return fillPixels(img, VTL_FORMAT_BAYER16_RGGB, value);
}

vtl_Status vtl_ImageUint88_clear(vtl_Image* img, uint8_t a, uint8_t b) {
  return fillPixels(img, VTL_FORMAT_UINT88, std::array{a, b});
}

vtl_Status vtl_ImageRgb161616_clear(vtl_Image* img, uint16_t a, uint16_t b, uint16_t c) {
  return fillPixels(img, VTL_FORMAT_RGB161616, std::array{a, b, c});
}

vtl_Status vtl_ImageYuv444Interleaved_clear_sub(vtl_Image* img, uint8_t a, uint8_t b, uint8_t c) {
  return fillPixels(img, VTL_FORMAT_YUV444_YUV, std::array{a, b, c});
}

vtl_Status vtl_ImageYuv422Interleaved_clear_sub(vtl_Image* img, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Four bytes cover two pixels, so this calls fill directly; fillPixels is for one unit a pixel.
  if (!canFill(img, VTL_FORMAT_YUV422_YUYV)) return VTL_STATUS_BAD_ARGUMENT;
  return fill(plane<uint8_t>(withFormat(*img, VTL_FORMAT_YUV422_YUYV)), std::array{a, b, c, d});
}

vtl_Status vtl_ImageRgb888_clear(vtl_Image* img, uint8_t r, uint8_t g, uint8_t b) {
  // The format is read below, before fillPixels makes its own null test.
  if (!img) return VTL_STATUS_BAD_ARGUMENT;
  // For r, g, b = 1, 2, 3 a BGR888 image gets the bytes 3, 2, 1.
  return fillPixels(img, VTL_FORMAT_RGB888,
                    img->format == VTL_FORMAT_BGR888 ? std::array{b, g, r} : std::array{r, g, b});
}

vtl_Status vtl_ImageUint8888_clear(vtl_Image* img, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  if (!img) return VTL_STATUS_BAD_ARGUMENT;
  // The positions start in BGRA order, which stands for any index that the call leaves unset. Each
  // must end up within 0 to 3, as it indexes `pixel`.
  int32_t atB = 0, atG = 1, atR = 2, atA = 3;
  vtl_ImageUint8888_getUint8888Index(&atB, &atG, &atR, &atA, img->format);
  std::array<uint8_t, 4> pixel = {};
  pixel[atB] = b;
  pixel[atG] = g;
  pixel[atR] = r;
  pixel[atA] = a;
  return fillPixels(img, VTL_FORMAT_BGRA8888, pixel);
}

// Subsampling plays no part in fillYuv itself; it shows only in the size of the chroma planes.
vtl_Status vtl_ImageYuv420Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v) {
  return fillYuv(img, VTL_FORMAT_YUV420_PLANAR, y, u, v);
}

vtl_Status vtl_ImageYuv420Semiplanar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v) {
  return fillYuv(img, VTL_FORMAT_YUV420_SEMIPLANAR, y, u, v);
}

vtl_Status vtl_ImageYuv422Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v) {
  return fillYuv(img, VTL_FORMAT_YUV422_PLANAR, y, u, v);
}

vtl_Status vtl_ImageYuv422Semiplanar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v) {
  return fillYuv(img, VTL_FORMAT_YUV422_SEMIPLANAR, y, u, v);
}

vtl_Status vtl_ImageYuv444Planar_clear(vtl_Image* img, uint8_t y, uint8_t u, uint8_t v) {
  return fillYuv(img, VTL_FORMAT_YUV444_PLANAR, y, u, v);
}
