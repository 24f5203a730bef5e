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
#include "engine/ops/frame_blend.h"
#include "engine/ops/image_arguments.h"
#include "engine/ops/line_sampler.h"
#include "engine/ops/stretched_map.h"
#include "image/convert/color_matrix.h"
#include "image/plane.h"
#include "imageproc/operands.h"

namespace vtl {
namespace {

constexpr int kBlendedRows = 32;  // by one item, which stretches a map row or two more than its share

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

/// Asks the cache for the bytes of a whole segment. They may lie outside the plane, which a prefetch does not mind.
/// Inlined, or GCC drops the call as having no effect.
VTL_INLINE void prefetchSegment(const SamplePlane& plane, int64_t byte, int64_t row) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(plane.data) + row * plane.pitch + byte;
  for (int i = 0; i < kMaxLineBytes; i += simd::kCacheLine)
    __builtin_prefetch(reinterpret_cast<const void*>(first + i));
}

/// The same mapping with its last term 1. The tracker's motions come scaled, the identity as I / sqrt(3), and the
/// truncation to Q15 would then put some whole positions 1/32768 short. Dividing by 1 changes no bit.
std::array<double, 9> withUnitDivisor(const double* m) {
  std::array<double, 9> terms;
  const double divisor = std::isfinite(m[8]) && m[8] != 0 ? m[8] : 1;
  for (int i = 0; i < 9; ++i) terms[i] = m[i] / divisor;
  return terms;
}

/// What all four warps work on.
struct Warp {
  Warp(const vtl_Image& dst, const vtl_Image& src, const double* homography)
      : dstLuma(plane<uint8_t>(dst)),
        dstChroma(plane<uint8_t>(dst, 1)),
        srcLuma(plane<const uint8_t>(src)),
        srcChroma{src.plane1, src.width >> 1, src.height >> 1, src.pitch1},
        hasChroma(isSemiplanar420(dst.format)),
        motion(withUnitDivisor(homography)) {}

  /// Calls `visit(segment)` from left to right for rows `row` and `row + 1`.
  template <class Visit>
  void forEachSegment(int row, Visit visit) const {
    const double* m = motion.data();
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
      prefetchSourceBelow(start.rows[1]);
      visit(segment);
      start = end;
    }
  }

  /// For the row pairs to come. Left to itself, the cache loses track whenever a line changes rows.
  VTL_INLINE void prefetchSourceBelow(SourcePoint point) const {
    constexpr int kRowsAhead = 4;
    for (int i : {0, 1}) prefetchSegment(srcLuma, point.column(), point.row() + kRowsAhead + i);
    if (hasChroma) prefetchSegment(srcChroma, point.column(), (point.row() + kRowsAhead) / 2 + 1);
  }

  bool chromaInside(const Segment& segment, const SourceLine& line) const {
    return segment.hasSource && line.staysInside(srcChroma, ceilDiv(segment.width, 2), kInsideMargin);
  }

  Plane<uint8_t> dstLuma, dstChroma;
  SamplePlane srcLuma, srcChroma;
  bool hasChroma;
  std::array<double, 9> motion;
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

  Blender(const Warp& warp, const vtl_Image& ratioMap, uint8_t* mapRows, LumaSampler sampleInside)
      : warp_(warp),
        map_(ratioMap, mapRows, warp.dstLuma.width),
        mapHeight_(ratioMap.height),
        sampleInside_(sampleInside) {}

  void blendRows(Rows rows) {
    for (int y = rows.first; y < rows.end; y += 2) {
      const MapRows map = mapRowsAt(y + 1, warp_.dstLuma.height, mapHeight_);
      warp_.forEachSegment(y, [&](const Segment& segment) {
        if (!segment.hasSource) return;
        const std::array target = {&warp_.dstLuma.at(segment.x, y), &warp_.dstLuma.at(segment.x, y + 1),
                                   &warp_.dstChroma.at(segment.x, y / 2)};
        for (int i : {0, 1}) prefetchSegment(warp_.dstLuma, segment.x, y + 2 + i);
        prefetchSegment(warp_.dstChroma, segment.x, y / 2 + 1);
        map_.mix(ratios_, map, segment.x, segment.width, kOneQ7);
        for (int i : {0, 1}) blendLuma(segment, segment.luma[i], target[i]);
        blendChroma(segment, target[2]);
      });
    }
  }

 private:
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
    uint32_t singles = UINT32_MAX;
    if (warp_.chromaInside(segment, line)) {
      singles = sampleChromaInside(samples_, warp_.srcChroma, line, segment.width);
    } else {
      std::memcpy(samples_, target, bytes);
      sampleChromaGuarded(samples_, warp_.srcChroma, line, segment.width);
    }
    shareRatios(singles);
    blendRow(target, samples_, ratios_, bytes);
  }

  /// In a run each chroma byte takes the ratio of its own column; elsewhere a pair shares that of its left one.
  void shareRatios(uint32_t singles) {
    for (; singles != 0; singles &= singles - 1) {
      uint8_t* ratios = ratios_ + std::countr_zero(singles) * kRunBytes;
      const auto own = simd::load(simd::Lanes<kRunBytes>{}, ratios);
      simd::store(ratios, simd::permute<kRunBytes>(own, own, [](int i) { return i & ~1; }));
    }
  }

  const Warp& warp_;
  MapCache map_;
  int mapHeight_;
  LumaSampler sampleInside_;
  alignas(simd::kBytes) uint8_t samples_[kMaxLineBytes] = {};
  alignas(simd::kBytes) uint8_t ratios_[kMaxLineBytes] = {};
};

// ---- The operations

vtl_Status accumulate(vtl_Pel* pel, vtl_Env* env, const vtl_Image& target, const vtl_Image& frame, const double* motion,
                      const vtl_Image& ratioMap, Blender::LumaSampler sampleInside) {
  VTL_TRY(checkBlend(target, frame, ratioMap));

  const int64_t cacheBytes = roundUp<int64_t>(int64_t{2} * target.width, simd::kCacheLine);
  const Scratch<uint8_t> caches(env, cacheBytes * workerCount(pel));
  if (!caches) return VTL_STATUS_OUT_OF_MEMORY;

  const Warp warp(target, frame, motion);
  const Bands strips = bandsOfHeight(target.height & ~1, kBlendedRows);
  return forEachItem(pel, strips.count, [&](int strip, int worker) {
    Blender(warp, ratioMap, &caches[worker * cacheBytes], sampleInside).blendRows(strips[strip]);
  });
}

/// A blend for callers of the library, whose frame may not share a byte with the target that is written.
vtl_Status accumulateApart(vtl_Pel* pel, vtl_Env* env, const vtl_Image& target, const vtl_Image& frame,
                           const double* motion, const vtl_Image& ratioMap, Blender::LumaSampler sampleInside) {
  VTL_TRY(checkBlend(target, frame, ratioMap));
  if (shareBytes(target, target.format, frame, frame.format) || meetsWritten(&ratioMap, target))
    return VTL_STATUS_BAD_ARGUMENT;
  return accumulate(pel, env, target, frame, motion, ratioMap, sampleInside);
}

}  // namespace

vtl_Status checkBlend(const vtl_Image& target, const vtl_Image& frame, const vtl_Image& ratioMap) {
  if (target.format != frame.format || !isSemiplanar420(target.format) || ratioMap.format != VTL_FORMAT_UINT8) {
    return VTL_STATUS_UNSUPPORTED;
  }
  if (!havePlanes(target, frame, ratioMap) || !holds(target, target.format) || isEmpty(ratioMap) || target.width < 1 ||
      target.height < 2)
    return VTL_STATUS_BAD_ARGUMENT;
  return VTL_STATUS_OK;
}

vtl_Status blendWarpedFrame(vtl_Pel* pel, vtl_Env* env, const vtl_Image& target, const vtl_Image& frame,
                            const double* motion, const vtl_Image& ratioMap) {
  return accumulate(pel, env, target, frame, motion, ratioMap, sampleLumaInside);
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_render(vtl_Pel* pel, vtl_Env*, vtl_Image* dst, const vtl_Image* src,
                                          const double motion[9]) {
  if (!isLumaPair(dst->format, src->format)) return VTL_STATUS_UNSUPPORTED;
  if (!havePlanes(dst, src) || !holds(*dst, dst->format) || shareBytes(*dst, dst->format, *src, dst->format))
    return VTL_STATUS_BAD_ARGUMENT;
  const Warp warp(*dst, *src, motion);
  return forEachStrip(pel, dst->height & ~1, [&](Rows rows) { storeRows(warp, rows); });
}

vtl_Status vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(vtl_ParallelExecutor* exec, vtl_Env*, vtl_Image* dst,
                                                                const vtl_Image* src, const void*, const void*,
                                                                const double motion[9]) {
  if (!isLumaPair(dst->format, src->format)) return VTL_STATUS_UNSUPPORTED;
  if (!havePlanes(dst, src) || !holds(*dst, dst->format) || shareBytes(*dst, dst->format, *src, dst->format))
    return VTL_STATUS_BAD_ARGUMENT;
  const Warp warp(*dst, *src, motion);
  return forEachBand(exec, evenBands(dst->height & ~1, bandCount(exec), 2), [&](Rows rows) { storeRows(warp, rows); });
}

vtl_Status vtl_ImageStab4ImageFunc_renderAccum(vtl_Pel* pel, vtl_Env* env, vtl_Image* target, const vtl_Image* frame,
                                               const double motion[9], const vtl_Image* ratioMap) {
  return accumulateApart(pel, env, *target, *frame, motion, *ratioMap, sampleLumaInside);
}

vtl_Status vtl_ImageStab4ImageFunc_renderAccum2(vtl_Pel* pel, vtl_Env* env, vtl_Image* target, const vtl_Image* frame,
                                                const double motion[9], const vtl_Image* ratioMap) {
  return accumulateApart(pel, env, *target, *frame, motion, *ratioMap, sampleLumaInsideWithoutRuns);
}
