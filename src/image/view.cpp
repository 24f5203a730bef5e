#include "vantil/image/view.h"

#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "image/rect.h"

namespace vtl {
namespace {

struct Window {
  int x, y, width, height;
};

bool canView(const vtl_Image* view, const vtl_Image* parent, Window window) {
  return view && parent && contains(*parent, window.x, window.y, window.width, window.height) && parent->plane0 &&
         parent->pitch0 > 0;
}

/// Whether two images with one first byte are one image, which a copy leaves as it is. One with pixels but no planes
/// is none.
bool areOneImage(const vtl_Image& dst, const vtl_Image& src) {
  return dst.plane0 == src.plane0 && (src.plane0 || isEmpty(src));
}

/// Where the window starts in one of the parent's planes: at the unit that holds its first pixel. The view's rows are
/// whole units from there, so they end inside the parent's.
uint8_t* firstByte(const vtl_Image& parent, int index, Window window) {
  const PlaneLayout& layout = layoutOf(parent.format).planes[index];
  uint8_t* row = plane<uint8_t>(parent, index).row(window.y >> layout.log2Height);
  return row + ptrdiff_t{window.x >> layout.log2Width} * layout.bytesPerUnit;
}

/// A view of one plane, whose units become the view's pixels. `offered` tells which formats have it.
vtl_Status viewPlane(vtl_Image* view, const vtl_Image* parent, int index, Window window,
                     bool (*offered)(vtl_ImageFormat)) {
  if (!canView(view, parent, window)) return VTL_STATUS_BAD_ARGUMENT;
  if (!offered(parent->format)) return VTL_STATUS_UNSUPPORTED;
  const auto source = plane<uint8_t>(*parent, index);
  if (!source.data) return VTL_STATUS_BAD_ARGUMENT;

  const PlaneLayout& layout = layoutOf(parent->format).planes[index];
  const vtl_ImagePlanes planes = {.one = {firstByte(*parent, index, window), static_cast<int32_t>(source.pitch)}};
  return vtl_Image_initWithPitch(view, window.width >> layout.log2Width, window.height >> layout.log2Height, &planes,
                                 layout.bytesPerUnit == 1 ? VTL_FORMAT_UINT8 : VTL_FORMAT_UINT88);
}

bool isPlanar(vtl_ImageFormat format) { return layoutOf(format).planeCount() == 3; }

bool hasPixelFormat(const vtl_Image& image) { return layoutOf(image.format).planes[0].bytesPerUnit != 0; }

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_Image_initSubImage(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  const Window window = {x, y, width, height};
  if (!canView(view, parent, window) || !hasPlanes(*parent)) return VTL_STATUS_BAD_ARGUMENT;
  const int count = planeCount(*parent);
  if ((count > 1 && parent->pitch1 < 1) || (count > 2 && parent->pitch2 < 1)) return VTL_STATUS_BAD_ARGUMENT;
  if (!hasPixelFormat(*parent)) return VTL_STATUS_UNSUPPORTED;

  const auto start = [&](int index) { return firstByte(*parent, index, window); };
  vtl_ImagePlanes planes = {.one = {start(0), parent->pitch0}};
  if (count == 2) planes.two = {start(0), start(1), parent->pitch0, parent->pitch1};
  if (count == 3) planes.three = {start(0), start(1), start(2), parent->pitch0, parent->pitch1, parent->pitch2};
  return vtl_Image_initWithPitch(view, width, height, &planes, parent->format);
}

vtl_Status vtl_Image_initSubImageY(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  return viewPlane(view, parent, 0, {x, y, width, height}, hasLumaPlane);
}

vtl_Status vtl_Image_initSubImageU(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  return viewPlane(view, parent, 1, {x, y, width, height}, isPlanar);
}

vtl_Status vtl_Image_initSubImageV(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  return viewPlane(view, parent, 2, {x, y, width, height}, isPlanar);
}

vtl_Status vtl_Image_initSubImageUV(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
  return viewPlane(view, parent, 1, {x, y, width, height}, isSemiplanar);
}

vtl_Status vtl_Image_copy(vtl_Image* dst, const vtl_Image* src) {
  if (!dst || !src) return VTL_STATUS_BAD_ARGUMENT;
  if (areOneImage(*dst, *src)) return VTL_STATUS_OK;
  if (isEmpty(*src) || !hasPixelFormat(*src) || !hasPlanes(*src) || !holds(*src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }

  if (!dst->external) {
    // Its block may be released or rewritten as it takes the source's size, so it may hold no byte of the source.
    if (ownsBytesOf(*dst, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
    VTL_TRY(allocateImage(*dst, src->width, src->height, src->format));
  } else if (!sameSize(*dst, *src) || dst->format != src->format || !holds(*dst, dst->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  if (writesOverItsSource(*dst, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
  for (int i = 0; i < planeCount(*src); ++i) {
    const auto to = plane<uint8_t>(*dst, i);
    const auto from = plane<const uint8_t>(*src, i);
    if (!isSameView(to, from)) copyPlane(to, from);
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_Image_partialCopy(vtl_Image* dst, const vtl_Image* src, int32_t dstX, int32_t dstY,
                                 const vtl_Rect* srcRect) {
  if (!dst || !src || !srcRect) return VTL_STATUS_BAD_ARGUMENT;
  const auto [left, top, right, bottom] = *srcRect;
  if (areOneImage(*dst, *src) || isEmpty(*srcRect)) return VTL_STATUS_OK;
  const FormatLayout& layout = layoutOf(dst->format);
  if ((dstX | left) % layout.alignX() != 0 || (dstY | top) % layout.alignY() != 0) return VTL_STATUS_BAD_ARGUMENT;
  if (left < 0 || top < 0) return VTL_STATUS_BAD_ARGUMENT;  // so the sides cannot overflow
  // A rectangle that ends inside a unit of plane 0 would also write the bytes of the unit's pixels beyond it, unless
  // they lie past the edge. Chroma that a pixel shares with its neighbours is its own, and is copied with it.
  const int64_t width = int64_t{right} - left;
  if (width % (1 << layout.planes[0].log2Width) != 0 && dstX + width != dst->width) return VTL_STATUS_BAD_ARGUMENT;

  vtl_Image to = {}, from = {};
  VTL_TRY(vtl_Image_initSubImage(&to, dst, dstX, dstY, right - left, bottom - top));
  VTL_TRY(vtl_Image_initSubImage(&from, src, left, top, right - left, bottom - top));
  if (writesOverItsSource(to, from, from.format)) return VTL_STATUS_BAD_ARGUMENT;
  return vtl_Image_copy(&to, &from);
}
