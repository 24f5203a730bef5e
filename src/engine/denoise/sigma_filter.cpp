#include "engine/denoise/sigma_filter.h"

#include "base/tabulate.h"

namespace vtl::denoise {
namespace {

// ---- The mean

// A sum is divided by its weight n as ((sum + n / 2) * kReciprocals[n]) >> 15. The weight is the centre's plus the
// number of samples accepted, so 32 entries from the centre's weight on serve a whole pass.
constexpr auto kReciprocals = tabulate<uint16_t, 256 + 32>([](int n) { return n ? kOneQ15 / n : 0; });

/// For any sum, and a weight of 1 too.
template <class Unsigned>
VTL_INLINE Unsigned meanOf(Unsigned sum, uint16_t centreWeight, Unsigned accepted) {
  const Unsigned rounded = sum + ((accepted + centreWeight) >> 1);
  const Unsigned reciprocal = simd::lookUp32(&kReciprocals[centreWeight], accepted);
  return simd::mulHigh(rounded, reciprocal) << 1 | (rounded * reciprocal) >> 15;
}

// ---- Luma

/// The five rows around one.
using Window = std::array<Line, 5>;

template <class Columns>
VTL_INLINE auto smooth(Columns at, const Window& window, Smoothing weights) {
  const auto pixel = [&](int dx, int dy) { return at.bytes(window[2 + dy], dx); };
  const auto cross = [&](int d) { return pixel(0, -d) + pixel(-d, 0) + pixel(d, 0) + pixel(0, d); };
  auto sum = pixel(0, 0) * weights.centre + cross(1) * weights.near +
             (pixel(-1, -1) + pixel(1, -1) + pixel(-1, 1) + pixel(1, 1)) * weights.diagonal;
  if (weights.far) sum += cross(2) * weights.far;
  return (sum + 8) >> 4;
}

// ---- Chroma

/// The values whose bytes each differ from the centre's by no more than the tolerance's.
template <class Pairs>
class ByteRanges {
 public:
  VTL_INLINE ByteRanges(Pairs centre, Pairs tolerance)
      : top_(simd::addSaturated(Bytes(centre), Bytes(tolerance))),
        extent_(top_ - simd::subSaturated(Bytes(centre), Bytes(tolerance))) {}

  /// Zero in the lanes that lie inside. A byte above the top wraps around to beyond the extent.
  VTL_INLINE Pairs excess(Pairs values) const { return Pairs(simd::subSaturated(top_ - Bytes(values), extent_)); }

 private:
  using Bytes = simd::Vec<uint8_t, sizeof(Pairs)>;
  Bytes top_, extent_;
};

/// Sums of pairs. Adding whole lanes spares each sample a step: the first bytes' sum is recovered at the end.
template <class Pairs>
struct PairSums {
  Pairs whole, second;
  Pairs accepted = {};

  VTL_INLINE void add(Pairs pairs, Pairs mask) {
    whole += pairs & mask;
    second += (pairs & mask) >> 8;
    accepted -= mask;
  }

  /// For a centre weight of 2 to 64, with which sums and reciprocals fit signed lanes.
  VTL_INLINE Pairs mean(uint16_t centreWeight) const {
    using Signed = simd::Vec<int16_t, simd::kLanesOf<Pairs>>;
    const Pairs half = (accepted + centreWeight) >> 1;
    const auto reciprocal = Signed(simd::lookUp32(&kReciprocals[centreWeight], accepted));
    const auto divide = [&](Pairs sum) { return simd::mulQ15(Signed(sum + half), reciprocal); };
    return Pairs(divide(whole - (second << 8))) | Pairs(divide(second)) << 8;
  }
};

/// A sample, as its distance in bytes from the centre's rows.
struct Tap {
  ptrdiff_t chroma, guide, dx;
};

/// The samples of a row. Those to the left in that same row change while it is filtered in place; the others are
/// settled, so they are summed once for a whole vector, however the columns are grouped.
class Taps {
 public:
  void aim(const ChromaFilter& filter, int y) {
    const int scale = filter.fullSizeGuide ? 2 : 1;
    settled_ = 0;
    changing_ = taps_.size();
    for (const auto [dx, dy] : filter.samples) {
      const int rows = clampIndex(y + dy, filter.src.height) - y;
      const int guideRows = clampIndex(scale * (y + dy), filter.guide.height) - scale * y;
      taps_[rows == 0 && dx < 0 ? --changing_ : settled_++] = {rows * filter.src.pitch, guideRows * filter.guide.pitch,
                                                               dx};
    }
  }

  std::span<const Tap> settled() const { return std::span(taps_).first(settled_); }
  std::span<const Tap> changing() const { return std::span(taps_).subspan(changing_); }

 private:
  std::array<Tap, SampleSet::kCapacity> taps_;
  size_t settled_ = 0, changing_ = 0;
};

template <class Columns>
VTL_INLINE auto smoothedCentre(Columns at, const ChromaFilter& filter, int y) {
  using Pairs = typename Columns::Pairs;
  const Line line = lineOf(filter.src, y);
  const Pairs centre = at.pairs(line);
  const Pairs around[] = {at.pairs(line, -1), at.pairs(line, 1), at.pairs(lineOf(filter.src, y - 1)),
                          at.pairs(lineOf(filter.src, y + 1))};
  const uint16_t roundedBelow = filter.centre == ChromaCentre::kSmoothed ? 8 * 256 : 8 * 128;
  const auto smoothByte = [&](int shift) {
    Pairs sum = (centre >> shift & 0xFF) * 4;
    for (const Pairs neighbour : around) sum += neighbour >> shift & 0xFF;
    return (sum < roundedBelow ? sum + 4 : sum) >> 3 << shift;
  };
  return smoothByte(0) | smoothByte(8);
}

template <bool kFullSizeGuide>
void filterPairs(const ChromaFilter filter, const Taps& taps, uint8_t* out, Run run, Grouping grouping) {
  const Line chroma = lineOf(filter.src, run.y);
  const Line guide = lineOf(filter.guide, kFullSizeGuide ? 2 * run.y : run.y);
  const Line strengths = filter.map.line(run.y);
  const uint16_t centreWeight = std::clamp(filter.centreWeight, 2, 64);
  const int width = std::min(filter.src.width / 2, kFullSizeGuide ? filter.guide.width / 2 : filter.guide.width);

  forEachColumns(run, width, std::max(filter.samples.reach(), 1), [&]<class Columns>(Columns at) {
    using Pairs = typename Columns::Pairs;
    const auto lumaAt = [&](Line line, ptrdiff_t dx) {
      return kFullSizeGuide ? at.evenBytes(line, dx) : Pairs(at.bytes(line, dx));
    };
    const auto strength = simd::min(at.scaled(strengths, filter.map.shift) + at.splat(filter.strengthOffset),
                                    at.splat(filter.strengthCap));
    const auto first = filter.firstThreshold(strength), second = filter.secondThreshold(strength);
    const auto luma = filter.guideThreshold(strength);
    // A threshold of 0 accepts nothing. Such a lane tolerates any chroma, and then asks for an excess in it.
    const Pairs closed = Pairs(simd::min(simd::min(first, second), luma) == 0);

    const Pairs centre = filter.centre == ChromaCentre::kRaw ? at.pairs(chroma) : smoothedCentre(at, filter, run.y);
    const ByteRanges<Pairs> nearChroma(centre, Pairs(first - 1) | Pairs(second - 1) << 8 | closed);
    const ByteRanges<Pairs> nearLuma(lumaAt(guide, 0), Pairs(luma - 1) | 0xFF00);
    const auto addSamples = [&](PairSums<Pairs> sums, std::span<const Tap> samples) {
      for (const Tap& tap : samples) {
        const Pairs pairs = at.pairs({chroma.data() + tap.chroma, chroma.size()}, tap.dx);
        const Pairs lumas = lumaAt({guide.data() + tap.guide, guide.size()}, tap.dx);
        sums.add(pairs, Pairs((nearChroma.excess(pairs) | nearLuma.excess(lumas)) == closed));
      }
      return sums;
    };

    const PairSums<Pairs> settled = addSamples({centre * centreWeight, (centre >> 8) * centreWeight}, taps.settled());
    at.write(out, grouping, [&] { return addSamples(settled, taps.changing()).mean(centreWeight); });
  });
}

/// Asks for the rows that a tile is about to read for the first time. They are too short for the processor to notice.
VTL_INLINE void prefetchBelow(const ChromaFilter& filter, Run run) {
  constexpr int kRowsAhead = 2;
  const int reach = filter.samples.reach(), y = run.y + kRowsAhead;
  const Line lines[] = {lineOf(filter.src, y + reach), lineOf(filter.guide, 2 * (y + reach)), filter.map.line(y)};
  for (int x = 2 * (run.first - reach); x < 2 * (run.end + reach) + simd::kCacheLine; x += simd::kCacheLine) {
    for (const Line line : lines) __builtin_prefetch(&line[clampIndex(x, line.size())]);
  }
}

}  // namespace

void filterRun(const LumaFilter& filter, uint8_t* out, Run run, Grouping grouping) {
  Window window;
  for (int i = 0; i < 5; ++i) window[i] = lineOf(filter.src, run.y + i - 2);
  std::array<Line, SampleSet::kCapacity> lines;
  std::transform(filter.samples.begin(), filter.samples.end(), lines.begin(),
                 [&](Offset offset) { return lineOf(filter.src, run.y + offset.dy); });
  const Line strengths = filter.map.line(run.y);
  const uint16_t centreWeight = std::clamp(filter.centreWeight, 1, 255 - filter.samples.size());
  const int blendOffset = std::clamp(filter.blendOffset, -255, kOneQ7);

  forEachColumns(run, filter.src.width, std::max(filter.samples.reach(), 2), [&]<class Columns>(Columns at) {
    using Unsigned = typename Columns::Pairs;
    const auto strength = at.scaled(strengths, filter.map.shift);
    const auto threshold = filter.threshold(strength);
    const auto share = simd::clamp(strength + at.splat(blendOffset), 0, kOneQ7);
    at.write(out, grouping, [&] {
      const auto pixel = at.bytes(window[2]);
      const auto blend = pixel + (((smooth(at, window, filter.smoothing) - pixel) * share + kOneQ7 / 2) >> 7);
      Unsigned sum = Unsigned(filter.weighsBlend ? blend : pixel) * centreWeight;
      Unsigned count = {};
      const Line* line = lines.data();
      for (const Offset offset : filter.samples) {
        const auto sample = at.bytes(*line++, offset.dx);
        const auto accepted = simd::absDiff(sample, blend) < threshold;
        sum += Unsigned(sample & accepted);
        count -= Unsigned(accepted);
      }
      return simd::narrowSaturated<uint8_t>(typename Columns::Values(meanOf(sum, centreWeight, count)));
    });
  });
}

void filterArea(const ChromaFilter& filter, Plane<uint8_t> dst, Rows rows, int first, int end, Grouping grouping) {
  const int reach = filter.samples.reach();
  const int height = std::min(filter.src.height, filter.guide.height);
  Taps taps;
  for (int y : rows) {
    // The distances change only where rows are clamped.
    if (y == rows.first || y <= reach || y + reach >= height) taps.aim(filter, y);
    if (grouping != Grouping::kNone) prefetchBelow(filter, {y, first, end});
    (filter.fullSizeGuide ? filterPairs<true> : filterPairs<false>)(filter, taps, dst.row(y), {y, first, end},
                                                                    grouping);
  }
}

}  // namespace vtl::denoise
