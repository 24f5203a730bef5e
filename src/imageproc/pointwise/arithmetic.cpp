/*
 * Implements arithmetic between images, sample by sample. Each operation has a table of routes
 * that pairs destination and source formats with a row function built from a small rule, and its
 * entry point hands that table to mapSamples. The lane type chosen in a route decides whether
 * values wrap, saturate or compare as signed. One case leaves this path: the absolute difference
 * of two semiplanar 4:2:0 frames into UINT8 combines luma and chroma into one colour distance per
 * pixel.
 */
#include "vantil/imageproc/arithmetic.h"

#include <cmath>

#include "image/convert/color_matrix.h"
#include "imageproc/pointwise/sample_map.h"

namespace vtl {
namespace {

using namespace families;

// ---- Sample by sample. INT32 samples that may wrap, and the bits of floats, are in uint32_t lanes.

constexpr auto kMagnitude = [](auto a) { return (a >> 31) != 0 ? -a : a; };
// Clears the sign bit of a float's pattern, so -0.0 becomes 0.0 and a NaN remains a NaN.
constexpr auto kWithoutSign = [](auto a) { return a & 0x7FFFFFFF; };

// In unsigned lanes a negative difference becomes 0: 5 - 9 gives 0.
constexpr auto kFlooredDifference = []<class V>(V a, V b) { return simd::subSaturated(a, b); };
constexpr auto kDistance = []<class V>(V a, V b) { return simd::absDiff(a, b); };
// The subtraction wraps modulo 2^32 before the sign is taken off. 3 - 10 gives 7, but 2000000000
// and -2000000000 are 4000000000 apart, which has its top bit set and comes out as 294967296.
constexpr auto kWrappedDistance = []<class V>(V a, V b) { return kMagnitude(a - b); };
constexpr auto kFloatDistance = []<class V>(V a, V b) {
  return simd::reinterpret<float>(kWithoutSign(simd::reinterpret<uint32_t>(a - b)));
};
// Expects uint32_t lanes, where even 65535 * 65535 fits. The narrowing then limits the result: 300
// * 300 is 90000 and is stored as 65535.
constexpr auto kLimitedProduct = []<class V>(V a, V b) { return simd::narrowSaturated<uint16_t>(a * b); };
constexpr auto kQuotient = []<class V>(V a, V b) { return a / b; };
// A zero divisor gives 0 instead of a trap. The 64-bit division is needed for -2147483648 / -1,
// whose quotient does not fit in int32_t and wraps back to -2147483648. Other quotients are cut
// toward zero, so -7 / 2 is -3.
constexpr auto kIntegerQuotient = []<class V>(V a, V b) {
  return laneByLane<int32_t>(a, [&](int i) { return b[i] == 0 ? 0 : static_cast<int32_t>(int64_t{a[i]} / b[i]); });
};

// The destination is also the third operand, so it must hold valid floats before the call.
// std::fma rounds once, so a separate multiply and add could give different last bits.
void multiplyAccumulateRow(SampleRow row) {
  float* out = static_cast<float*>(row.out);
  const auto *a = static_cast<const float*>(row.a), *b = static_cast<const float*>(row.b);
  for (int x = 0; x < row.width; ++x) out[x] = std::fma(a[x], b[x], out[x]);
}

// Takes UINT8 sources into INT32 through uint32_t lanes, wide enough for sums and for products up
// to 255 * 255 = 65025.
template <const auto& kRule>
constexpr auto widening = sampleRow<uint32_t, uint8_t, uint32_t, kRule>;

// The first format is the destination's, the second the source's. UINT8 samples have no sign to
// remove, so they are only widened. In uint32_t lanes the magnitude of -2147483648 wraps to
// itself.
constexpr SampleRoute kAbsRoutes[] = {
    {kUint8, kInt32, sampleRow<uint8_t, uint32_t, uint32_t, kMagnitude>},
    {kInt32, kUint8, sampleRow<int32_t, uint8_t, int32_t, kSame>},
    {kInt32, kInt32, within<uint32_t, kMagnitude>},
    {kFloat, kFloat, within<uint32_t, kWithoutSign>},
};

// A UINT8 destination can take the luma of a semiplanar source. The two semiplanar formats have
// separate routes because their chroma bytes are in opposite order and must not be mixed.
constexpr SampleRoute kAddRoutes[] = {
    {kUint8, kUint8 | kSemiplanar420, within<uint8_t, kSum>},
    {kYuv420Semiplanar, kYuv420Semiplanar, within<uint8_t, kSum>},
    {kYvu420Semiplanar, kYvu420Semiplanar, within<uint8_t, kSum>},
    {kInt32, kUint8, widening<kSum>},
    {kInt32, kInt32, within<uint32_t, kSum>},
    {kFloat, kFloat, within<float, kSum>, kBanded},
};

// UINT8 sources are floored at 0 even when the destination is INT32, so 5 - 9 is stored as 0
// there, while INT32 sources keep the negative result.
constexpr SampleRoute kSubRoutes[] = {
    {kUint8, kUint8 | kSemiplanar420, within<uint8_t, kFlooredDifference>},
    {kYuv420Semiplanar, kYuv420Semiplanar, within<uint8_t, kFlooredDifference>},
    {kYvu420Semiplanar, kYvu420Semiplanar, within<uint8_t, kFlooredDifference>},
    {kUint16, kUint16, within<uint16_t, kFlooredDifference>},
    {kInt32, kUint8, widening<kFlooredDifference>},
    {kInt32, kInt32, within<uint32_t, kDifference>},
    {kFloat, kFloat, within<float, kDifference>, kBanded},
};

// There is no route from semiplanar sources into UINT8, because vtl_ImageProc_abssub sends that
// pair to colorDifference first.
constexpr SampleRoute kAbsSubRoutes[] = {
    {kUint8, kUint8, within<uint8_t, kDistance>},
    {kYuv420Semiplanar, kYuv420Semiplanar, within<uint8_t, kDistance>},
    {kYvu420Semiplanar, kYvu420Semiplanar, within<uint8_t, kDistance>},
    {kUint16, kUint16, within<uint16_t, kDistance>},
    {kInt32, kUint8, widening<kDistance>},
    {kInt32, kInt32, within<uint32_t, kWrappedDistance>},
    {kFloat, kFloat, within<float, kFloatDistance>},
};

constexpr SampleRoute kMulRoutes[] = {
    {kUint8, kUint8, within<uint8_t, kProduct>},
    {kUint16, kUint16, sampleRow<uint16_t, uint16_t, uint32_t, kLimitedProduct>},
    {kInt32, kUint8, widening<kProduct>},
    {kInt32, kInt32, within<uint32_t, kProduct>},
    {kFloat, kFloat, within<float, kProduct>, kBanded},
};

constexpr SampleRoute kMlaRoutes[] = {{kFloat, kFloat, multiplyAccumulateRow, kBanded}};

// Division needs signed lanes: unlike a sum or product, a quotient's low 32 bits depend on the
// operands' signs.
constexpr SampleRoute kDivRoutes[] = {
    {kInt32, kInt32, within<int32_t, kIntegerQuotient>},
    {kFloat, kFloat, within<float, kQuotient>, kBanded},
};

// INT32 pairs are compared in signed lanes, as -1 would be the largest value in uint32_t. Widened
// UINT8 samples are not negative, so unsigned lanes order them correctly.
constexpr SampleRoute kMaxRoutes[] = {
    {kUint8, kUint8, within<uint8_t, kLarger>},
    {kInt32, kUint8, widening<kLarger>},
    {kInt32, kInt32, within<int32_t, kLarger>},
    {kFloat, kFloat, within<float, kLarger>},
};

constexpr SampleRoute kMinRoutes[] = {
    {kUint8, kUint8, within<uint8_t, kSmaller>, kBanded},
    {kUint16, kUint16, within<uint16_t, kSmaller>, kBanded},
    {kInt32, kUint8, widening<kSmaller>},
    {kInt32, kInt32, within<int32_t, kSmaller>, kBanded},
    {kFloat, kFloat, within<float, kSmaller>, kBanded},
};

// ---- The colour difference of two frames

struct FrameRow {
  const uint8_t *luma, *chroma;
};

// Converting YUV to RGB is linear, so the difference of two colours follows from the differences
// of their Y, U and V. Each channel differs by the luma difference plus its chroma offset, and the
// offsets are shared by both pixels of a pair. The frames' own RGB values are not clipped first;
// only the result is.
void colorDifferencePairs(uint8_t* out, FrameRow a, FrameRow b, int pairCount, bool vFirst) {
  simd::forEachVector<int16_t>(0, pairCount, [&](int pair, auto lanes) {
    const auto differences = [&](const uint8_t* ofA, const uint8_t* ofB) {
      const auto p = simd::loadBytePairs<int16_t>(lanes, ofA + 2 * pair);
      const auto q = simd::loadBytePairs<int16_t>(lanes, ofB + 2 * pair);
      return std::array{p[0] - q[0], p[1] - q[1]};
    };
    const auto luma = differences(a.luma, b.luma), chroma = differences(a.chroma, b.chroma);
    // The flag swaps the indices so that U is passed first for either byte order.
    const auto rgb = yuvToRgbQ15(kHalfQ15, kHalfQ15).offsets(chroma[vFirst], chroma[!vFirst]);
    const auto highest = simd::max(simd::max(rgb[0], rgb[1]), rgb[2]);
    const auto lowest = simd::min(simd::min(rgb[0], rgb[1]), rgb[2]);
    // Only the extreme offsets can give the largest absolute difference. With y = -10 and offsets
    // -30, 5 and 20, the channels differ by -40, -5 and 10, and max(10, 40) gives 40.
    const auto largest = [&](auto y) { return simd::clamp(simd::max(y + highest, -(y + lowest)), 0, 255); };
    simd::storeBytePairs(out + 2 * pair, largest(luma[0]), largest(luma[1]));
  });
}

// An odd last column copies the result to its left: at width 5, pairs cover columns 0 to 3 and
// column 4 repeats column 3.
void colorDifferenceRow(uint8_t* out, FrameRow a, FrameRow b, int width, bool vFirst) {
  if (width > 1) {
    colorDifferencePairs(out, a, b, width / 2, vFirst);
    if (width % 2 != 0) out[width - 1] = out[width - 2];
    return;
  }
  // A single column has none to repeat, so it is made a pair.
  uint8_t lumaA[2] = {a.luma[0]}, lumaB[2] = {b.luma[0]}, pair[2];
  // Local pairs keep the luma read and the two-byte write within bounds; the second result is
  // dropped.
  colorDifferencePairs(pair, {lumaA, a.chroma}, {lumaB, b.chroma}, 1, vFirst);
  out[0] = pair[0];
}

vtl_Status colorDifference(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& a, const vtl_Image& b) {
  if (isEmpty(dst)) return VTL_STATUS_OK;
  // The luma may be written in place; the chroma, read for two rows, may not be written at all.
  const auto writesOver = [&](const vtl_Image& frame) {
    // Each chroma row serves two luma rows, so writing the first output row over it would spoil
    // the second.
    return writesOverItsSource(dst, frame, VTL_FORMAT_UINT8) ||
           shareBytes(bytesOf(dst, VTL_FORMAT_UINT8, 0, dst.width, dst.height),
                      bytesOf(frame, a.format, 1, frame.width, frame.height));
  };
  // Both frames are measured in the layout of a, and must cover the whole destination.
  if (!havePlanes(dst, a, b) || !holds(dst, VTL_FORMAT_UINT8, 0, 0, dst.width, dst.height) ||
      !covers(a, a.format, dst) || !covers(b, a.format, dst) || writesOver(a) || writesOver(b)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const auto rowOf = [](const vtl_Image& frame, int y) {
    return FrameRow{plane<uint8_t>(frame).row(y), plane<uint8_t>(frame, 1).row(y / 2)};
  };
  const bool vFirst = a.format == VTL_FORMAT_YVU420_SEMIPLANAR;
  // Each call writes only its own destination row, and the checks above keep that row clear of
  // data that other rows read.
  return forEachRow(self->executor, dst.height, [&](int y) {
    colorDifferenceRow(plane<uint8_t>(dst).row(y), rowOf(a, y), rowOf(b, y), dst.width, vFirst);
  });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_abs(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  return mapSamples(self, kAbsRoutes, dst, src, nullptr);
}

// This test must come before the route lookup. A semiplanar destination goes on to mapSamples,
// where its samples are compared byte by byte instead of as colours.
vtl_Status vtl_ImageProc_abssub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  if (dst->format == VTL_FORMAT_UINT8 && isSemiplanar420(a->format)) return colorDifference(self, *dst, *a, *b);
  return mapSamples(self, kAbsSubRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_add(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kAddRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_sub(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kSubRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_mul(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kMulRoutes, dst, a, b);
}

// Unlike in the other operations, dst is an input as well: each call adds a * b to what it already
// holds.
vtl_Status vtl_ImageProc_mla(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kMlaRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_div(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kDivRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_max(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kMaxRoutes, dst, a, b);
}

vtl_Status vtl_ImageProc_min(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b) {
  return mapSamples(self, kMinRoutes, dst, a, b);
}
