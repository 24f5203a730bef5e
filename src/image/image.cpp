/*
 * Gives an image descriptor its pixels, either as a block that it owns or as a view of memory that
 * the caller keeps. Both initialisers check the shape first, then go to `own` when no memory is
 * given, or check alignment, drop the old pixels and describe the new ones. Ownership is not
 * stored as such: a descriptor with a first plane that is not external owns it, and the block's
 * size is worked out again from width, height and format. These fields must therefore not change
 * while a block is held.
 */
#include "vantil/image/image.h"

#include <cstring>

#include "base/scratch.h"
#include "image/plane.h"

// Fixes the binary layout: 16 bytes of scalars, three pointers up to 40, three pitches up to 52,
// then padding before `env`.
static_assert(sizeof(vtl_Image) == 64 && offsetof(vtl_Image, pitch0) == 40 && offsetof(vtl_Image, env) == 56);

namespace vtl {
namespace {

// Zero sides are valid and make an image without pixels.
bool isValidShape(int width, int height, vtl_ImageFormat format) {
  return width >= 0 && height >= 0 && isKnownFormat(format);
}

uint32_t ownedBytes(const vtl_Image& img) {
  return img.plane0 && !img.external ? vtl_Image_getSize(img.width, img.height, img.format, VTL_SIZE_TOTAL_BYTES) : 0;
}

/// Leaves the image as it was constructed.
void dropPixels(vtl_Image& img) {
  // Must precede the reset, which clears the pointer and the shape that the size comes from.
  if (ownedBytes(img) != 0) release(img.env, img.plane0);
  img = {.env = img.env};
}

using Pointers = std::array<uint8_t*, 3>;
using Pitches = std::array<int32_t, 3>;

// A plane that the format lacks gets 0. YUV420_SEMIPLANAR of width 5 is rounded up to 6 and gives
// 6, 6 and 0.
Pitches tightPitches(int width, vtl_ImageFormat format) {
  const auto pitch = [&](int plane) { return saturate<int32_t>(layoutOf(format).tightPitch(plane, width)); };
  return {pitch(0), pitch(1), pitch(2)};
}

/// Whether each row of a plane starts on a whole sample, as the format's words must: the plane's first byte and, when
/// given, its pitch. Tight pitches always hold whole samples.
bool startsRowsOnSamples(vtl_ImageFormat format, const Pointers& planes, const Pitches& pitches = {}) {
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    if (!layoutOf(format).planes[i].startsRowsOnSamples(planes[i], pitches[i])) return false;
  }
  return true;
}

void describe(vtl_Image& img, int width, int height, vtl_ImageFormat format, bool external, const Pointers& planes,
              const Pitches& pitches) {
  img = {width, height, format, external, planes[0], planes[1], planes[2], pitches[0], pitches[1], pitches[2], img.env};
}

// Keeps the present block if the new shape needs just as many bytes, so old content may remain in
// it. Otherwise the old block goes before the new one is taken, and a failure leaves the image
// empty.
vtl_Status own(vtl_Image& img, int width, int height, vtl_ImageFormat format) {
  const auto size = [&](vtl_ImageSizeKind kind) { return vtl_Image_getSize(width, height, format, kind); };
  const uint32_t total = size(VTL_SIZE_TOTAL_BYTES);
  if (total == 0 || total != ownedBytes(img)) {
    dropPixels(img);
    if (total != 0) {
      // The descriptor stores pitches as int32_t, so a longer row is refused here. Without an
      // `env` there is no heap to take from, and both cases end as OUT_OF_MEMORY.
      if (img.env && size(VTL_SIZE_PLANE0_PITCH) <= INT32_MAX) img.plane0 = allocate<uint8_t>(img.env, total);
      if (!img.plane0) return VTL_STATUS_OUT_OF_MEMORY;
    }
  }

  Pointers planes = {img.plane0};
  const int count = layoutOf(format).planeCount();
  // The planes follow one another in the single block, so only plane 0 is ever released.
  if (count > 1) planes[1] = planes[0] + size(VTL_SIZE_PLANE0_BYTES);
  if (count > 2) planes[2] = planes[1] + size(VTL_SIZE_PLANE1_BYTES);
  describe(img, width, height, format, false, planes, tightPitches(width, format));
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_Image(vtl_Image* img, vtl_Env* env) {
  // Overwrites the descriptor without reading it, so it may be raw memory. One that owns pixels
  // must be destructed first.
  if (!img) return VTL_STATUS_BAD_ARGUMENT;
  *img = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_Image(vtl_Image* img) {
  if (!img) return VTL_STATUS_BAD_ARGUMENT;
  // Needs `env` for the release, which is why that is cleared last.
  dropPixels(*img);
  img->env = nullptr;
  return VTL_STATUS_OK;
}

vtl_Status vtl_Image_initWithPitch(vtl_Image* img, int32_t width, int32_t height, const vtl_ImagePlanes* planes,
                                   vtl_ImageFormat format) {
  if (!img || !isValidShape(width, height, format)) return VTL_STATUS_BAD_ARGUMENT;
  if (!planes) return own(*img, width, height, format);

  // Every shape of the record is its pointers followed by its pitches.
  const size_t count = layoutOf(format).planeCount();
  Pointers pointers = {};
  Pitches pitches = {};
  // With two planes the pitches start at byte 16 of the record, with three at byte 24.
  std::memcpy(pointers.data(), planes, count * sizeof(void*));
  std::memcpy(pitches.data(), reinterpret_cast<const std::byte*>(planes) + count * sizeof(void*),
              count * sizeof(int32_t));
  // Checked before the old pixels are dropped, so that a refusal leaves the image as it was.
  if (!startsRowsOnSamples(format, pointers, pitches)) return VTL_STATUS_BAD_ARGUMENT;
  dropPixels(*img);
  describe(*img, width, height, format, true, pointers, pitches);
  return VTL_STATUS_OK;
}

vtl_Status vtl_Image_init(vtl_Image* img, int32_t width, int32_t height, void* data, vtl_ImageFormat format) {
  if (!img || !isValidShape(width, height, format)) return VTL_STATUS_BAD_ARGUMENT;
  if (!data) return own(*img, width, height, format);

  const size_t count = layoutOf(format).planeCount();
  Pointers pointers = {};
  // For one plane `data` is the pixels themselves, for more it points to an array of plane
  // pointers.
  std::memcpy(pointers.data(), count == 1 ? &data : data, count * sizeof(void*));
  if (!startsRowsOnSamples(format, pointers)) return VTL_STATUS_BAD_ARGUMENT;
  dropPixels(*img);
  describe(*img, width, height, format, true, pointers, tightPitches(width, format));
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageRgb888_getRgbIndex(const vtl_Image* img, int32_t* r, int32_t* g, int32_t* b) {
  *r = *g = *b = 0;
  if (img->format != VTL_FORMAT_RGB888 && img->format != VTL_FORMAT_BGR888) return VTL_STATUS_UNSUPPORTED;
  const FormatInfo& info = formatInfo(img->format);
  *r = info.indexOf('R');
  *g = info.indexOf('G');
  *b = info.indexOf('B');
  return VTL_STATUS_OK;
}
