/*
 * Blends spikes toward the mean of their neighbours, one run of a row at a time. excessOf measures
 * how far a pixel stands out from two rings, filterRun turns that and the noise strength into a
 * blend share, and filterRow covers a row with three runs under two settings. Nothing is kept
 * between calls.
 */
#include "engine/denoise/spike_filter.h"

namespace vtl::denoise {
namespace {

template <class Values>
struct Range {
  Values low, high;
};

template <class Values>
VTL_INLINE Range<Values> rangeOf(Values a, Values b, Values c, Values d) {
  return {simd::min(simd::min(a, b), simd::min(c, d)), simd::max(simd::max(a, b), simd::max(c, d))};
}

/// Negative for a pixel that is no spike.
template <class Values>
VTL_INLINE Values excessOf(Values pixel, Range<Values> near, Range<Values> far, SpikeRule rule) {
  // The higher of the two minima decides: lows of 50 and 60 give a pixel of 55 the value 60 + 1 -
  // 55 = 6.
  const Values sharedLow = simd::max(near.low, far.low);
  if (rule == SpikeRule::kDark || rule == SpikeRule::kDarkTruncated) return sharedLow + 1 - pixel;

  // Rings of 40 to 60 and 44 to 70 share 44 to 60, so the margin is 4 and a pixel of 90 gets 90 -
  // 70 - 4 = 16.
  Values margin = (simd::min(near.high, far.high) - sharedLow) >> 2;
  if (rule == SpikeRule::kBothWays) margin = simd::max(margin, Values{});
  return simd::max(pixel - simd::max(near.high, far.high), simd::min(near.low, far.low) - pixel) - margin;
}

}  // namespace

void filterRun(const SpikeFilter& filter, uint8_t* out, Run run, Grouping grouping) {
  std::array<Line, 2 * kSpikeReach + 1> window;
  for (int dy = -kSpikeReach; dy <= kSpikeReach; ++dy) window[kSpikeReach + dy] = lineOf(filter.src, run.y + dy);
  const Line strengths = filter.map.line(run.y);
  const int16_t rounding = filter.rule == SpikeRule::kDarkTruncated ? 0 : kOneQ7 / 2;

  // The copies tell the compiler that writing `out` cannot change them.
  const auto step = [=, shift = filter.map.shift, rule = filter.rule, gain = filter.gain](auto at) {
    const auto pixel = [&](int dx, int dy) { return at.bytes(window[kSpikeReach + dy], dx); };
    const auto ring = [&](int d) { return rangeOf(pixel(0, -d), pixel(-d, 0), pixel(d, 0), pixel(0, d)); };
    const auto sides = [&](int dy) { return pixel(-1, dy) + pixel(1, dy); };
    const auto perExcess = gain(at.scaled(strengths, shift));
    at.write(out, grouping, [&] {
      const auto centre = pixel(0, 0);
      const auto excess = simd::clamp(excessOf(centre, ring(2), ring(3), rule), 0, kOneQ7);
      // Both factors are at most 128, so the product peaks at 16384; the blend below peaks at 255
      // * 128 + 64 = 32704. Both fit signed 16 bits.
      const auto share = simd::min(excess * perExcess, at.splat(kOneQ7));
      const auto mean = (sides(-1) + sides(0) + sides(1) + pixel(0, -1) + pixel(0, 1) + 4) >> 3;
      return simd::narrowSaturated<uint8_t>(centre + (((mean - centre) * share + rounding) >> 7));
    });
  };
  forEachColumns(run, filter.src.width, kSpikeReach, step);
}

void filterRow(const SpikeFilter& inner, const SpikeFilter& outer, uint8_t* out, int y, int innerEnd, int width) {
  const int innerFirst = std::min(4, width);
  // Keeps the bounds in order, so that the three runs cover each column once. A width of 3 leaves
  // the last two runs empty.
  innerEnd = std::clamp(innerEnd, innerFirst, width);
  filterRun(outer, out, {y, 0, innerFirst});
  filterRun(inner, out, {y, innerFirst, innerEnd});
  filterRun(outer, out, {y, innerEnd, width});
}

}  // namespace vtl::denoise
