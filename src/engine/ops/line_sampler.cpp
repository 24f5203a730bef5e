#include "engine/ops/line_sampler.h"

#include <cstring>
#include <type_traits>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "engine/ops/sample_runs.h"

namespace vtl {
namespace {

/// The samples on both sides of each lane's position.
template <class V>
struct Neighbours {
  V left, right;
};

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

/// `fx` and `fy` are Q7.
template <class V>
VTL_INLINE V interpolateRun(const Corners<V>& corners, V fx, V fy) {
  const auto across = [&](Neighbours<V> n) { return n.left + (((n.right - n.left) * fx) >> 7); };
  const V top = across(corners.top);
  return top + roundShift((across(corners.bottom) - top) * fy, 7);
}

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
    for (; k + kRun <= end; k += kRun) simd::storeSaturated(out_ + k * Channels, batch(k, kRun));
    if (k >= end) return;
    const auto last = simd::narrowSaturated<uint8_t>(batch(k, end - k));
    std::memcpy(out_ + k * Channels, &last, (end - k) * Channels);
  }

  /// `count` runs from sample `begin`. One that reaches another row is made of singles, and has its bit in the result.
  VTL_INLINE uint32_t runs(int begin, int count) const {
    const bool inVectors = suitsRunVectors<Channels>(line_.dx);
    uint32_t crossing = 0;
    for (int run = 0; run < count;) {
      const int k = begin + run * kRun;
      const int level = runsWithinRow(k, count - run);
      if (level == 0) {
        crossingRun(k);
        crossing |= 1u << run++;
        continue;
      }
      // The last vector may have runs too many, which the next rounds make again.
      int vectors = inVectors ? std::min((level - 1) / kRunsPerVector + 1, (count - run) / kRunsPerVector) : 0;
      const int otherwise = vectors > 0 ? 1 : level;  // at the row's start, vectors may fit after one run
      if (vectors > 0) vectors = makeRunVectors<Channels>(out_ + k * Channels, src_, line_.from(k), vectors);
      if (vectors == 0) runsOneByOne(k, otherwise);
      run += vectors > 0 ? std::min(level, vectors * kRunsPerVector) : otherwise;
    }
    return crossing;
  }

  /// Where sample `index` of the run that starts at sample `k` lies in its row, Q7.
  int64_t runPosition(int k, int index) const { return roundShift(line_.at(k).x, 8) + runOffset(index, line_.dx); }

 private:
  static constexpr simd::Lanes<kRunBytes> kRunLanes = {};
  using Lanes = simd::Vec<int16_t, kRunBytes>;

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

  /// `count` singles from sample `k` on, at most a run's worth.
  VTL_INLINE Lanes batch(int k, int count) const {
    const SourceLine line = line_.from(k);
    const auto corners = gather([&](int i) {
      const SourcePoint point = line.at(std::min(i, count - 1));
      return address(point.column(), point.row());
    });
    const auto fractions = [](int64_t first, int64_t step) {
      const auto index = simd::iota<uint16_t>(kRunLanes) / uint16_t{Channels};
      return simd::reinterpret<int16_t>((index * static_cast<uint16_t>(step) + static_cast<uint16_t>(first)) & 32767);
    };
    const Lanes fx = fractions(line.start.x, line.dx), fy = fractions(line.start.y, line.dy);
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

  // The rarer ways are kept out of line, or every line would pay for setting them up.

  [[gnu::noinline]] void crossingRun(int k) const { simd::storeSaturated(out_ + k * Channels, batch(k, kRun)); }

  /// Runs of any step. Their corners are picked from a window of each row, unless they are mirrored, spread too far or
  /// too close to the row's end.
  [[gnu::noinline]] void runsOneByOne(int k, int count) const {
    constexpr simd::Lanes<16> kWindow;
    constexpr int16_t kStride = Channels, kWindowSamples = kWindow / Channels;
    uint8_t* const out = out_;
    const SamplePlane src = src_;
    const SourceLine line = line_;
    const bool compact = line.dx >= 0 && (runOffset(kRun - 1, line.dx) >> 7) + 2 < kWindowSamples;
    const Lanes across = runOffsets<Channels>(kRunLanes, line.dx), down = runOffsets<Channels>(kRunLanes, line.dy);
    const uint8_t* const top = address(0, line.at(k).row());

    for (const int end = k + count * kRun; k < end; k += kRun) {
      const int64_t start = roundShift(line.at(k).x, 8);
      const auto x =
          simd::reinterpret<int16_t>(simd::reinterpret<uint16_t>(across) + static_cast<uint16_t>(start & 127));
      const auto inWindow = [&](const uint8_t* row) {
        const auto window = simd::load(kWindow, row + (start >> 7) * Channels);
        const auto pick = [&](Lanes index) {  // the high byte of each lane picks a zero
          return simd::reinterpret<int16_t>(
              simd::shuffleBytes(window, simd::reinterpret<uint8_t>(index | int16_t{INT16_MIN})));
        };
        const Lanes left = (x >> 7) * kStride + simd::iota<int16_t>(kRunLanes) % kStride;
        return Neighbours<Lanes>{pick(left), pick(left + kStride)};
      };
      const auto corners = compact && (start >> 7) + kWindowSamples <= src.width
                               ? Corners<Lanes>{inWindow(top), inWindow(top + src.pitch)}
                               : gatherRun(k);
      const Lanes y = down + static_cast<int16_t>(roundShift(line.at(k).y & 32767, 8));
      simd::storeSaturated(out + k * Channels, interpolateRun(corners, x & 127, y));
    }
  }

  [[gnu::noinline]] Corners<Lanes> gatherRun(int k) const {
    return gather([&](int i) { return address(runPosition(k, i) >> 7, line_.at(k).row()); });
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
  if (count % LumaSampler::kRun != 0) sampler.singles(runs * LumaSampler::kRun, count);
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
  if (bytes > runs * kRunBytes) sampler.singles(runs * ChromaSampler::kRun, ceilDiv(bytes, 2));
  return sampler.runs(0, runs) | static_cast<uint32_t>(UINT64_MAX << runs);
}

void sampleChromaGuarded(uint8_t* out, const SamplePlane& src, const SourceLine& line, int bytes) {
  const ChromaSampler sampler(out, src, line);
  const Stretch interior = sampler.peelEdges(ceilDiv(bytes, 2));
  sampler.singles(interior.begin, interior.end);
}

}  // namespace vtl
