#include "image/convert/route.h"

#include <algorithm>

#include "base/simd.h"
#include "base/try.h"
#include "image/convert/color.h"
#include "image/plane.h"
#include "image/rect.h"
#include "vantil/image/bayer.h"

namespace vtl {
namespace {

using namespace families;

/// Which pixels a converter walks. Without a rectangle, the last three take the whole source unless they say otherwise.
enum Extent : uint8_t {
  kSource,
  kDestination,
  kSourceRows,         // at the destination's width
  kRect,               // cut to whole chroma samples, and converted in its place
  kRectOrDestination,  // the same, and the destination's size without a rectangle
  kRectToOrigin,       // as it is, to the destination's top left corner
};

/// What the entries that choose by format do with a converter.
enum Offer : uint8_t { kWholeImage, kWithRect, kNotOffered };

struct Route {
  FormatSet dst, src;
  Extent extent = kSource;
  Offer offer = kWholeImage;
  vtl_Status (*converter)(vtl_Image*, const vtl_Image*) = nullptr;  // one that does not fit the common scheme
};

constexpr Route kRoutes[] = {
    {kRgb565, kRgb888, kRect, kWithRect},
    {kRgb565, kUint8888, kDestination},

    {kRgb888, kRgb565, kDestination},
    {kRgb888, kUint8888, kDestination},
    {kRgb888, kRgb161616, kDestination},
    {kRgb888, kYuv422Interleaved, kSource},
    {kRgb888, kYuv422Planar, kSourceRows},
    {kRgb888, kYuv422Semiplanar, kSourceRows},
    {kRgb888, kYvu422Semiplanar, kSource},
    {kRgb888, kYuv420Planar, kRect, kWithRect},
    {kRgb888, kYuv420Semiplanar, kRect, kWithRect},
    {kRgb888, kYvu420Semiplanar, kRect, kWithRect},
    {kRgb888, kYuv444Interleaved, kRectToOrigin},
    {kRgb888, kYuv444Planar, kSource, kNotOffered},
    {.dst = kRgb888, .src = kBayer8, .converter = vtl_ImageBayer8_toRgb888},
    {.dst = kRgb888, .src = kBayer16, .converter = vtl_ImageBayer16_toRgb888},

    {kUint8888, kRgb565, kSourceRows},
    {kUint8888, kRgb888, kRect, kWithRect},
    {kUint8888, kYuv422Interleaved, kSource},
    {kUint8888, kYuv422Planar, kSourceRows},
    {kUint8888, kYuv422Semiplanar, kSourceRows},
    {kUint8888, kYvu422Semiplanar, kSource},
    {kUint8888, kYuv420Planar, kSource},
    {kUint8888, kYuv420Semiplanar, kRectOrDestination},
    {kUint8888, kYvu420Semiplanar, kRect},

    {kYuv422Interleaved, kRgb565, kRectToOrigin},
    {kYuv422Interleaved, kRgbOrBgr888, kRectToOrigin, kWithRect},
    {kYuv422Interleaved, kUint8888, kRectToOrigin},
    {kYuv422Planar, kRgb888, kRect, kWithRect},
    {kYuv422Planar, kUint8888, kSourceRows},
    {kYuv422Semiplanar, kRgb888, kRect, kWithRect},
    {kYuv422Semiplanar, kUint8888, kSourceRows},
    {kYvu422Semiplanar, kRgb888, kRect, kWithRect},
    {kYvu422Semiplanar, kUint8888, kSourceRows},

    {kYuv420Planar, kRgb888, kRect, kWithRect},
    {kYuv420Planar, kUint8888, kSource},
    {kYuv420Semiplanar, kRgb888, kRect, kWithRect},
    {kYuv420Semiplanar, kUint8888, kSource},
    {kYvu420Semiplanar, kRgb888, kRect, kWithRect},
    {kYvu420Semiplanar, kUint8888, kSource},

    {kYuv444Interleaved, kRgbOrBgr888, kSource, kNotOffered},
    {kYuv444Interleaved, kUint8888, kSource, kNotOffered},
    {kYuv444Planar, kRgb888, kSource, kNotOffered},
    {kYuv444Planar, kUint8888, kSource, kNotOffered},

    {.dst = kBayer8, .src = kRgb888, .converter = vtl_ImageRgb888_toBayer8},
    {.dst = kBayerUnpacked, .src = kRgb888, .converter = vtl_ImageRgb888_toBayer16},
    {kRgb161616, kRgb888, kDestination},
    {kUint8, kUint16, kDestination},
    {kUint16, kUint8, kDestination},
};

bool isOffered(const Route& route, vtl_ImageFormat dst, vtl_ImageFormat src) {
  const bool onlyFirstOrder = route.src == kRgbOrBgr888 || route.src == kYuv444Interleaved;
  return route.offer != kNotOffered && route.dst.has(dst) &&
         (onlyFirstOrder ? src == route.src.first() : route.src.has(src));
}

// ---- The arithmetic, which follows from the formats

template <class Out, class In>
void changeDepth(const vtl_Image& dst, const vtl_Image& src) {
  const auto out = plane<Out>(dst);
  const auto in = plane<const In>(src);
  for (int y = 0; y < out.height; ++y) {
    simd::forEachVector<uint16_t>(0, out.width, [to = out.row(y), from = in.row(y)](int x, auto lanes) {
      const auto samples = simd::loadAs<uint16_t>(lanes, from + x);
      simd::store(to + x, sizeof(Out) > sizeof(In) ? samples << 8 : samples >> 8);
    });
  }
}

bool hasWords(const vtl_Image& image) { return (kUint16 | kRgb161616).has(image.format); }

bool is420(const vtl_Image& image) { return layoutOf(image.format).alignY() == 2; }

void convertWindow(const vtl_Image& dst, const vtl_Image& src) {
  if (hasWords(dst)) return changeDepth<uint16_t, uint8_t>(dst, src);
  if (hasWords(src)) return changeDepth<uint8_t, uint16_t>(dst, src);
  if (kYuv.has(src.format)) {
    return convertYuvToRgb(dst, src, is420(src) ? kYuvToRgbRoundingQ7 : kYuvToRgbTruncating);
  }
  if (kYuv.has(dst.format)) {
    return convertRgbToYuv(dst, src, is420(dst) && kRgb888.has(src.format) ? kRgbToYuvRoundingQ8 : kRgbToYuvTruncating);
  }
  convertRgbToRgb(dst, src);
}

// ---- The extent

/// An image, and the format in which the converter reads or writes it.
struct Side {
  const vtl_Image& image;
  vtl_ImageFormat format;

  Side(const vtl_Image& of, FormatSet family)
      : image(of), format(family == FormatSet(family.first()) ? family.first() : of.format) {}

  bool holds(int x, int y, int64_t width, int64_t height) const {
    return vtl::holds(image, format, x, y, width, height);
  }
  vtl_Image window(int x, int y, int width, int height) const {
    return windowOf(withFormat(image, format), x, y, width, height);
  }
};

/// Moves the edges down to whole chroma samples, except those on the destination's far edges.
vtl_Rect alignedToChroma(vtl_Rect rect, Side dst, Side src) {
  const int maskX = -std::max(layoutOf(dst.format).alignX(), layoutOf(src.format).alignX());
  const int maskY = -std::max(layoutOf(dst.format).alignY(), layoutOf(src.format).alignY());
  return {rect.left & maskX, rect.top & maskY, rect.right == dst.image.width ? rect.right : rect.right & maskX,
          rect.bottom == dst.image.height ? rect.bottom : rect.bottom & maskY};
}

vtl_Rect areaOf(Extent extent, Side dst, Side src, const vtl_Rect* rect) {
  switch (extent) {
    case kDestination: return boundsOf(dst.image);
    case kSourceRows: return {0, 0, dst.image.width, src.image.height};
    case kRect: return alignedToChroma(rect ? *rect : boundsOf(src.image), dst, src);
    case kRectOrDestination: return alignedToChroma(rect ? *rect : boundsOf(dst.image), dst, src);
    case kRectToOrigin: return rect ? *rect : boundsOf(src.image);
    default: return boundsOf(src.image);
  }
}

/// From RGB565 of an odd width, each row of interleaved 4:2:2 ends with a copy of its last pair if there is room.
void repeatLastPair(const vtl_Image& written, int room) {
  constexpr int kPairBytes = 4;
  const auto bytes = plane<uint8_t>(written);
  if (roundUp(written.width, 2) >= room) return;
  copyPlane(bytes.crop(bytes.width, 0, kPairBytes, bytes.height),
            bytes.crop(bytes.width - kPairBytes, 0, kPairBytes, bytes.height));
}

vtl_Status convertArea(Side dst, Side src, vtl_Rect area, bool toOrigin) {
  if (isEmpty(area)) return VTL_STATUS_OK;
  const int x = toOrigin ? 0 : area.left, y = toOrigin ? 0 : area.top;
  const int64_t columns = int64_t{area.right} - area.left, rows = int64_t{area.bottom} - area.top;
  if (!src.holds(area.left, area.top, columns, rows) || !dst.holds(x, y, columns, rows)) return VTL_STATUS_BAD_ARGUMENT;

  // Interleaved 4:2:2 has only whole pairs. The last one takes its second pixel from beyond the area if it can.
  const bool writesPairs = kYuv422Interleaved.has(dst.format);
  const bool completesPair = writesPairs && columns % 2 != 0 && src.holds(area.right, area.top, 1, rows);
  const int width = static_cast<int>(columns) + completesPair, height = static_cast<int>(rows);
  const vtl_Image out = dst.window(x, y, width, height), in = src.window(area.left, area.top, width, height);
  // Rows are converted one after the other, so no byte that is still to be read may be written first.
  const bool repeatsPair = writesPairs && kRgb565.has(src.format) && src.image.width % 2 != 0;
  const vtl_Image written = repeatsPair ? dst.window(x, y, width + 2, height) : out;
  if (shareBytes(written, dst.format, in, src.format)) return VTL_STATUS_BAD_ARGUMENT;
  convertWindow(out, in);
  if (repeatsPair) repeatLastPair(out, std::min(dst.image.width, src.image.width));
  return VTL_STATUS_OK;
}

vtl_Status run(const Route& route, vtl_Image* dstImage, const vtl_Image* srcImage, vtl_Rect* rect) {
  if (route.converter) return route.converter(dstImage, srcImage);
  const Side dst(*dstImage, route.dst), src(*srcImage, route.src);
  if (!route.dst.has(dst.format) || !route.src.has(src.format)) return VTL_STATUS_UNSUPPORTED;
  // A format taken on trust reads only some planes, but an image that lacks one of its own is no image.
  if (!havePlanes(*dstImage, *srcImage)) return VTL_STATUS_BAD_ARGUMENT;

  vtl_Rect area = areaOf(route.extent, dst, src, rect);
  if (route.dst == kYuv422Interleaved && route.src == kRgb565 && !rect) area.right &= ~1;
  if (route.src == kYuv444Interleaved) {
    const bool noColumns = dst.image.width == 0 && area.right <= area.left;
    if (noColumns || (dst.image.height == 0 && area.bottom <= area.top)) return VTL_STATUS_FAILURE;
  }
  VTL_TRY(convertArea(dst, src, area, route.extent == kRectToOrigin));
  if (rect && route.extent != kRectToOrigin) *rect = area;
  return VTL_STATUS_OK;
}

}  // namespace

vtl_Status convertAs(FormatSet to, FormatSet from, vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  for (const Route& route : kRoutes) {
    if (route.dst == to && route.src == from) return run(route, dst, src, rect);
  }
  return VTL_STATUS_UNSUPPORTED;
}

vtl_Status convertByFormat(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {
  if (dst->format == src->format) {
    // Nothing to convert, but images with pixels and without planes are refused all the same.
    return hasPlanesFor(*dst, dst->format) && hasPlanesFor(*src, src->format) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }
  for (const Route& route : kRoutes) {
    if (isOffered(route, dst->format, src->format)) {
      return run(route, dst, src, route.offer == kWithRect ? rect : nullptr);
    }
  }
  return VTL_STATUS_UNSUPPORTED;
}

}  // namespace vtl
