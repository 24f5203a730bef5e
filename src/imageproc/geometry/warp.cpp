/*
 * Warps an image by looking up, for each destination pixel, a source position. The matrix entry
 * points either cut the destination into bands and tiles, mapping only the tile corners through
 * the matrix and leaving the positions between them to a linear tile kernel, or, for RGB888,
 * divide by the depth at each pixel. The four-point entry point skips the matrix and draws one
 * tile from given corners. Formats are checked before planes and overlap, since the plane check
 * leaves formats without a byte layout to the format check.
 */
#include "vantil/imageproc/warp.h"

#include <cmath>
#include <optional>

#include "concurrent/bands.h"
#include "imageproc/geometry/interpolation.h"
#include "imageproc/geometry/warp_tile.h"
#include "imageproc/operands.h"

static_assert(sizeof(vtl_ImageProcRenderParam) == 16);

namespace vtl {
namespace {

constexpr int kTileSide = 128;
constexpr vtl_ImageProcRenderParam kDefaults = {.zeroFill = 1, .bilinear = 1, .chromaBilinear = 1};

/// Bands that start at a quarter of the height, rounded down to an even multiple. Tiles start with their band, so the
/// bands are part of the result.
struct Quarters {
  static constexpr int count = 4;
  int height, multiple;

  int startOf(int index) const {
    // The mask rounds down only if multiple is a power of two. With height 1080 and multiple 32,
    // the starts are 0, 256, 512 and 800, and the last band ends at 1080. A small height can leave
    // a band empty, which the tile loop skips.
    return index == count ? height : static_cast<int>(int64_t{index} * height / count) & -multiple;
  }
  Rows operator[](int index) const { return {startOf(index), startOf(index + 1)}; }
};

/// A warp reads its source anywhere while it writes, so no byte may be in both images. The source is read in the
/// destination's layout: a luma destination takes the luma alone.
bool sharesAByte(const vtl_Image& dst, const vtl_Image& src) { return shareBytes(dst, dst.format, src, dst.format); }

std::optional<WarpPoint> mapCorner(const double* m, double x, double y) {
  constexpr double kLeastDepth = 1e-16, kFurthest = 1 << 30;
  const auto row = [&](int i) { return std::fma(m[i], x, m[i + 1] * y) + m[i + 2]; };
  const double depth = row(6);
  // Written as a negated comparison so that a NaN depth is refused along with zero and negative
  // ones.
  if (!(depth > kLeastDepth)) return std::nullopt;
  const double u = row(0) * kOneQ15 / depth, v = row(3) * kOneQ15 / depth;
  // The limit is 32768 pixels in Q15. Infinite and NaN positions fail here too, before they are
  // converted to integers.
  if (!(std::abs(u) <= kFurthest && std::abs(v) <= kFurthest)) return std::nullopt;
  return WarpPoint{truncateTo(u + 0.5), truncateTo(v + 0.5)};
}

vtl_Status drawTiles(vtl_ImageProc* self, const vtl_ImageProcRenderParam& param, const vtl_Image& dst,
                     const vtl_Image& src, const double* m, int bandMultiple) {
  const TileKernel draw = src.format == VTL_FORMAT_UINT16 ? nullptr : tileKernel(dst.format, src.format);
  if (!draw) return VTL_STATUS_FAILURE;
  if (!holdTheirPixels(dst, src) || !startsOnSamples(dst) || !startsOnSamples(src) || sharesAByte(dst, src)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  return forEachBand(self->executor, Quarters{dst.height, bandMultiple}, [&](Rows rows) {
    for (int top = rows.first; top < rows.end; top += kTileSide) {
      const int bottom = std::min(top + kTileSide, rows.end);
      for (int left = 0; left < dst.width; left += kTileSide) {
        const int right = std::min(left + kTileSide, dst.width);
        // Corners are taken at the exclusive right and bottom edges, so adjacent tiles in a band
        // share corner positions and meet without a gap. If one corner cannot be mapped, the whole
        // tile is skipped and its destination pixels keep their values, even with zeroFill.
        const auto a = mapCorner(m, left, top), b = mapCorner(m, left, bottom);
        const auto c = mapCorner(m, right, top), d = mapCorner(m, right, bottom);
        if (a && b && c && d) draw(dst, src, {{left, top, right, bottom}, *a, *b, *c, *d}, param);
      }
    }
  });
}

void drawRgb(const vtl_Image& dst, const vtl_Image& src, const double* m) {
  const auto out = plane<uint8_t>(dst);
  const auto in = plane<const uint8_t>(src);
  // Positions are cut toward zero, so one a little below 0 is still inside. A NaN is not.
  const auto inside = [](double position, int size) {
    // The upper bound leaves room for the right or lower neighbour that interpolation reads: with
    // size 640, a position must be below 639 pixels. A source one pixel wide or high therefore
    // draws nothing.
    return position > -1 && std::max(position, 0.0) < (size - 1.0) * kOneQ15;
  };
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      const auto row = [&](int i) { return m[i] * x + m[i + 1] * y + m[i + 2]; };
      const double depth = row(6);
      // Only a zero depth is skipped here; a negative one is divided through, unlike in mapCorner.
      if (depth == 0) continue;
      const double u = row(0) / depth * kOneQ15, v = row(3) / depth * kOneQ15;
      if (!inside(u, src.width) || !inside(v, src.height)) continue;
      const WarpPoint p = {static_cast<int64_t>(u), static_cast<int64_t>(v)};
      for (int c = 0; c < 3; ++c) {
        out.at(3 * x + c, y) =
            interpolateAt(in, 3 * wholePart(p.x) + c, wholePart(p.y), 3, fractionOf(p.x), fractionOf(p.y));
      }
    }
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_render(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, const double m[9]) {
  return drawTiles(self, kDefaults, *dst, *src, m, 32);
}

vtl_Status vtl_ImageProc_render_wParam(vtl_ImageProc* self, const vtl_ImageProcRenderParam* param, vtl_Image* dst,
                                       const vtl_Image* src, const double m[9]) {
  // The multiple of 2 puts bands at other rows than the 32 of vtl_ImageProc_render, so tiles, and
  // with them the interpolated positions, can differ between the two calls. The RGB path does not
  // read param: it is bilinear and leaves pixels that map outside the source as they were.
  if (dst->format != VTL_FORMAT_RGB888) return drawTiles(self, *param, *dst, *src, m, 2);
  if (src->format != VTL_FORMAT_RGB888) return VTL_STATUS_FAILURE;
  if (!holdTheirPixels(*dst, *src) || sharesAByte(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  drawRgb(*dst, *src, m);
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_render_with4Points(vtl_ImageProc*, vtl_Image* dst, const int32_t dstX[4],
                                            const int32_t dstY[4], const vtl_Image* src, const int32_t srcX[4],
                                            const int32_t srcY[4]) {
  const TileKernel draw = tileKernel(dst->format, src->format);
  if (!draw) return VTL_STATUS_OUT_OF_MEMORY;  // the code that callers know for this refusal
  if (!holdTheirPixels(*dst, *src) || !startsOnSamples(*dst) || !startsOnSamples(*src) || sharesAByte(*dst, *src)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // Points run top left, bottom left, top right, bottom right. The destination is an upright
  // rectangle, so only points 0, 1 and 2 supply its edges, cut to whole pixels from Q15.
  const vtl_Rect area = {wholePart(dstX[0]), wholePart(dstY[0]), wholePart(dstX[2]), wholePart(dstY[1])};
  const auto corner = [&](int i) { return WarpPoint{srcX[i], srcY[i]}; };
  draw(*dst, *src, {area, corner(0), corner(1), corner(2), corner(3)}, kDefaults);
  return VTL_STATUS_OK;
}
