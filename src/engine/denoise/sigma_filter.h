// Sigma filters: a value becomes the mean of its centre and of the samples that differ from the centre by less than a
// threshold, which grows with the strength of the noise. Edges survive, since the samples across them are left out.
#pragma once

#include "engine/denoise/noise_strength.h"
#include "engine/denoise/sample_set.h"

namespace vtl::denoise {

/// The weights of a pixel, and of each of its samples on an axis at distance 1, on a diagonal, and on an axis at
/// distance 2. They add up to 16.
struct Smoothing {
  int16_t centre, near, diagonal, far;
};

constexpr Smoothing kBinomial = {4, 2, 1, 0};

struct LumaFilter {
  Plane<const uint8_t> src;
  StrengthMap map;
  const SampleSet& samples;
  Gain threshold;

  /// Samples are compared with a blend of the pixel and its smoothed value, whose share is strength + blendOffset, Q7.
  Smoothing smoothing = kBinomial;
  int blendOffset;

  /// It goes to the pixel, or else to that blend. At least 1, and cut so that no total weight exceeds 255.
  int centreWeight;
  bool weighsBlend = false;
};

/// Writes a run of `out`, which is a row of the source or, without grouping, of another image.
void filterRun(const LumaFilter& filter, uint8_t* out, Run run, Grouping grouping = Grouping::kNone);

/// What stands for a pair, in the comparisons and in the mean.
enum class ChromaCentre {
  kRaw,
  kSmoothed,           // (4 x itself + its four neighbours + 4) >> 3
  kSmoothedTruncated,  // the same, but rounded down from 128 on
};

/// Columns and offsets count pairs. A sample must be near the centre in both of its bytes and in its luma.
struct ChromaFilter {
  Plane<const uint8_t> src;
  Plane<const uint8_t> guide;
  bool fullSizeGuide = false;  // a pair's luma is the top left of its four pixels; otherwise it has one byte
  StrengthMap map;
  const SampleSet& samples;

  /// The thresholds are taken of min(strength + strengthOffset, strengthCap).
  int strengthOffset = 0;
  int strengthCap = INT16_MAX;
  Gain firstThreshold, secondThreshold, guideThreshold;

  ChromaCentre centre = ChromaCentre::kRaw;
  int centreWeight;  // cut to 2 to 64
};

/// The filter for passes from one plane into another, with a half-size guide.
inline ChromaFilter smoothingChromaFilter(Plane<const uint8_t> src, Plane<const uint8_t> guide, StrengthMap map,
                                          const SampleSet& samples, int firstLevel, int secondLevel, int centreWeight) {
  return {.src = src,
          .guide = guide,
          .map = map,
          .samples = samples,
          .strengthOffset = 10,
          .strengthCap = 255,
          .firstThreshold = Gain(firstLevel, 0, 3, kByteCap),
          .secondThreshold = Gain(secondLevel, 0, 3, kByteCap),
          .guideThreshold = Gain(1, 0, 1, kByteCap),
          .centre = ChromaCentre::kSmoothed,
          .centreWeight = centreWeight};
}

/// The same for the last pairs of a row, where the chroma thresholds are rounded and nothing is capped.
inline ChromaFilter withTailThresholds(ChromaFilter filter, int firstLevel, int secondLevel) {
  filter.strengthCap = INT16_MAX;
  filter.firstThreshold = Gain(firstLevel, 4, 3, kNoCap);
  filter.secondThreshold = Gain(secondLevel, 4, 3, kNoCap);
  return filter;
}

/// Writes the columns from `first` to `end` of some rows of `dst`, which is the source or, without grouping, another
/// plane. In place the centre must be raw.
void filterArea(const ChromaFilter& filter, Plane<uint8_t> dst, Rows rows, int first, int end,
                Grouping grouping = Grouping::kNone);

}  // namespace vtl::denoise
