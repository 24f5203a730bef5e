// The sums of the guide and of its squares on the grid.
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "guidedfilter/stages.h"

namespace vtl::guided {
namespace {

void squareRow(uint16_t* squares, const uint8_t* guide, int width) {
  simd::forEachVector<uint16_t>(0, width, [=](int x, auto lanes) {
    const auto pixels = simd::loadAs<uint16_t>(lanes, guide + x);
    // The largest square, 255 * 255 = 65025, still fits an unsigned 16-bit lane.
    simd::store(squares + x, pixels * pixels);
  });
}

/// `guide` starts at the row's first block.
template <int kSide>
void blockRow(uint16_t* sums, uint32_t* squares, Plane<const uint8_t> guide, int blocks) {
  simd::forEachVector<uint32_t>(0, blocks, [=]<int N>(int x, simd::Lanes<N>) {
    simd::Vec<uint16_t, 2 * N> halves = {};  // of each block
    simd::Vec<uint32_t, N> sumOfSquares = {};
    const auto add = [&](auto pixels) {
      halves += pixels;
      sumOfSquares += simd::sumPairs(pixels * pixels);
    };
    for (int y = 0; y < kSide; ++y) {
      const auto bytes = simd::load(simd::Lanes<kSide * N>{}, guide.row(y) + kSide * x);
      if constexpr (kSide == 2) {
        add(simd::convert<uint16_t>(bytes));
      } else {
        // Each 16-bit lane holds two of the block's four columns. Adding its low and high bytes in
        // turn gathers both, and sumPairs later joins the two halves.
        add(simd::reinterpret<uint16_t>(bytes) & 0xFF);
        add(simd::reinterpret<uint16_t>(bytes) >> 8);
      }
    }
    // A sum is at most 16 * 255 = 4080, so the signed saturation changes nothing.
    simd::storeSaturated(reinterpret_cast<int16_t*>(sums + x), simd::reinterpret<int32_t>(simd::sumPairs(halves)));
    simd::store(squares + x, sumOfSquares);
  });
}

// Works without the pixels, taking one a and b for the whole block: the squares of a * I + b add
// up to a^2 * squares + 2ab * sum + b^2 * count. With shrink 1, a = 64, b = 10 and four pixels of
// 100, sum 400 becomes 240 and squares 40000 become 14400, as for four pixels of 60.
void updateBlockRow(uint16_t* sums, uint32_t* squares, const uint8_t* aRow, const uint8_t* bRow, int blocks,
                    int shrink) {
  simd::forEachVector<uint32_t>(0, blocks, [=](int x, auto lanes) {
    const auto a = simd::loadAs<uint32_t>(lanes, aRow + x), b = simd::loadAs<uint32_t>(lanes, bRow + x);
    const auto sum = simd::loadAs<uint32_t>(lanes, sums + x);
    const auto bOfBlock = b << 2 * shrink;
    // Taking a * a back to Q7 first keeps the product in 32 bits: squares reach 16 * 65025 =
    // 1040400, which 128 may multiply but 16384 may not.
    const auto scaledSquares = roundShift(a * a, 7) * simd::load(lanes, squares + x);
    simd::store(squares + x, b * bOfBlock + roundShift(scaledSquares + 2 * a * b * sum, 7));
    simd::store(sums + x, roundShift(a * sum, 7) + bOfBlock);
  });
}

}  // namespace

vtl_Status sumBlocks(vtl_Pel* pel, const vtl_Image& sums, const vtl_Image& squares, Plane<const uint8_t> guide,
                     int shrink) {
  return forEachItem(pel, squares.height, [&](int y) {
    // The guide's own pixels serve as the sums here, so `sums` is not written.
    if (shrink == 0) return squareRow(plane<uint16_t>(squares).row(y), guide.row(y), guide.width);
    // Any shrink above 1 gets blocks of 4, so callers must refuse one above 2.
    const auto sumRow = shrink == 1 ? blockRow<2> : blockRow<4>;
    sumRow(plane<uint16_t>(sums).row(y), plane<uint32_t>(squares).row(y),
           guide.crop(0, y << shrink, guide.width, 1 << shrink), sums.width);
  });
}

vtl_Status updateGuide(vtl_Pel* pel, const vtl_Image& sums, const vtl_Image& squares, const Coefficients& fitted,
                       int shrink) {
  if (sums.format == VTL_FORMAT_UINT8 && squares.format == VTL_FORMAT_UINT16) {
    const auto guide = plane<uint8_t>(sums);
    // This overwrites the pixels that `sums` views, and the squares must be taken from the result.
    VTL_TRY(apply(pel, guide, guide, fitted, 0));
    return sumBlocks(pel, sums, squares, guide, 0);
  }
  if (sums.format != VTL_FORMAT_UINT16 || squares.format != VTL_FORMAT_INT32) return VTL_STATUS_UNSUPPORTED;
  return forEachItem(pel, sums.height, [&](int y) {
    updateBlockRow(plane<uint16_t>(sums).row(y), plane<uint32_t>(squares).row(y), fitted.a.row(y), fitted.b.row(y),
                   sums.width, shrink);
  });
}

}  // namespace vtl::guided
