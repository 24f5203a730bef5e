#include "engine/ops/line_sampler.h"

#include <cstring>
#include <type_traits>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "engine/ops/sample_runs.h"

namespace vtl {
namespace {

template <class V>
struct Corners {
  Neighbours<V> top, bottom;
};

// ---- The three ways to interpolate

/// `fx` and `fy` are Q15. One rounding, at the end.
template <class V>
VTL_INLINE V interpolate7Bit(const Corners<V>& corners, V fx, V fy) {
  const auto across = [&](Neighbours<V> n) { return n.left * kOneQ7 + (n.right - n.left) * (fx >> 8); };
  const auto sum = simd::mulAdd(across(corners.top), kOneQ7 - (fy >> 8), across(corners.bottom), fy >> 8);
  return simd::narrowRounded<14>(sum);
}

/// `fx` and `fy` are Q15. Truncates, to 1/32 levels after the first step.
template <class V>
VTL_INLINE V interpolate15Bit(const Corners<V>& corners, V fx, V fy) {
  const auto across = [&](Neighbours<V> n) { return n.left * 32 + simd::mulHigh((n.right - n.left) * 64, fx); };
  const V top = across(corners.top);
  return (top + simd::mulHigh((across(corners.bottom) - top) * 2, fy)) >> 5;
}

/// `fx` is Q7. `minusFy` is Q15 in steps of 1/128, negated because the fraction may be 1. Truncates to whole levels
/// after the first step, and rounds the second.
template <class V>
VTL_INLINE V interpolateRun(const Corners<V>& corners, V fx, V minusFy) {
  const auto across = [&](Neighbours<V> n) { return n.left + (((n.right - n.left) * fx) >> 7); };
  const V top = across(corners.top);
  return top + simd::mulRoundQ15(top - across(corners.bottom), minusFy);
}

constexpr int kHalfQ7Step = 128;  // in Q15: a run's position is rounded to Q7

/// The vertical fractions of consecutive runs within one row, as interpolateRun takes them.
template <int Runs, int Channels>
class RunHeights {
 public:
  RunHeights(int64_t y, int64_t dy)
      : starts_((y & 32767) + kHalfQ7Step, dy * (kRunBytes / Channels)),
        minusOffsets_(simd::reinterpret<uint16_t>(-runOffsets<Runs, Channels>(dy)) << 8) {}

  VTL_INLINE RunLanes<Runs> next() { return simd::reinterpret<int16_t>(minusOffsets_ - (starts_.next() & 0xff00)); }

 private:
  RunCounter<Runs> starts_;
  simd::Vec<uint16_t, Runs * kRunBytes> minusOffsets_;
};

/// Samples `begin` to `end` of a line.
struct Stretch {
  int begin, end;
};

template <int Channels, Fractions kFractions>
class LineSampler {
 public:
  static constexpr int kRun = kRunBytes / Channels;  // in samples

  LineSampler(uint8_t* out, const SamplePlane& src, const SourceLine& line) : out_(out), src_(src), line_(line) {}

  /// Deals with the samples at both ends that lack one of their four corners, and returns those in between.
  Stretch peelEdges(int count) const {
    Stretch interior = {0, count};
    while (interior.begin < interior.end && copyIfOnEdge(interior.begin)) ++interior.begin;
    while (interior.begin < interior.end && copyIfOnEdge(interior.end - 1)) --interior.end;
    return interior;
  }

  /// Each sample from its own position.
  void singles(int begin, int end) const {
    int k = begin;
    for (; k + kRun <= end; k += kRun) simd::storeSaturated(out_ + k * Channels, batch(k, line_.dx, line_.dy));
    for (; k < end; ++k) {
      const auto copies = simd::narrowSaturated<uint8_t>(batch(k, 0, 0));
      std::memcpy(out_ + k * Channels, &copies, Channels);
    }
  }

  /// `count` runs from sample `begin`; one that reaches another row is made of singles. Returns a bit for each other.
  [[gnu::flatten]] VTL_INLINE uint32_t runs(int begin, int count) const {
    const int windowed = runsWithWindows(begin, count);
    uint64_t grouped = 0;
    for (int run = 0; run < count;) {
      const int k = begin + run * kRun;
      int level = runsWithinRow(k, run < windowed ? windowed - run : 1);
      if (level == 0) {
        simd::storeSaturated(out_ + k * Channels, batch(k, line_.dx, line_.dy));
        ++run;
        continue;
      }
      if (run >= windowed) {
        gatheredRun(k);
      } else if (run + kRunsPerVector > windowed) {
        windowedRuns<1>(k, level);
      } else {
        // A vector may end with a run too many, which the next round makes again, but not with one that has no window.
        level = std::min(level, (windowed - run) / kRunsPerVector * kRunsPerVector);
        windowedRuns<kRunsPerVector>(k, level);
      }
      grouped |= ((uint64_t{1} << level) - 1) << run;
      run += level;
    }
    return static_cast<uint32_t>(grouped);
  }

  /// Where sample `index` of the run that starts at sample `k` lies in its row, Q7.
  int64_t runPosition(int k, int index) const { return roundShift(line_.at(k).x, 8) + runOffset(index, line_.dx); }

 private:
  using Lanes = RunLanes<1>;

  bool copyIfOnEdge(int k) const {
    const SourcePoint point = line_.at(k);
    if (point.inside(src_, 1)) return false;
    if (point.x >= 0 && point.y >= 0 && point.column() < src_.width && point.row() < src_.height) {
      std::memcpy(out_ + k * Channels, address(point.column(), point.row()), Channels);
    }
    return true;
  }

  const uint8_t* address(int64_t column, int64_t row) const { return src_.data + row * src_.pitch + column * Channels; }

  /// The corners of a run's worth of samples, the top left one of sample i being at `topLeft(i)`.
  template <class TopLeft>
  VTL_INLINE Corners<Lanes> gather(TopLeft topLeft) const {
    using Pair = std::conditional_t<Channels == 1, uint16_t, uint32_t>;  // a sample and its right neighbour
    const auto read = [&]<int... I>(std::integer_sequence<int, I...>, ptrdiff_t offset) {
      const simd::Vec<Pair, kRun> pairs = {
          std::bit_cast<Pair>(simd::load(simd::Lanes<sizeof(Pair)>{}, topLeft(I) + offset))...};
      const auto widen = [](auto samples) {
        if constexpr (Channels == 2) samples = (samples | samples << 8) & 0x00ff00ff;
        return simd::reinterpret<int16_t>(samples);
      };
      return Neighbours<Lanes>{widen(pairs & (Channels == 1 ? 0xff : 0xffff)), widen(pairs >> 8 * Channels)};
    };
    constexpr std::make_integer_sequence<int, kRun> kSamples;
    return {read(kSamples, 0), read(kSamples, src_.pitch)};
  }

  /// A run's worth of singles from sample `k` on.
  VTL_INLINE Lanes batch(int k, int64_t dx, int64_t dy) const {
    const SourceLine line = {line_.at(k), dx, dy};
    const auto corners = gather([&](int i) { return address(line.at(i).column(), line.at(i).row()); });
    const auto fractions = [](int64_t first, int64_t step) {
      const auto index = simd::iota<uint16_t>(kRunLanes<1>) / uint16_t{Channels};
      return simd::reinterpret<int16_t>((index * static_cast<uint16_t>(step) + static_cast<uint16_t>(first)) & 32767);
    };
    const Lanes fx = fractions(line.start.x, dx), fy = fractions(line.start.y, dy);
    return kFractions == Fractions::k7Bit ? interpolate7Bit(corners, fx, fy) : interpolate15Bit(corners, fx, fy);
  }

  /// How many of `count` runs from sample `k` on end in the row that the first one starts in.
  int runsWithinRow(int k, int count) const {
    const int fraction = line_.at(k).y & 32767;
    const int room = line_.dy < 0 ? fraction : 32767 - fraction;
    const int64_t drift = std::abs(line_.dy) * kRun;
    if (drift * count <= room) return count;
    return drift > room ? 0 : room / static_cast<int>(drift);
  }

  /// How many of `count` runs from sample `k` on can be read through windows that end within the row.
  int runsWithWindows(int k, int count) const {
    using Walker = RunWalker<1, Channels>;
    if (!Walker::suits(line_.dx)) return 0;
    while (count > 0 && (runPosition(k + (count - 1) * kRun, 0) >> 7) + Walker::kWindowSamples > src_.width) --count;
    return count;
  }

  /// Runs that share their two source rows.
  template <int Runs>
  void windowedRuns(int k, int count) const {
    const SourcePoint start = line_.at(k);
    const uint8_t* const top = address(0, start.row());
    const uint8_t* const bottom = top + src_.pitch;
    RunWalker<Runs, Channels> walker(start.x + kHalfQ7Step, line_.dx);
    RunHeights<Runs, Channels> heights(start.y, line_.dy);

    uint8_t* out = out_ + k * Channels;
    for (const uint8_t* end = out + count * kRunBytes; out < end; out += Runs * kRunBytes, walker.advance()) {
      const Corners<RunLanes<Runs>> corners = {walker.neighbours(top), walker.neighbours(bottom)};
      simd::storeSaturated(out, interpolateRun(corners, walker.fractions(), heights.next()));
    }
  }

  /// The same arithmetic for a run without a window: mirrored, spread too far, or too close to the row's end.
  void gatheredRun(int k) const {
    const SourcePoint start = line_.at(k);
    const auto corners = gather([&](int i) { return address(runPosition(k, i) >> 7, start.row()); });
    const Lanes fx = ((runOffsets<1, Channels>(line_.dx) & 127) + static_cast<int16_t>(runPosition(k, 0) & 127)) & 127;
    simd::storeSaturated(out_ + k * Channels,
                         interpolateRun(corners, fx, RunHeights<1, Channels>(start.y, line_.dy).next()));
  }

  // Copies, which the compiler need not read again after every byte written.
  uint8_t* out_;
  SamplePlane src_;
  SourceLine line_;
};

using LumaSampler = LineSampler<1, Fractions::k7Bit>;
using ChromaSampler = LineSampler<2, Fractions::k15Bit>;

template <Fractions kFractions>
void sampleLumaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count) {
  const LineSampler<1, kFractions> sampler(out, src, line);
  const Stretch interior = sampler.peelEdges(count);
  const auto mayStartRun = [&](int k) { return line.at(k).column() < src.width - kRunBytes; };
  const auto isRun = [&](int k) {
    return mayStartRun(k) && sampler.runPosition(k, kRunBytes - 1) >> 7 < src.width - 1;
  };

  int first = interior.begin;
  while (first < interior.end && !mayStartRun(first)) ++first;
  int runs = (std::min(interior.end, count - 1) - first) / kRunBytes;  // the line's last sample is never in a run
  while (runs > 0 && !isRun(first + (runs - 1) * kRunBytes)) --runs;

  sampler.singles(interior.begin, first);
  sampler.runs(first, runs);
  sampler.singles(first + runs * kRunBytes, interior.end);
}

}  // namespace

void sampleLumaInside(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count) {
  const LumaSampler sampler(out, src, line);
  const int runs = count / LumaSampler::kRun;
  sampler.runs(0, runs);
  sampler.singles(runs * LumaSampler::kRun, count);
}

void sampleLumaInsideWithoutRuns(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count) {
  LumaSampler(out, src, line).singles(0, count);
}

void sampleLumaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int count, Fractions fractions) {
  if (fractions == Fractions::k7Bit) return sampleLumaGuarded<Fractions::k7Bit>(out, src, line, count);
  sampleLumaGuarded<Fractions::k15Bit>(out, src, line, count);
}

uint32_t sampleChromaInside(uint8_t* out, const SamplePlane& src, const SourceLine& line, int bytes) {
  const ChromaSampler sampler(out, src, line);
  const int runs = bytes / (2 * kRunBytes) * 2;  // they come two at a time
  sampler.singles(runs * ChromaSampler::kRun, ceilDiv(bytes, 2));
  return sampler.runs(0, runs);
}

void sampleChromaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int bytes) {
  const ChromaSampler sampler(out, src, line);
  const Stretch interior = sampler.peelEdges(ceilDiv(bytes, 2));
  sampler.singles(interior.begin, interior.end);
}

}  // namespace vtl
