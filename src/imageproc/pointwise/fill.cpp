/*
 * Fills an image with one value or one YUV colour. The entries differ in the formats they accept
 * and in whether they pass an executor on. All of them end in a shared fill, which checks the
 * whole image, cuts it into bands and hands each band to the clear function of its format.
 */
#include "vantil/imageproc/fill.h"

#include "image/convert/color_matrix.h"
#include "imageproc/pointwise/sample_map.h"
#include "vantil/image/clear.h"

namespace vtl {
namespace {

using namespace families;

constexpr FormatSet kScalars = kUint8 | kUint16 | kInt32 | kFloat;

struct Color {
  // Holds the value both as integer and as float, so that each format reads its own form without
  // another conversion.
  Scalar y;
  // Neutral by default, so setting luma alone on a YUV image yields grey.
  int32_t u = kNeutralChroma, v = kNeutralChroma;
};

Scalar scalarOf(int32_t value) { return {value, static_cast<float>(value)}; }

vtl_Status fillBand(vtl_Image band, Color color) {
  // The casts keep the low bits and do not clamp: 300 becomes 44 in an 8-bit image.
  const auto y = static_cast<uint8_t>(color.y.integer);
  const auto u = static_cast<uint8_t>(color.u), v = static_cast<uint8_t>(color.v);
  switch (band.format) {
    case VTL_FORMAT_UINT8: return vtl_ImageUint8_clear(&band, y);
    case VTL_FORMAT_UINT16: return vtl_ImageUint16_clear(&band, static_cast<uint16_t>(color.y.integer));
    case VTL_FORMAT_INT32: return vtl_ImageInt32_clear(&band, color.y.integer);
    case VTL_FORMAT_FLOAT: return vtl_ImageFloat_clear(&band, color.y.real);
    case VTL_FORMAT_YUV420_PLANAR: return vtl_ImageYuv420Planar_clear(&band, y, u, v);
    // Takes both semiplanar orders; the entries let no other format get this far.
    default: return vtl_ImageYuv420Semiplanar_clear(&band, y, u, v);
  }
}

/// The image is decided whole before the bands run: a band of one row needs no pitch, but the image's rows do.
vtl_Status fill(vtl_ParallelExecutor* executor, const vtl_Image& image, Color color) {
  // Comes before the empty test, so an empty image whose layout fails is still refused.
  if (!holds(image, image.format)) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(image)) return VTL_STATUS_OK;
  return forEachWholeBand(executor, image.height,
                          [&](Rows rows) { return fillBand(bandOf(image, image.width, rows), color); });
}

}  // namespace
}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

vtl_Status vtl_ImageProc_clear(vtl_ImageProc* self, vtl_Image* image, int32_t y, int32_t u, int32_t v) {
  const bool isYuv = (kSemiplanar420 | kYuv420Planar).has(image->format);
  if (!isYuv && !kScalars.has(image->format)) return VTL_STATUS_BAD_ARGUMENT;
  if (!isReadableAs(*image, image->format)) return VTL_STATUS_BAD_ARGUMENT;
  // Among YUV fills, just black with neutral chroma gets the executor; every other colour, and
  // every scalar image, is filled without one.
  const bool toBlack = isYuv && y == 0 && u == kNeutralChroma && v == kNeutralChroma;
  return fill(toBlack ? self->executor : nullptr, *image, {scalarOf(y), u, v});
}

// On a semiplanar image the chroma is overwritten with neutral, not kept.
vtl_Status vtl_ImageProc_clearY(vtl_ImageProc* self, vtl_Image* image, int32_t value) {
  if (!(kScalars | kSemiplanar420).has(image->format) || !isReadableAs(*image, image->format))
    return VTL_STATUS_BAD_ARGUMENT;
  return fill(isSemiplanar420(image->format) ? nullptr : self->executor, *image, {scalarOf(value)});
}

// Treats the image as float whatever its format field says, and sets just the real part, the one
// the float case reads.
vtl_Status vtl_ImageProc_ImageFloat_clearY(vtl_ImageProc* self, vtl_Image* image, float value) {
  if (!isReadableAs(*image, VTL_FORMAT_FLOAT)) return VTL_STATUS_BAD_ARGUMENT;
  return fill(self->executor, withFormat(*image, VTL_FORMAT_FLOAT), {{.real = value}});
}

void vtl_ImageProc_debugDumpImage() {}
