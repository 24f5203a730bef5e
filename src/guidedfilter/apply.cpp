// The output stage: a * I + b for every pixel, with a and b interpolated between the centres of the grid's blocks and
// held beyond the outermost ones.
//
// The rows between two rows of centres form a strip. Its two grid rows are stretched to full width once, a chunk at a
// time, and each pixel row blends them. Inside the image a and b keep their fractions, so there is a single rounding;
// on its border they are rounded first.
#include <algorithm>
#include <array>

#include "base/simd.h"
#include "concurrent/bands.h"
#include "guidedfilter/stages.h"

namespace vtl::guided {
namespace {

constexpr int kFractionBits = 6;  // of an interpolated coefficient: Q3 across times Q3 down
constexpr int kChunk = 1024;      // pixels; a multiple of every block and vector

/// a * pixel + b for coefficients with kFractionBits, before saturation.
template <class Shorts>
VTL_INLINE Shorts linear(Shorts a, Shorts b, Shorts pixels) {
  return roundShift(simd::mulQ15(a * 2, pixels << 7) + b, kFractionBits);  // the product is (a * pixel) >> 7
}

template <class Shorts>
VTL_INLINE Shorts withoutFraction(Shorts coefficient) {
  return roundShift(coefficient, kFractionBits) << kFractionBits;
}

void applyRow(uint8_t* dst, const uint8_t* src, const uint8_t* a, const uint8_t* b, int width) {
  simd::forEachVector<int16_t>(0, width, [=](int x, auto lanes) {
    const auto at = [&](const uint8_t* row) { return simd::loadAs<int16_t>(lanes, row + x); };
    simd::storeSaturated(dst + x, linear(at(a) << kFractionBits, at(b) << kFractionBits, at(src)));
  });
}

/// The geometry of blocks of kSide pixels along one axis. Gap g lies between the centres of blocks g and g + 1, and
/// gap -1 before the first.
template <int kSide>
struct Gaps {
  static constexpr int firstPixel(int gap) { return gap * kSide + kSide / 2; }

  /// How many, from gap -1 on, cover `size` pixels.
  static constexpr int count(int size) { return ceilDiv(size + kSide / 2, kSide); }

  /// Where the border begins again at the far end of `size` >= 2 pixels.
  static constexpr int interiorEnd(int size) { return firstPixel((size - 2) / kSide); }

  /// The farther block's weight, in Q3, at pixel `phase` of a gap.
  static constexpr int16_t weight(int phase) { return static_cast<int16_t>((8 * phase + 4) / kSide); }
};

/// a0, b0, a1, b1, ... as two vectors.
template <class V>
VTL_INLINE std::array<V, 2> zip(V a, V b) {
  return {simd::interleaveLow(a, b), simd::interleaveHigh(a, b)};
}

/// The pixels of the gaps between `near` and `far`, in Q3.
template <int kSide, class Shorts>
VTL_INLINE void storeGaps(int16_t* out, Shorts near, Shorts far) {
  const auto phase = [&](int index) { return near * 8 + (far - near) * Gaps<kSide>::weight(index); };
  const auto put = [&](const std::array<Shorts, 2>& pair) {
    for (const Shorts& pixels : pair) simd::store(std::exchange(out, out + simd::kLanesOf<Shorts>), pixels);
  };
  if constexpr (kSide == 2) {
    put(zip(phase(0), phase(1)));
  } else {
    const auto even = zip(phase(0), phase(2)), odd = zip(phase(1), phase(3));
    put(zip(even[0], odd[0]));
    put(zip(even[1], odd[1]));
  }
}

/// One grid row at every pixel of a chunk, in Q3.
template <int kSide>
class StretchedRow {
 public:
  StretchedRow(Plane<const uint8_t> grid, int y, int firstColumn, int columns) {
    const uint8_t* row = grid.clampedRow(y);
    const int first = firstColumn / kSide - 1, end = first + Gaps<kSide>::count(columns);
    const auto pixelsOf = [&](int gap) { return pixels_ + kMargin + Gaps<kSide>::firstPixel(gap) - firstColumn; };
    const auto hold = [&](int gap) { std::fill_n(pixelsOf(gap), kSide, row[clampIndex(gap, grid.width)] * 8); };

    const int innerBegin = std::max(first, 0), innerEnd = std::max(std::min(end, grid.width - 1), innerBegin);
    if (first < 0) hold(first);
    simd::forEachVector<int16_t>(innerBegin, innerEnd, [&](int gap, auto lanes) {
      storeGaps<kSide>(pixelsOf(gap), simd::loadAs<int16_t>(lanes, row + gap),
                       simd::loadAs<int16_t>(lanes, row + gap + 1));
    });
    for (int gap = innerEnd; gap < end; ++gap) hold(gap);
  }

  template <class Lanes>
  VTL_INLINE auto at(Lanes lanes, int x) const {
    return simd::load(lanes, pixels_ + kMargin + x);
  }

 private:
  static constexpr int kMargin = simd::kFull<int16_t>;  // for the gaps that the chunk's ends cut in two
  alignas(simd::kBytes) int16_t pixels_[kMargin + kChunk + kMargin];
};

/// A chunk of a strip.
template <int kSide>
class StripChunk {
 public:
  StripChunk(const Coefficients& fitted, int strip, int firstColumn, int columns)
      : aAbove_(fitted.a, strip, firstColumn, columns),
        aBelow_(fitted.a, strip + 1, firstColumn, columns),
        bAbove_(fitted.b, strip, firstColumn, columns),
        bBelow_(fitted.b, strip + 1, firstColumn, columns) {}

  /// Columns [begin, end) of kRows rows, the first of which is at `phase` in the strip.
  template <int kRows, bool kBorder>
  void apply(Plane<uint8_t> dst, Plane<const uint8_t> src, int phase, int begin, int end) const {
    simd::forEachVector<int16_t>(begin, end, [&, dst, src, phase](int x, auto lanes) {
      const auto aAbove = aAbove_.at(lanes, x), aRise = aBelow_.at(lanes, x) - aAbove;
      const auto bAbove = bAbove_.at(lanes, x), bRise = bBelow_.at(lanes, x) - bAbove;
      auto a = aAbove * 8 + aRise * Gaps<kSide>::weight(phase), b = bAbove * 8 + bRise * Gaps<kSide>::weight(phase);
      for (int y = 0; y < kRows; ++y, a += aRise * (8 / kSide), b += bRise * (8 / kSide)) {
        const auto pixels = simd::loadAs<int16_t>(lanes, src.row(y) + x);
        simd::storeSaturated(dst.row(y) + x,
                             kBorder ? linear(withoutFraction(a), withoutFraction(b), pixels) : linear(a, b, pixels));
      }
    });
  }

 private:
  StretchedRow<kSide> aAbove_, aBelow_, bAbove_, bBelow_;
};

template <int kSide>
void applyStrip(Plane<uint8_t> dst, Plane<const uint8_t> src, const Coefficients& fitted, int strip) {
  const int top = Gaps<kSide>::firstPixel(strip);
  const bool onBorder = top < 0 || top >= Gaps<kSide>::interiorEnd(dst.height);
  // Only with blocks of 2 do the outer columns count as border.
  const int interiorBegin = kSide == 2 ? 1 : 0;
  const int interiorEnd = kSide == 2 ? Gaps<kSide>::interiorEnd(dst.width) : dst.width;

  for (int x = 0; x < dst.width; x += kChunk) {
    const int columns = std::min(kChunk, dst.width - x);
    const StripChunk<kSide> chunk(fitted, strip, x, columns);
    const auto from = [&](auto image, int y) { return image.crop(x, y, columns, image.height - y); };

    const int begin = onBorder ? columns : std::clamp(interiorBegin - x, 0, columns);
    const int end = std::clamp(interiorEnd - x, begin, columns);
    if (!onBorder) chunk.template apply<kSide, false>(from(dst, top), from(src, top), 0, begin, end);
    for (int y = std::max(top, 0); y < std::min(top + kSide, dst.height); ++y) {
      chunk.template apply<1, true>(from(dst, y), from(src, y), y - top, 0, begin);
      chunk.template apply<1, true>(from(dst, y), from(src, y), y - top, end, columns);
    }
  }
}

template <int kSide>
vtl_Status applyStrips(vtl_Pel* pel, Plane<uint8_t> dst, Plane<const uint8_t> src, const Coefficients& fitted) {
  return forEachItem(pel, Gaps<kSide>::count(dst.height),
                     [&](int item) { applyStrip<kSide>(dst, src, fitted, item - 1); });
}

}  // namespace

vtl_Status apply(vtl_Pel* pel, Plane<uint8_t> dst, Plane<const uint8_t> src, const Coefficients& fitted, int shrink) {
  if (!canApply(dst.height, shrink)) return VTL_STATUS_BAD_ARGUMENT;
  if (shrink == 1) return applyStrips<2>(pel, dst, src, fitted);
  if (shrink == 2) return applyStrips<4>(pel, dst, src, fitted);
  return forEachItem(pel, dst.height,
                     [&](int y) { applyRow(dst.row(y), src.row(y), fitted.a.row(y), fitted.b.row(y), dst.width); });
}

}  // namespace vtl::guided
