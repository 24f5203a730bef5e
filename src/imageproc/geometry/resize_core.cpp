/*
 * Interpolates planes bilinearly in Q15 fixed point, where 32768 is one source pixel. A ResizeJob
 * picks a kind of pixel by withKind and runs resizeBand, which takes two source rows for each
 * output row, stretches them horizontally into a two-row cache and blends them vertically with the
 * kind's `down`. Horizontally, vector groups go first and a loop over single pixels finishes the
 * row. The groups round differently from that loop, so moving a boundary between them changes
 * output values. RGB takes a path of its own, which blends vertically first.
 */
#include "imageproc/geometry/resize_core.h"

#include <cmath>

#include "imageproc/geometry/interpolation.h"
#include "imageproc/operands.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

// ---- Geometry

/// Where the output columns lie in the source, in Q15.
struct Columns {
  // Pixel centres are aligned. For 4 pixels to 8, `start` is -8192 (-0.25 pixel) and `step` 16384;
  // column 1 is the first at or beyond 0 and column 7 the first at or beyond pixel 3, so columns 1
  // to 6 are interpolated.
  Columns(int dstWidth, int srcWidth)
      : count(dstWidth),
        sourceCount(srcWidth),
        start(int64_t{srcWidth - dstWidth} * kOneQ15 / (int64_t{2} * dstWidth)),
        step(int64_t{srcWidth} * kOneQ15 / dstWidth),
        innerBegin(firstFrom(0)),
        innerEnd(firstFrom(int64_t{srcWidth - 1} * kOneQ15)) {}

  int64_t position(int x) const { return start + x * step; }

  /// The first column at or beyond a position, or `count`.
  int firstFrom(int64_t target) const {
    if (start >= target) return 0;
    // The step is 0 when the output is over 32768 times as wide as the source, as for 1 pixel to
    // 40000. No column then gets beyond `start`, and the division has to be avoided.
    return step == 0 ? count : static_cast<int>(std::min<int64_t>(ceilDiv(target - start, step), count));
  }

  /// An enlarged row has groups of eight with 7-bit weights, from `innerBegin` to here.
  int coarseEnd() const {
    if (sourceCount > count || step == 0) return innerBegin;
    // Groups start before this column, which keeps the last ones clear of the source's end. For 32
    // pixels to 64 it is 64 - 16 = 48; with `innerBegin` 1, groups start at 1, 9 and so on to 41,
    // and the result is 49.
    const int64_t lastStart = count - kGroup * kOneQ15 / step;
    return innerBegin + static_cast<int>(roundUp<int64_t>(std::max<int64_t>(lastStart - innerBegin, 0), kGroup));
  }

  /// How far the k-th output of such a group lies from the first, whose own position is rounded down to 7 bits.
  int64_t coarseOffset(int k) const { return roundShift(k * step, 8) << 8; }

  // The order of these members matters: firstFrom() reads `count`, `start` and `step` while
  // `innerBegin` and `innerEnd` are being initialised.
  int count, sourceCount;
  int64_t start, step;
  int innerBegin, innerEnd;  // the columns that lie between two source pixels; the others repeat an edge
};

/// The two source rows of an output row, and the Q15 weight of the lower.
struct RowPair {
  int top, bottom, weight;
};

RowPair sourceRows(int y, int dstHeight, int srcHeight) {
  const int64_t numerator = (int64_t{2} * y + 1) * srcHeight - dstHeight;
  const int64_t denominator = int64_t{2} * dstHeight;
  // Quotient and remainder are scaled apart, so that the large numerator itself is not multiplied
  // by 32768. For 4 rows to 8, row 1 gives 4 / 16, position 8192, between source rows 0 and 1. Row
  // 7 gives 52 / 16, or 3.25, whose lower row 4 is clamped to 3.
  const int64_t position = numerator / denominator * kOneQ15 + numerator % denominator * kOneQ15 / denominator;
  const int row = wholePart(position);
  return {clampIndex(row, srcHeight), clampIndex(row + 1, srcHeight), fractionOf(position)};
}

// ---- Bytes, a group at a time

/// Interpolates whole groups of [x, end), at a step of at most 2, and returns where it stopped. A group's position is
/// cut by `positionMask`, its k-th pixel lies `offsetOf(k)` further on, and `form(to, neighbours, weights)` stores.
template <int Channels, class Out, class OffsetOf, class Form>
int interpolateGroups(Out* out, const uint8_t* in, const Columns columns, int x, int end, int positionMask,
                      OffsetOf offsetOf, Form form) {
  constexpr int kPixels = kGroup / Channels;
  simd::Vec<uint16_t, kGroup> fractions = {};
  GroupLanes bytes = {};
  for (int lane = 0; lane < kGroup; ++lane) {
    const int64_t offset = offsetOf(lane / Channels);
    fractions[lane] = offset & kFractionMask;
    bytes[lane] = static_cast<int16_t>((offset >> 15) * Channels + lane % Channels);
  }
  for (int64_t position = columns.position(x); x <= end - kPixels; x += kPixels, position += kPixels * columns.step) {
    // Two 15-bit fractions fit in 16 bits, and bit 15 is the carry into the next source pixel. A
    // position at 0.75 and an offset of 0.5 give 24576 + 16384 = 40960: one pixel further on, with
    // 8192 left as the weight.
    const auto carried = fractions + static_cast<uint16_t>(position & positionMask);
    const auto neighbours =
        pickNeighbours<Channels>(in, columns.sourceCount * Channels, wholePart(position) * Channels,
                                 bytes + simd::reinterpret<int16_t>(carried >> 15) * int16_t{Channels});
    form(out + x * Channels, neighbours, simd::reinterpret<int16_t>(carried & kFractionMask));
  }
  return x;
}

/// The same with exact positions, for the columns between two source pixels.
template <int Channels, class Out, class Form>
int interpolateExactGroups(Out* out, const uint8_t* in, const Columns& columns, int x, Form form) {
  // At a step of 2 the eighth byte's left neighbour lies at most 14 bytes after the first's, and
  // its right one 15, so a group spans 16 source bytes. Larger steps are left to the loop over
  // single pixels.
  if (columns.step > 2 * kOneQ15) return x;
  const auto offsetOf = [&](int k) { return k * columns.step; };
  return interpolateGroups<Channels>(out, in, columns, x, columns.innerEnd, kFractionMask, offsetOf, form);
}

constexpr int kCoarseMask = kFractionMask & ~255;

/// An enlargement by 2, 4, 8 or 16 takes the same neighbours and weights for every 16 bytes. Makes the leading coarse
/// groups of such a row, and returns where it stopped.
int enlargePeriodically(uint8_t* out, const uint8_t* in, const Columns& columns) {
  constexpr simd::Lanes<16> kPeriod;
  int x = columns.innerBegin;
  // The steps that pass are multiples of 2048 up to 16384. Sixteen columns then cover a whole
  // number of source pixels, 8 of them for a doubling, so one shuffle and one set of weights serve
  // every period.
  if (columns.step > kOneQ15 / 2 || columns.step * kPeriod % kOneQ15 != 0) return x;

  const auto positions = simd::iota<int16_t>(kGroup) * static_cast<int16_t>(columns.step >> 8) +
                         static_cast<int16_t>(fractionOf(columns.position(x)) >> 8);  // Q7
  const auto later = positions + static_cast<int16_t>(kGroup * columns.step >> 8);
  const auto left = simd::concat(simd::convert<uint8_t>(positions >> 7), simd::convert<uint8_t>(later >> 7));
  const auto weights = simd::concat(simd::convert<uint8_t>(positions), simd::convert<uint8_t>(later)) & 127;

  // A period loads 16 source bytes, so it has to start at least 16 before the row's end. A source
  // of fewer than 16 gives a negative target, hence 0, and no period is made.
  const int end = std::min(columns.coarseEnd(), columns.firstFrom(int64_t{columns.sourceCount - kPeriod} * kOneQ15));
  const int stride = wholePart(columns.step * kPeriod);
  for (in += wholePart(columns.position(x)); x <= end - kPeriod; x += kPeriod, in += stride) {
    const auto window = simd::load(kPeriod, in);
    simd::store(out + x, simd::lerpQ7(simd::shuffleBytes(window, left), simd::shuffleBytes(window, left + 1), weights));
  }
  return x;
}

// ---- The kinds of pixel
//
// `across` gives a cached value from two neighbours, `atEdge` from one sample; `leadingGroups` does as much of the
// inner columns as it has a form of its own for; `down` blends two cached rows.

template <class T>
struct Integers {
  using Sample = T;
  using Cached = T;
  static constexpr int kChannels = 1;

  static T atEdge(T sample) { return sample; }
  static T across(T left, T right, int weight) { return static_cast<T>(roundShift(mix(left, right, weight), 15)); }
  static int leadingGroups(T*, const T*, const Columns& columns) { return columns.innerBegin; }
  static void down(T* out, const T* top, const T* bottom, int count, int weight) {
    for (int x = 0; x < count; ++x) out[x] = across(top[x], bottom[x], weight);
  }
};

struct Bytes : Integers<uint8_t> {
  static int leadingGroups(uint8_t* out, const uint8_t* in, const Columns& columns) {
    const auto form = [](uint8_t* to, NeighbourLanes pair, GroupLanes weights) {
      simd::storeSaturated(to, pair.left + simd::mulRoundQ15(pair.right - pair.left, weights));
    };
    // Each stage starts at the column where the one before it stopped: periods, coarse groups,
    // then exact groups. interpolateRow makes what is left.
    const int x = interpolateGroups<1>(
        out, in, columns, enlargePeriodically(out, in, columns), columns.coarseEnd(), kCoarseMask,
        [&](int k) { return columns.coarseOffset(k); }, form);
    return interpolateExactGroups<1>(out, in, columns, x, form);
  }

  /// Whole groups of eight take a 7-bit weight.
  static void down(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int count, int weight) {
    // Of 21 columns, 16 are blended with the rounded weight and 5 with the exact one. A weight of
    // 32700 rounds to 128, which is the lower row alone.
    const int grouped = count & -kGroup;
    const auto coarseWeight = static_cast<uint8_t>(roundShift(weight, 8));
    simd::forEachVector<uint8_t>(0, grouped, [&](int x, auto lanes) {
      simd::store(out + x, simd::lerpQ7(simd::load(lanes, top + x), simd::load(lanes, bottom + x),
                                        simd::splat<uint8_t>(lanes, coarseWeight)));
    });
    Integers::down(out + grouped, top + grouped, bottom + grouped, count - grouped, weight);
  }
};

struct Words : Integers<uint16_t> {
  static int leadingGroups(uint16_t* out, const uint16_t* in, const Columns& columns) {
    const int end = columns.coarseEnd();
    for (int x = columns.innerBegin; x < end; x += kGroup) {
      for (int k = 0; k < kGroup; ++k) {
        // As for bytes, the group's first position is rounded down to a multiple of 256 and the
        // offset to the nearest, so weights have 7 significant bits.
        const int64_t position = (columns.position(x) & ~255) + columns.coarseOffset(k);
        out[x + k] = across(in[wholePart(position)], in[wholePart(position) + 1], fractionOf(position));
      }
    }
    return end;
  }
};

struct Floats : Integers<float> {
  static float across(float left, float right, int weight) {
    return std::fma(left, static_cast<float>(kOneQ15 - weight), static_cast<float>(weight) * right) / kOneQ15;
  }
  // The inherited `down` would call the integer `across`, which does not see the one above, so
  // floats need their own.
  static void down(float* out, const float* top, const float* bottom, int count, int weight) {
    const float lower = static_cast<float>(weight) / kOneQ15;
    for (int x = 0; x < count; ++x) out[x] = std::fma(top[x], 1 - lower, bottom[x] * lower);
  }
};

/// Pairs of bytes, cached in 1/32 units.
struct Pairs {
  using Sample = uint8_t;
  using Cached = int16_t;
  static constexpr int kChannels = 2;

  static int16_t atEdge(uint8_t sample) { return static_cast<int16_t>(sample << 5); }
  static int16_t across(uint8_t left, uint8_t right, int weight) {
    // Shifting by 10 instead of 15 keeps five fraction bits for the vertical blend. The largest
    // value, 255 * 32 = 8160, fits an int16_t, and so does its double in downInQ14.
    return static_cast<int16_t>(roundShift(mix(left, right, weight), 10));
  }
  static int leadingGroups(int16_t* out, const uint8_t* in, const Columns& columns) {
    const auto form = [](int16_t* to, NeighbourLanes pair, GroupLanes weights) {
      simd::store(to, (pair.left << 5) + simd::mulRoundQ15((pair.right - pair.left) * 32, weights));
    };
    return interpolateExactGroups<2>(out, in, columns, columns.innerBegin, form);
  }

  /// Each row's share is rounded down to 1/16 units.
  static void downInQ14(uint8_t* out, const int16_t* top, const int16_t* bottom, int count, int weight) {
    simd::forEachVector<int16_t>(0, count, [&](int x, auto lanes) {
      const auto share = [&](const int16_t* row, int rowWeight) {
        // Doubling the row and taking the high half divides by 32768, which with a Q14 weight
        // turns 1/32 units into 1/16. A sample of 200 is cached as 6400; at half weight 12800 *
        // 8192 >> 16 is 1600, and two such shares give 3200 >> 4 = 200.
        return simd::mulHigh(simd::load(lanes, row + x) * 2, simd::splat<int16_t>(lanes, rowWeight));
      };
      simd::storeSaturated(out + x, roundShift(share(top, kOneQ15 / 2 - weight) + share(bottom, weight), 4));
    });
  }
  static void down(uint8_t* out, const int16_t* top, const int16_t* bottom, int count, int weight) {
    const int grouped = count & -kGroup;
    // Even weights come out one higher than in QueuePairs: 8192 becomes 4097 here and 4096 there,
    // while 8193 becomes 4097 in both.
    downInQ14(out, top, bottom, grouped, (weight + 2) >> 1);
    for (int x = grouped; x < count; ++x) out[x] = static_cast<uint8_t>(roundShift(mix(top[x], bottom[x], weight), 20));
  }
};

struct QueuePairs : Pairs {
  static void down(uint8_t* out, const int16_t* top, const int16_t* bottom, int count, int weight) {
    downInQ14(out, top, bottom, count, (weight + 1) >> 1);
  }
};

template <class Visit>
auto withKind(ResizeKind kind, Visit visit) {
  switch (kind) {
    case ResizeKind::kUint8: return visit(Bytes{});
    case ResizeKind::kUint16: return visit(Words{});
    case ResizeKind::kInt32: return visit(Integers<int32_t>{});
    case ResizeKind::kFloat: return visit(Floats{});
    case ResizeKind::kPairs: return visit(Pairs{});
    default: return visit(QueuePairs{});
  }
}

// ---- A band

template <class Kind>
void interpolateRow(typename Kind::Cached* out, const typename Kind::Sample* in, const Columns columns) {
  constexpr int kChannels = Kind::kChannels;
  if constexpr (std::is_same_v<typename Kind::Sample, uint8_t>) {
    if (columns.count == columns.sourceCount) {
      std::transform(in, in + columns.count * kChannels, out, Kind::atEdge);
      return;
    }
  }
  const int grouped = Kind::leadingGroups(out, in, columns);
  for (int c = 0; c < kChannels; ++c) {
    int x = 0;
    for (; x < columns.innerBegin; ++x) out[x * kChannels + c] = Kind::atEdge(in[c]);
    // The groups have filled both channels up to `grouped`. The edge columns on either side repeat
    // the first or last source pixel, so `left[kChannels]` stays inside the row.
    for (x = grouped; x < columns.innerEnd; ++x) {
      const int64_t position = columns.position(x);
      const auto* left = in + wholePart(position) * kChannels + c;
      out[x * kChannels + c] = Kind::across(left[0], left[kChannels], fractionOf(position));
    }
    for (; x < columns.count; ++x) out[x * kChannels + c] = Kind::atEdge(in[(columns.sourceCount - 1) * kChannels + c]);
  }
}

template <class Kind>
void resizeBand(const ResizeJob& job, Rows rows, typename Kind::Cached* scratch) {
  using Sample = typename Kind::Sample;
  const Columns columns(job.dst.width, job.src.width);
  const int count = columns.count * Kind::kChannels;

  // Neighbouring source rows never share a slot.
  std::array<int, 2> rowInSlot = {-1, -1};
  const auto interpolated = [&](int row) {
    auto* cached = scratch + row % 2 * count;
    // A row is interpolated only if its slot holds another. For 4 rows to 8, output rows 1 and 2
    // both use source rows 0 and 1; output row 3 needs 1 and 2, so just row 2 is made, over row 0.
    if (std::exchange(rowInSlot[row % 2], row) != row) {
      interpolateRow<Kind>(cached, reinterpret_cast<const Sample*>(job.src.row(row)), columns);
    }
    return cached;
  };
  for (int y : rows) {
    const auto [top, bottom, weight] = sourceRows(y, job.dst.height, job.src.height);
    Kind::down(reinterpret_cast<Sample*>(job.dst.row(y)), interpolated(top), interpolated(bottom), count, weight);
  }
}

}  // namespace

int64_t ResizeJob::scratchBytes() const {
  return withKind(kind, [&]<class Kind>(Kind) -> int64_t {
    // 100 bytes need 200, and 100 pairs 2 * 2 * 2 * 100 = 800. The product is unsigned, so empty
    // planes have to be ruled out before this is called.
    return 2 * sizeof(typename Kind::Cached) * Kind::kChannels * dst.width;
  });
}

void ResizeJob::run(Rows rows, std::byte* scratch) const {
  withKind(kind,
           [&]<class Kind>(Kind) { resizeBand<Kind>(*this, rows, reinterpret_cast<typename Kind::Cached*>(scratch)); });
}

ResizeJob resizeJob(ResizeKind kind, const vtl_Image& dst, const vtl_Image& src, int index) {
  const int shift = index == 0 ? 0 : 1;
  return {kind, planeOfSize<std::byte>(dst, dst.width >> shift, dst.height >> shift, index),
          planeOfSize<const std::byte>(src, src.width >> shift, src.height >> shift, index)};
}

vtl_Status copyAtOneSize(vtl_Image& dst, const vtl_Image& src) {
  if (dst.plane0 != src.plane0) return vtl_Image_copy(&dst, &src);
  if (isEmpty(src)) return VTL_STATUS_OK;
  for (int index = 1; index < planeCount(src); ++index) {
    const auto to = plane<uint8_t>(dst, index);
    const auto from = plane<const uint8_t>(src, index);
    // A plane already in place is skipped, while one that lies elsewhere is still copied although
    // plane 0 is shared.
    if (!isSameView(to, from)) copyPlane(to, from);
  }
  return VTL_STATUS_OK;
}

void resizeRow(uint8_t* out, int width, const uint8_t* in, int sourceWidth) {
  interpolateRow<Bytes>(out, in, Columns(width, sourceWidth));
}

void resizeRgb(const vtl_Image& dst, const vtl_Image& src) {
  const Columns columns(dst.width, src.width);
  const auto in = plane<const uint8_t>(src);
  for (int y = 0; y < dst.height; ++y) {
    const RowPair rows = sourceRows(y, dst.height, src.height);
    const auto blended = [&, top = in.row(rows.top), bottom = in.row(rows.bottom)](int at) {
      // Keeps five fraction bits, cut and not rounded; the shift by 20 below removes them with the
      // Q15 weight. A blend of 10.5 is held as 336 and comes out as 10.
      return mix(top[at], bottom[at], rows.weight) >> 10;
    };
    uint8_t* out = plane<uint8_t>(dst).row(y);
    for (int x = 0; x < dst.width; ++x) {
      // Without the floor at 0, a first column at -0.25 would have `left` clamped to pixel 0 but
      // still give pixel 1 a weight.
      const int64_t position = std::max<int64_t>(columns.position(x), 0);
      const int left = clampIndex(wholePart(position), src.width);
      const int right = clampIndex(left + 1, src.width);
      for (int c = 0; c < 3; ++c) {
        *out++ = static_cast<uint8_t>(mix(blended(3 * left + c), blended(3 * right + c), fractionOf(position)) >> 20);
      }
    }
  }
}

}  // namespace vtl
