#include "vantil/engine/ops/warp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/ops/line_sampler.h"
#include "engine/ops/sample_runs.h"
#include "engine/ops/stretched_map.h"
#include "image/convert/color_matrix.h"
#include "image/plane.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

/// Up to 256 columns of a row pair. The homography is exact at its ends and taken as linear in between.
struct Segment {
  int x, width;
  bool hasSource;  // false if a position is not finite or leaves 32 bits
  bool inside;     // not the first of its rows, and both ends are well inside the source
  std::array<SourceLine, 2> luma;

  SourceLine chroma() const {
    const auto halvedMean = [](int64_t a, int64_t b) { return roundShift(a + b, 2); };
    const auto& [upper, lower] = luma;
    return {{halvedMean(upper.start.x, lower.start.x), halvedMean(upper.start.y, lower.start.y)},
            halvedMean(upper.dx, lower.dx) * 2,
            halvedMean(upper.dy, lower.dy) * 2};
  }
};

/// Where one column of a row pair lies in the source.
struct SegmentEnd {
  std::array<SourcePoint, 2> rows;
  bool valid = true;

  SegmentEnd(const double* m, double x, double y, double divisor) {
    const auto toQ15 = [&](double numerator, double denominator) -> int64_t {
      const double position = numerator * kOneQ15 / denominator;
      valid &= position > INT32_MIN - 1.0 && position < INT32_MAX + 1.0;
      return valid ? static_cast<int32_t>(position) : 0;
    };
    rows = {
        {{toQ15(x, divisor), toQ15(y, divisor)}, {toQ15(x + m[1], divisor + m[7]), toQ15(y + m[4], divisor + m[7])}}};
  }

  bool inside(const SamplePlane& src) const {
    return valid && rows[0].inside(src, kInsideMargin) && rows[1].inside(src, kInsideMargin);
  }
};

SourceLine lineBetween(SourcePoint start, SourcePoint end, int steps) {
  const auto line = [&](auto n) { return SourceLine{start, (end.x - start.x) / n, (end.y - start.y) / n}; };
  return steps == kMaxLineBytes ? line(std::integral_constant<int, kMaxLineBytes>{}) : line(steps);  // mostly a shift
}

/// Asks the cache for the `rows` source rows that lie a little below a line of `bytes` bytes, for the next row pairs.
/// Left to itself, it loses track whenever the line changes rows. Inlined, or GCC drops the call as having no effect.
template <int Channels>
VTL_INLINE void prefetchBelow(const SamplePlane& src, const SourceLine& line, int bytes, int rows) {
  constexpr int kRowsAhead = 4;
  for (int byte = 0; byte < bytes; byte += simd::kCacheLine) {
    const SourcePoint point = line.at(byte / Channels);
    if (!point.inside(src, 0) || point.row() + kRowsAhead + rows > src.height) continue;
    const uint8_t* ahead = src.data + (point.row() + kRowsAhead) * src.pitch + point.column() * Channels;
    for (int row = 0; row < rows; ++row) __builtin_prefetch(ahead + row * src.pitch);
  }
}

/// What all four warps work on.
struct Warp {
  Warp(const vtl_Image& dst, const vtl_Image& src, const double* homography)
      : dstLuma(plane<uint8_t>(dst)),
        dstChroma(plane<uint8_t>(dst, 1)),
        srcLuma(plane<const uint8_t>(src)),
        srcChroma{src.plane1, src.width >> 1, src.height >> 1, src.pitch1},
        hasChroma(isSemiplanar420(dst.format)),
        motion(homography) {}

  /// Calls `visit(segment)` from left to right for rows `row` and `row + 1`.
  template <class Visit>
  void forEachSegment(int row, Visit visit) const {
    const double* m = motion;
    double x = std::fma(m[1], row, m[2]), y = std::fma(m[4], row, m[5]), divisor = std::fma(m[7], row, m[8]);
    SegmentEnd start(m, x, y, divisor);
    for (int column = 0; column < dstLuma.width; column += kMaxLineBytes) {
      const int width = std::min(kMaxLineBytes, dstLuma.width - column);
      x = std::fma(m[0], width, x);
      y = std::fma(m[3], width, y);
      divisor = std::fma(m[6], width, divisor);
      const SegmentEnd end(m, x, y, divisor);
      const Segment segment = {
          column,
          width,
          start.valid && end.valid,
          column > 0 && start.inside(srcLuma) && end.inside(srcLuma),
          {lineBetween(start.rows[0], end.rows[0], width), lineBetween(start.rows[1], end.rows[1], width)}};
      prefetchBelow<1>(srcLuma, segment.luma[1], width, 2);
      if (hasChroma) prefetchBelow<2>(srcChroma, segment.chroma(), width, 1);
      visit(segment);
      start = end;
    }
  }

  bool chromaInside(const Segment& segment, const SourceLine& line) const {
    return segment.hasSource && line.staysInside(srcChroma, ceilDiv(segment.width, 2), kInsideMargin);
  }

  Plane<uint8_t> dstLuma, dstChroma;
  SamplePlane srcLuma, srcChroma;
  bool hasChroma;
  const double* motion;
};

// ---- Storing

void storeLuma(const Warp& warp, const Segment& segment, const SourceLine& line, uint8_t* out) {
  constexpr int kUnannouncedMargin = 15;  // of a line whose segment is not known to be inside
  if (segment.inside || (segment.hasSource && line.staysInside(warp.srcLuma, segment.width, kUnannouncedMargin))) {
    return sampleLumaInside(out, warp.srcLuma, line, segment.width);
  }
  std::memset(out, 0, segment.width);
  if (segment.hasSource) sampleLumaGuarded(out, warp.srcLuma, line, segment.width, Fractions::k15Bit);
}

void storeChroma(const Warp& warp, const Segment& segment, uint8_t* out) {
  const SourceLine line = segment.chroma();
  if (warp.chromaInside(segment, line)) {
    sampleChromaInside(out, warp.srcChroma, line, segment.width);
    return;
  }
  std::memset(out, kNeutralChroma, roundUp(segment.width, 2));
  if (segment.hasSource) sampleChromaGuarded(out, warp.srcChroma, line, segment.width);
}

void storeRows(const Warp& warp, Rows rows) {
  for (int y = rows.first; y < rows.end; y += 2) {
    warp.forEachSegment(y, [&](const Segment& segment) {
      for (int i : {0, 1}) storeLuma(warp, segment, segment.luma[i], warp.dstLuma.row(y + i) + segment.x);
      if (warp.hasChroma) storeChroma(warp, segment, warp.dstChroma.row(y / 2) + segment.x);
    });
  }
}

// ---- Blending

/// Samples a segment into a buffer and blends that into the target. A guarded line starts from a copy of the target,
/// and blending a value with itself changes nothing.
class Blender {
 public:
  using LumaSampler = decltype(&sampleLumaInside);

  Blender(const Warp& warp, Plane<const uint8_t> ratioRows, LumaSampler sampleInside)
      : warp_(warp), ratioRows_(ratioRows), sampleInside_(sampleInside) {}

  void blendRows(Rows rows) {
    for (int y = rows.first; y < rows.end; y += 2) {
      const MapRows map = mapRowsAt(y + 1, warp_.dstLuma.height, ratioRows_.height);
      warp_.forEachSegment(y, [&](const Segment& segment) {
        if (!segment.hasSource) return;
        const std::array target = {&warp_.dstLuma.at(segment.x, y), &warp_.dstLuma.at(segment.x, y + 1),
                                   &warp_.dstChroma.at(segment.x, y / 2)};
        for (const uint8_t* row : target) prefetch(row, segment.width);
        mixMapRows(ratios_, ratioRows_.row(map.upper) + segment.x, ratioRows_.row(map.lower) + segment.x,
                   map.lowerShare, kOneQ7, segment.width);
        for (int i : {0, 1}) blendLuma(segment, segment.luma[i], target[i]);
        blendChroma(segment, target[2]);
      });
    }
  }

 private:
  /// The target arrives in the cache while its samples are being made.
  VTL_INLINE static void prefetch(const uint8_t* target, int bytes) {
    for (int byte = 0; byte < bytes; byte += simd::kCacheLine) __builtin_prefetch(target + byte, 1);
  }

  void blendLuma(const Segment& segment, const SourceLine& line, uint8_t* target) {
    if (segment.inside) {
      sampleInside_(samples_, warp_.srcLuma, line, segment.width);
    } else {
      std::memcpy(samples_, target, segment.width);
      sampleLumaGuarded(samples_, warp_.srcLuma, line, segment.width, Fractions::k7Bit);
    }
    blendRow(target, samples_, ratios_, segment.width);
  }

  void blendChroma(const Segment& segment, uint8_t* target) {
    const SourceLine line = segment.chroma();
    const int bytes = roundUp(segment.width, 2);
    uint32_t runs = 0;
    if (warp_.chromaInside(segment, line)) {
      runs = sampleChromaInside(samples_, warp_.srcChroma, line, segment.width);
    } else {
      std::memcpy(samples_, target, bytes);
      sampleChromaGuarded(samples_, warp_.srcChroma, line, segment.width);
    }
    shareRatiosOutside(runs);
    blendRow(target, samples_, ratios_, bytes);
  }

  /// In a run each chroma byte takes the ratio of its own column; elsewhere a pair shares that of its left one.
  void shareRatiosOutside(uint32_t runs) {
    for (uint32_t singles = ~runs; singles != 0; singles &= singles - 1) {
      uint8_t* ratios = ratios_ + std::countr_zero(singles) * kRunBytes;
      const auto own = simd::load(simd::Lanes<kRunBytes>{}, ratios);
      simd::store(ratios, simd::permute<kRunBytes>(own, own, [](int i) { return i & ~1; }));
    }
  }

  const Warp& warp_;
  Plane<const uint8_t> ratioRows_;  // already as wide as the target
  LumaSampler sampleInside_;
  alignas(simd::kBytes) uint8_t samples_[kMaxLineBytes] = {};
  alignas(simd::kBytes) uint8_t ratios_[kMaxLineBytes] = {};
};

// ---- The operations

vtl_Status accumulate(vtl_Pel* pel, vtl_Env* env, const vtl_Image& target, const vtl_Image& frame, const double* motion,
                      const vtl_Image& ratioMap, Blender::LumaSampler sampleInside) {
  if (target.format != frame.format || !isSemiplanar420(target.format) || ratioMap.format != VTL_FORMAT_UINT8) {
    return VTL_STATUS_UNSUPPORTED;
  }
  if (isEmpty(ratioMap) || target.width < 1 || target.height < 2) return VTL_STATUS_BAD_ARGUMENT;

  const Scratch<uint8_t> block(env, int64_t{target.width} * ratioMap.height);
  if (!block) return VTL_STATUS_OUT_OF_MEMORY;
  const auto ratioRows = tightPlane(block.data(), target.width, ratioMap.height);
  const auto map = plane<const uint8_t>(ratioMap);
  const RowStretcher stretch(map.width, target.width);
  VTL_TRY(forEachStrip(pel, map.height, [&](Rows rows) {
    for (int y : rows) stretch(ratioRows.row(y), map.row(y));
  }));

  const Warp warp(target, frame, motion);
  return forEachStrip(pel, target.height & ~1,
                      [&](Rows rows) { Blender(warp, ratioRows, sampleInside).blendRows(rows); });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_render(vtl_Pel* pel, vtl_Env*, vtl_Image* dst, const vtl_Image* src,
                                          const double motion[9]) {
  if (!isLumaPair(dst->format, src->format)) return VTL_STATUS_UNSUPPORTED;
  const Warp warp(*dst, *src, motion);
  return forEachStrip(pel, dst->height & ~1, [&](Rows rows) { storeRows(warp, rows); });
}

vtl_Status vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(vtl_ParallelExecutor* exec, vtl_Env*, vtl_Image* dst,
                                                                const vtl_Image* src, const void*, const void*,
                                                                const double motion[9]) {
  if (!isLumaPair(dst->format, src->format)) return VTL_STATUS_UNSUPPORTED;
  const Warp warp(*dst, *src, motion);
  return forEachBand(exec, evenBands(dst->height & ~1, bandCount(exec), 2), [&](Rows rows) { storeRows(warp, rows); });
}

vtl_Status vtl_ImageStab4ImageFunc_renderAccum(vtl_Pel* pel, vtl_Env* env, vtl_Image* target, const vtl_Image* frame,
                                               const double motion[9], const vtl_Image* ratioMap) {
  return accumulate(pel, env, *target, *frame, motion, *ratioMap, sampleLumaInside);
}

vtl_Status vtl_ImageStab4ImageFunc_renderAccum2(vtl_Pel* pel, vtl_Env* env, vtl_Image* target, const vtl_Image* frame,
                                                const double motion[9], const vtl_Image* ratioMap) {
  return accumulate(pel, env, *target, *frame, motion, *ratioMap, sampleLumaInsideWithoutRuns);
}
