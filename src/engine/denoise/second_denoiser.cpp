/*
 * Reduces noise in a semiplanar 4:2:0 frame: spikes first, then luma passes, then chroma passes
 * guided by the cleaned luma, and last sharpening and saturation. Each plane moves back and forth
 * between source and destination, so the source is working memory and may be overwritten. The
 * checks therefore treat both frames as written. One pattern builder serves luma and then chroma,
 * with a reset before each series so that its passes differ among themselves.
 */
#include "vantil/engine/denoise/second_denoiser.h"

#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/denoise/pattern.h"
#include "engine/denoise/second_denoiser_check.h"
#include "engine/denoise/sigma_filter.h"
#include "engine/denoise/spike_filter.h"
#include "engine/ops/image_arguments.h"
#include "engine/saturation.h"
#include "image/member_image.h"
#include "image/scoped_image.h"
#include "platform/log.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/ops/shrink.h"

namespace vtl::denoise {
namespace {

using Params = vtl_ImageStab4Denoiser2Params;

void trace(int point) { logTrace(TraceArea::kSecondDenoiser, point); }

// The count is tested before the arrays are read, so no entry past the limit is touched. A count
// of zero or less reads nothing and is accepted. The limits on radius and points keep the sums of
// pairs inside the builder's tables.
bool acceptsPasses(int count, const int32_t* radii, const int32_t* points) {
  if (count > VTL_DENOISER2_MAX_PASSES) return false;
  for (int pass = 0; pass < count; ++pass) {
    if (!PatternBuilder::accepts(radii[pass], points[pass])) return false;
  }
  return true;
}

vtl_Status check(const vtl_Image& dst, const vtl_Image& src, const vtl_Image& map, const Params& params) {
  VTL_TRY(checkFramesAndPasses(dst, src, params));
  // The map must share no byte with the source either, because from its second pass on a plane may
  // be written into the source while the map is still being read.
  const bool valid = havePlanes(map) && !isEmpty(map) && holds(map, VTL_FORMAT_UINT8) && !meetsWritten(&map, dst) &&
                     !meetsWritten(&map, src);
  return valid ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

/// A plane whose passes go back and forth between the source's and the destination's. If those are the same, a plane
/// from the heap stands in for the destination's.
class AlternatingPlane {
 public:
  AlternatingPlane(vtl_Env* env, const vtl_Image& dst, const vtl_Image& src, int index)
      : current_(planeImage(src, index)), spare_(planeImage(dst, index)), standIn_(env) {}

  const vtl_Image& current() const { return current_; }
  Plane<const uint8_t> bytes() const { return plane<const uint8_t>(current_); }

  /// Runs `filterRow(out, y)` for every row of `out`, which then becomes the current plane.
  template <class Filter>
  vtl_Status runPass(vtl_Pel* pel, const Filter& filterRow) {
    // This holds at most once: after the swap the two planes differ. The heap plane is had only
    // when a pass really runs, so a frame in place without passes needs none.
    if (spare_.plane0 == current_.plane0) {
      VTL_TRY(allocateImage(standIn_, current_.width, current_.height, current_.format));
      spare_ = planeImage(standIn_, 0);
    }
    const auto out = plane<uint8_t>(spare_);
    VTL_TRY(forEachItem(pel, out.height, [&](int y) { filterRow(out, y); }));
    // The swap comes only after every row has succeeded, so a failed pass leaves `current_` at the
    // last complete result. A filter holds the plane it was built on, so each pass has to build
    // its own.
    std::swap(current_, spare_);
    return VTL_STATUS_OK;
  }

  /// Copies the current plane to `out`, unless it is there already.
  void deliver(Plane<uint8_t> out, int tracePoint) const {
    // With separate frames, an odd number of passes ends in the destination and needs no copy,
    // while an even number ends in the source. In place it is the other way round, as odd passes
    // end in the heap plane.
    if (out.data == current_.plane0) return;
    trace(tracePoint);
    copyPlane(out, bytes());
  }

 private:
  vtl_Image current_, spare_;
  ScopedImage standIn_;
};

vtl_Status removeSpikes(vtl_Pel* pel, AlternatingPlane& luma, Plane<const uint8_t> map, uint8_t level) {
  // The inner filter rounds its gain to nearest and the outer one cuts it off: strength 3 at level
  // 5 gives (15 + 8) >> 4 = 1 inside, but 15 >> 4 = 0 in the last 12 columns. The map's shift of 3
  // gives 8 pixels one entry, so column 17 reads entry 2.
  const SpikeFilter inner = {luma.bytes(), {map, 3}, SpikeRule::kBothWays, Gain(level, 8, 4, kOneQ7)};
  const SpikeFilter outer = {inner.src, inner.map, SpikeRule::kBothWaysUnfloored, Gain(level, 0, 4, kOneQ7)};
  return luma.runPass(
      pel, [&](Plane<uint8_t> out, int y) { filterRow(inner, outer, out.row(y), y, out.width - 12, out.width); });
}

/// A band of 32 pixels around the interior is smoothed and blended a little differently, and its right part again so.
vtl_Status runLumaPass(vtl_Pel* pel, AlternatingPlane& luma, Plane<const uint8_t> map, const SampleSet& samples,
                       const Params& params, int pass) {
  constexpr int kBand = 32;
  const auto filterWith = [&](Smoothing smoothing, int cap, int blendStart) {
    // Strength 200 at level 100 gives 20000 >> 3 = 2500, which is capped to 256 in the bands,
    // where even a difference of 255 passes, and to 255 in the interior, where it does not. The
    // blend strength is cut to 16 bits before its start is taken off: 40 becomes 8 in the bands
    // and 24 in the interior.
    return LumaFilter{.src = luma.bytes(),
                      .map = {map, 3},
                      .samples = samples,
                      .threshold = Gain(levelOf(params.y_level[pass]), 0, 3, cap),
                      .smoothing = smoothing,
                      .blendOffset = saturate<int16_t>(params.y_strength[pass]) - blendStart,
                      .centreWeight = params.y_center_weight[pass],
                      .weighsBlend = true};
  };
  const LumaFilter band = filterWith({0, 2, 2, 0}, kNoCap, 32);
  const LumaFilter interior = filterWith({0, 2, 1, 1}, kByteCap, 16);
  const LumaFilter rightBand = filterWith(kBinomial, kNoCap, 32);

  return luma.runPass(pel, [&](Plane<uint8_t> out, int y) {
    // Rows near the top and bottom, and all rows of an image under 64 pixels wide or 65 high, are
    // filtered as band from end to end.
    const bool hasInterior = y >= kBand && y < out.height - kBand && out.width >= 2 * kBand;
    filterRun(band, out.row(y), {y, 0, hasInterior ? kBand : out.width});
    if (!hasInterior) return;
    // The interior is whole groups only. What is left over goes to the right band, which is thus
    // 32 to 32 + kGroup - 1 pixels wide.
    const int interiorEnd = kBand + (out.width - 2 * kBand) / kGroup * kGroup;
    filterRun(interior, out.row(y), {y, kBand, interiorEnd});
    filterRun(rightBand, out.row(y), {y, interiorEnd, out.width});
  });
}

vtl_Status runChromaPass(vtl_Pel* pel, AlternatingPlane& chroma, Plane<const uint8_t> guide, Plane<const uint8_t> map,
                         const SampleSet& samples, const Params& params, int pass) {
  const int level = levelOf(params.c_level[pass]);
  // Columns are pairs here, so a shift of 2 finds the entry that luma finds with 3: pair 20 and
  // pixel 40 both read entry 5. U and V share one level.
  const ChromaFilter body =
      smoothingChromaFilter(chroma.bytes(), guide, {map, 2}, samples, level, level, params.c_center_weight[pass]);
  ChromaFilter tail = withTailThresholds(body, level, level);
  tail.centre = ChromaCentre::kSmoothedTruncated;

  // Taking 1 off first means that the tail is never empty: a width of exactly two groups starts it
  // at kGroup, not at the end.
  const int tailStart = (guide.width - 1) / kGroup * kGroup;
  return chroma.runPass(pel, [&](Plane<uint8_t> out, int y) {
    filterArea(body, out, {y, y + 1}, 0, tailStart);
    filterArea(tail, out, {y, y + 1}, tailStart, guide.width);
  });
}

vtl_Status reduceNoise(const vtl_ImageStab4Denoiser2& den, vtl_Image& dst, vtl_Image& src, Plane<const uint8_t> map,
                       const Params& params) {
  trace(1360);
  PatternBuilder patterns(den.env);
  // Rounding up gives the last pair of an odd width a guide pixel too: 1921 pixels need 961.
  ScopedImage guide(den.env, ceilDiv(src.width, 2), ceilDiv(src.height, 2), VTL_FORMAT_UINT8);
  if (!patterns || !guide) return VTL_STATUS_OUT_OF_MEMORY;
  AlternatingPlane luma(den.env, dst, src, 0), chroma(den.env, dst, src, 1);
  trace(1387);

  if (params.spike_noise_level) {
    trace(1395);
    VTL_TRY(removeSpikes(den.pel, luma, map, static_cast<uint8_t>(params.spike_noise_level)));
    trace(1397);
  }

  trace(1404);
  patterns.reset(params.y_nr_times);
  for (int pass = 0; pass < params.y_nr_times; ++pass) {
    trace(1410);
    // The direct neighbours are among the fixed points that the builder already pairs with. With
    // at most 24 points from it the set holds 28, within SampleSet's capacity of 31.
    const SampleSet samples = axial(1) + patterns.next(params.y_radius[pass], params.y_points[pass]);
    VTL_TRY(runLumaPass(den.pel, luma, map, samples, params, pass));
  }

  if (params.c_nr_times) {
    trace(1436);
    // The guide is made after the last luma pass, so chroma is compared against luma that is
    // already smoothed. Without chroma passes nothing reads it.
    VTL_TRY(vtl_ImageStab4ImageFunc_shrink2_PEL(den.pel, &guide, &luma.current()));
  }
  // This forgets the luma pairs and sets the pass count by which the chroma patterns are turned.
  patterns.reset(params.c_nr_times);
  for (int pass = 0; pass < params.c_nr_times; ++pass) {
    trace(1446);
    const SampleSet samples = axial(2) + patterns.next(params.c_radius[pass], params.c_points[pass]);
    VTL_TRY(runChromaPass(den.pel, chroma, plane<const uint8_t>(guide), map, samples, params, pass));
  }
  trace(1472);

  if (params.sharpness) {
    trace(1475);
    VTL_TRY(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(den.executor, den.env, &dst, &luma.current(),
                                                      params.sharpness_sigma2, params.sharpness_sigma1,
                                                      params.sharpness, params.sharpness_coring));
  } else {
    luma.deliver(plane<uint8_t>(dst), 1492);
  }
  if (params.saturation != kOneQ10) {
    trace(1501);
    VTL_TRY(scaleChroma(den.executor, plane<uint8_t>(dst, 1), chroma.bytes(), params.saturation));
  } else {
    chroma.deliver(plane<uint8_t>(dst, 1), 1512);
  }
  trace(1518);
  return VTL_STATUS_OK;
}

}  // namespace

vtl_Status checkFramesAndPasses(const vtl_Image& dst, const vtl_Image& src, const Params& params) {
  if (!isSemiplanar420(dst.format) || !isSemiplanar420(src.format)) return VTL_STATUS_UNSUPPORTED;
  // Passes write the planes of one frame while they read those of the other. A plane in place has a plane from the
  // heap stand in for it, but any other shared byte would be read after it was written.
  const bool valid = havePlanes(dst, src) && !isEmpty(src) && sameSize(dst, src) && holds(dst, dst.format) &&
                     holds(src, src.format) && !writesOverItsSource(dst, src, src.format) &&
                     acceptsPasses(params.y_nr_times, params.y_radius, params.y_points) &&
                     acceptsPasses(params.c_nr_times, params.c_radius, params.c_points);
  return valid ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace vtl::denoise

using namespace vtl;
using namespace vtl::denoise;

// Every member but `env` goes back to its default, so a pel set earlier is dropped and `setPel`
// has to follow this call.
vtl_Status vtl_construct_ImageStab4Denoiser2(vtl_ImageStab4Denoiser2* den, vtl_Env* env) {
  *den = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4Denoiser2_setPel(vtl_ImageStab4Denoiser2* den, vtl_Pel* pel) {
  den->pel = pel;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4Denoiser2_reduceNoise(vtl_ImageStab4Denoiser2* den, vtl_Image* dst, vtl_Image* src,
                                               const vtl_Image* map, const Params* params) {
  vtl_Status status = check(*dst, *src, *map, *params);
  // Nothing is written unless all checks pass. If a later step fails, both frames may keep the
  // output of the passes before it.
  if (status == VTL_STATUS_OK) status = reduceNoise(*den, *dst, *src, plane<const uint8_t>(*map), *params);
  trace(1527);
  return status;
}
