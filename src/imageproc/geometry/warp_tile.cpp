#include "imageproc/geometry/warp_tile.h"

#include "image/convert/color_matrix.h"
#include "image/plane.h"
#include "image/rect.h"
#include "imageproc/geometry/interpolation.h"

namespace vtl {
namespace {

// ---- The geometry of a row

/// One destination row of a tile: columns [left, right) run from `start` to `end` in steps of (dx, dy), with dx > 0.
struct Line {
  int left, right;
  WarpPoint start, end;
  int64_t dx, dy;

  WarpPoint at(int x) const { return {start.x + (x - left) * dx, start.y + (x - left) * dy}; }
};

struct Span {
  int64_t begin, end;
};

/// A row falls into five runs: outside, nearest, bilinear, nearest, outside. These are their six bounds, in order.
struct Runs {
  int begin, nearestBegin, bilinearBegin, bilinearEnd, nearestEnd, end;
};

/// The steps of a line at which it lies from `low` to below `high` along one axis. Where the line leaves that range,
/// its last step inside is given up.
Span stepsWithin(int64_t start, int64_t end, int64_t step, int64_t count, int64_t low, int64_t high) {
  if (step > 0) return {start < low ? ceilDiv(low - start, step) : 0, end > high ? (high - start - 1) / step : count};
  if (step < 0) return {start >= high ? (start - high) / -step + 1 : 0, end < low ? (start - low) / -step : count};
  return {0, start >= low && start < high ? count : 0};
}

/// The columns whose position is at least `margin` pixels inside a source of this size.
Span columnsWithin(const Line& line, int64_t width, int64_t height, int margin) {
  const int count = line.right - line.left, low = margin * kOneQ15;
  const Span across = stepsWithin(line.start.x, line.end.x, line.dx, count, low, (width - margin) * kOneQ15);
  const Span down = stepsWithin(line.start.y, line.end.y, line.dy, count, low, (height - margin) * kOneQ15);
  return {line.left + std::max(across.begin, down.begin), line.left + std::min(across.end, down.end)};
}

/// Nests the spans in each other. Without bilinear columns, all nearest ones are in the second run.
Runs nest(Span all, Span nearest, Span bilinear, bool interpolate) {
  const auto within = [](Span span, Span outer) {
    const int64_t begin = std::clamp(span.begin, outer.begin, outer.end);
    return Span{begin, std::clamp(span.end, begin, outer.end)};
  };
  nearest = within(nearest, all);
  bilinear = within(bilinear, nearest);
  if (!interpolate || bilinear.begin == bilinear.end) bilinear = {nearest.begin, nearest.begin};
  const auto column = [](int64_t x) { return static_cast<int>(x); };
  return {column(all.begin),    column(nearest.begin), column(bilinear.begin),
          column(bilinear.end), column(nearest.end),   column(all.end)};
}

// ---- Sampling

template <class T>
void sampleNearest(T* out, Plane<const T> in, const Line line, int begin, int end) {
  for (int x = begin; x < end; ++x) out[x] = in.at(wholePart(line.at(x).x), wholePart(line.at(x).y));
}

template <class T>
void sampleBilinear(T* out, Plane<const T> in, const Line line, int begin, int end) {
  for (int x = begin; x < end; ++x) {
    const WarpPoint p = line.at(x);
    out[x] = interpolateAt(in, wholePart(p.x), wholePart(p.y), 1, fractionOf(p.x), fractionOf(p.y));
  }
}

/// How far the k-th pixel of a group of eight lies from the first, in 1/128 pixel.
constexpr int64_t coarseOffset(int k, int64_t step) { return roundShift(k * step, 8); }

/// Whether the group from `p` on stays between two source rows.
constexpr bool staysOnRow(WarpPoint p, const Line& line) { return wholePart(p.y + kGroup * line.dy) == wholePart(p.y); }

/// Bytes in groups of eight with 7-bit positions; returns the column after the last group.
int sampleBilinearGroups(uint8_t* out, Plane<const uint8_t> in, const Line line, int x, int end) {
  if (line.dx >= 2 * kOneQ15 - 1) return x;  // a group would not fit one window
  GroupLanes offsetsX = {}, offsetsY = {};
  for (int k = 0; k < kGroup; ++k) {
    offsetsX[k] = static_cast<int16_t>(coarseOffset(k, line.dx));
    offsetsY[k] = static_cast<int16_t>(coarseOffset(k, line.dy));
  }
  for (WarpPoint p = line.at(x); x <= end - kGroup; x += kGroup, p.x += kGroup * line.dx, p.y += kGroup * line.dy) {
    if (staysOnRow(p, line)) {
      const GroupLanes columns = offsetsX + static_cast<int16_t>(fractionOf(p.x) >> 8);
      const GroupLanes lower = simd::max(offsetsY + static_cast<int16_t>(fractionOf(p.y) >> 8), GroupLanes{});
      const auto across = [&](int row) {
        const auto [left, right] = pickNeighbours(in.row(row), in.width, wholePart(p.x), columns >> 7);
        return left + ((right - left) * (columns & 127) >> 7);
      };
      const GroupLanes top = across(wholePart(p.y)), bottom = across(wholePart(p.y) + 1);
      simd::storeSaturated(out + x, top + roundShift((bottom - top) * lower, 7));
      continue;
    }
    for (int k = 0; k < kGroup; ++k) {
      const int64_t sx = p.x + k * line.dx, sy = p.y + k * line.dy;
      const uint8_t* top = &in.at(wholePart(sx), wholePart(sy));
      const auto across = [&](const uint8_t* left) {
        return left[0] * kOneQ7 + (left[1] - left[0]) * (fractionOf(sx) >> 8);
      };
      const int upper = across(top), lower = across(top + in.pitch);
      out[x + k] = static_cast<uint8_t>(roundShift(upper * kOneQ7 + (lower - upper) * (fractionOf(sy) >> 8), 14));
    }
  }
  return x;
}

int sampleNearestGroups(uint8_t* out, Plane<const uint8_t> in, const Line line, int x, int end) {
  for (; x <= end - kGroup; x += kGroup) {
    const WarpPoint p = line.at(x);
    if (!staysOnRow(p, line)) {
      sampleNearest(out, in, line, x, x + kGroup);
      continue;
    }
    const uint8_t* row = in.row(wholePart(p.y));
    for (int k = 0; k < kGroup; ++k) {
      out[x + k] = row[std::min<int64_t>(((p.x >> 8) + coarseOffset(k, line.dx)) >> 7, in.width - 1)];
    }
  }
  return x;
}

template <class T>
void drawRow(T* out, Plane<const T> in, const Line& line, Runs runs, const vtl_ImageProcRenderParam& param) {
  constexpr bool kBytes = sizeof(T) == 1;
  if (kBytes && param.bilinearOnly) {
    runs.nearestBegin = runs.bilinearBegin;
    runs.nearestEnd = runs.bilinearEnd;
  }
  if (param.zeroFill) {
    std::fill(out + runs.begin, out + runs.nearestBegin, 0);
    std::fill(out + runs.nearestEnd, out + runs.end, 0);
  }
  sampleNearest(out, in, line, runs.nearestBegin, runs.bilinearBegin);
  int bilinearFrom = runs.bilinearBegin, nearestFrom = runs.bilinearEnd;
  if constexpr (kBytes) {
    bilinearFrom = sampleBilinearGroups(out, in, line, bilinearFrom, runs.bilinearEnd);
    nearestFrom = sampleNearestGroups(out, in, line, nearestFrom, runs.nearestEnd);
  }
  sampleBilinear(out, in, line, bilinearFrom, runs.bilinearEnd);
  sampleNearest(out, in, line, nearestFrom, runs.nearestEnd);
}

// ---- Chroma: the pair at the even column x lies at half of that column's position

/// As many bytes as there are lanes, all with the 5-bit weights of the first pair.
template <int N>
void blendPairs(simd::Lanes<N> lanes, uint8_t* out, const uint8_t* top, ptrdiff_t pitch, int fractionX, int fractionY) {
  const auto blend = [](auto first, auto second, int fraction) {
    const auto weight = static_cast<int16_t>((kOneQ15 - fraction) >> 10);
    return first * weight + second * static_cast<int16_t>(32 - weight);
  };
  const auto column = [&](const uint8_t* at) {
    return roundShift(blend(simd::loadAs<int16_t>(lanes, at), simd::loadAs<int16_t>(lanes, at + pitch), fractionY), 3);
  };
  simd::storeSaturated(out, roundShift(blend(column(top), column(top + 2), fractionX), 7));
}

void drawChromaRow(uint8_t* out, Plane<const uint8_t> in, const Line line, Runs runs, bool fill) {
  if (fill) {
    std::fill(out + runs.begin, out + runs.nearestBegin, kNeutralChroma);
    std::fill(out + runs.nearestEnd, out + runs.end, kNeutralChroma);
  }
  const auto positionOf = [&](int x) { return WarpPoint{line.at(x).x >> 1, line.at(x).y >> 1}; };
  const auto pairAt = [&](WarpPoint p) { return &in.at(2 * wholePart(p.x), wholePart(p.y)); };
  for (int x = runs.nearestBegin; x < runs.bilinearBegin; x += 2) std::memcpy(out + x, pairAt(positionOf(x)), 2);
  for (int x = runs.bilinearEnd; x < runs.nearestEnd; x += 2) std::memcpy(out + x, pairAt(positionOf(x)), 2);

  int x = runs.bilinearBegin;
  while (runs.bilinearEnd - x > kGroup) {
    const WarpPoint p = positionOf(x), next = positionOf(x + kGroup);
    const auto blend = [&](auto lanes) {
      blendPairs(lanes, out + x, pairAt(p), in.pitch, fractionOf(p.x), fractionOf(p.y));
      x += lanes;
    };
    // Four pairs share their weights only if they are neighbours in the source too.
    const bool adjoining = wholePart(next.x) == wholePart(p.x) + kGroup / 2 && wholePart(next.y) == wholePart(p.y);
    adjoining ? blend(kGroup) : blend(simd::Lanes<2>{});
  }
  for (; x < runs.bilinearEnd; ++x) {
    const WarpPoint p = positionOf(x & ~1);
    out[x] = interpolateAt(in, 2 * wholePart(p.x) + x % 2, wholePart(p.y), 2, fractionOf(p.x), fractionOf(p.y));
  }
}

/// In bytes of whole pairs. Clipping takes the source as two pixels narrower and lower than it is.
Runs chromaRuns(const Line& line, Span visible, const vtl_Image& src, bool clip,
                const vtl_ImageProcRenderParam& param) {
  const auto up = [](int64_t x) { return (x + 1) & ~1; };
  const Span all = {up(visible.begin), up(visible.end)};
  if (!clip) return nest(all, all, all, param.chromaBilinear && param.bilinear);
  const auto pairsWithin = [&](int margin) {
    const Span span = columnsWithin(line, src.width - 2, src.height - 2, margin);
    return Span{up(std::max(span.begin, visible.begin)), span.end >= visible.end ? all.end : span.end & ~1};
  };
  return nest({visible.begin & ~1, all.end}, pairsWithin(0), pairsWithin(1), param.chromaBilinear);
}

// ---- A tile

/// Whether no row of the tile can come near the source's border.
bool liesWellInside(const WarpTile& tile, const vtl_Image& src) {
  const auto inside = [&](WarpPoint p) {
    return p.x >= kOneQ15 && p.x <= int64_t{src.width - 3} * kOneQ15 && p.y >= kOneQ15 &&
           p.y <= int64_t{src.height - 3} * kOneQ15;
  };
  return inside(tile.topLeft) && inside(tile.bottomLeft) && inside(tile.topRight) && inside(tile.bottomRight);
}

template <class T>
void drawTile(const vtl_Image& dst, const vtl_Image& src, const WarpTile& tile, const vtl_ImageProcRenderParam& param) {
  const vtl_Rect& area = tile.area;
  const Span visible = {std::max(area.left, 0), std::min(area.right, dst.width)};
  const int rows = heightOf(area), columns = widthOf(area);
  if (rows <= 0 || visible.begin >= visible.end) return;
  const auto out = plane<T>(dst);
  const auto in = plane<const T>(src);
  const bool clip = !liesWellInside(tile, src);
  const auto stepBetween = [](WarpPoint from, WarpPoint to, int count) {
    return WarpPoint{(to.x - from.x) / count, (to.y - from.y) / count};
  };
  const WarpPoint leftStep = stepBetween(tile.topLeft, tile.bottomLeft, rows);
  const WarpPoint rightStep = stepBetween(tile.topRight, tile.bottomRight, rows);

  for (int y = std::max(area.top, 0); y < std::min(area.bottom, dst.height); ++y) {
    const int j = y - area.top;
    const WarpPoint start = {tile.topLeft.x + j * leftStep.x, tile.topLeft.y + j * leftStep.y};
    const WarpPoint end = {tile.topRight.x + j * rightStep.x, tile.topRight.y + j * rightStep.y};
    const WarpPoint step = stepBetween(start, end, columns);
    if (step.x <= 0) continue;
    const Line line = {area.left, area.right, start, end, step.x, step.y};
    const auto within = [&](int margin) { return clip ? columnsWithin(line, src.width, src.height, margin) : visible; };
    drawRow(out.row(y), in, line, nest(visible, within(0), within(1), param.bilinear), param);
    if (isSemiplanar420(dst.format) && y % 2 == 0) {
      drawChromaRow(plane<uint8_t>(dst, 1).row(y / 2), plane<const uint8_t>(src, 1), line,
                    chromaRuns(line, visible, src, clip, param), param.zeroFill);
    }
  }
}

}  // namespace

TileKernel tileKernel(vtl_ImageFormat dst, vtl_ImageFormat src) {
  if (isSemiplanar420(src)) return hasLumaPlane(dst) ? drawTile<uint8_t> : nullptr;
  if (src == VTL_FORMAT_UINT8) return hasLumaPlane(dst) && !isSemiplanar420(dst) ? drawTile<uint8_t> : nullptr;
  if (dst != src) return nullptr;
  return src == VTL_FORMAT_UINT16 ? drawTile<uint16_t> : src == VTL_FORMAT_INT32 ? drawTile<int32_t> : nullptr;
}

}  // namespace vtl
