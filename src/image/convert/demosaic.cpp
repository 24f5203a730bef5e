// From Bayer mosaics to RGB888.
#include "vantil/image/bayer.h"

#include <cstdlib>

#include "base/scratch.h"
#include "base/simd.h"
#include "base/try.h"
#include "image/convert/pixel_run.h"
#include "image/member_image.h"
#include "image/plane.h"

// Eighteen words are three each for the black level, the gain and the reserved values, and nine
// for the matrix, with no padding.
static_assert(sizeof(vtl_ImageBayer16ConvParam) == 18 * sizeof(int32_t));

namespace vtl {
namespace {

// Runs start at multiples of this, so it must be even for each to begin on the same colour of its
// row.
constexpr int kRun = PixelRun::kCapacity;
constexpr auto kLanes = simd::kFull<int32_t>;

/// A run's row and the two beside it, each with one more sample at either end.
using Neighbourhood = std::array<std::array<int32_t, kRun + 2>, 3>;

/// R, G and B in raw units.
using RawRun = std::array<std::array<int32_t, kRun>, 3>;

/// Reflects an index one step outside without repeating the edge, which keeps its colour.
int mirrored(int index, int size) { return clampIndex(index < size ? std::abs(index) : size - 2, size); }

// Puts `count` samples at 1 to count of each row and their neighbours at 0 and count + 1. Inside
// the image those are the real samples of the adjoining runs; at its edges index -1 becomes 1 and
// index `size` becomes size - 2.
template <class T>
void gather(Neighbourhood& rows, Plane<const T> mosaic, int x, int y, int count) {
  for (int i = 0; i < 3; ++i) {
    const T* in = mosaic.row(mirrored(y + i - 1, mosaic.height));
    rows[i][0] = in[mirrored(x - 1, mosaic.width)];
    std::copy_n(in + x, count, &rows[i][1]);
    rows[i][count + 1] = in[mirrored(x + count, mosaic.width)];
  }
}

/// `colors` are those of the row's first two samples.
void interpolate(RawRun& rgb, const Neighbourhood& rows, int count, std::string_view colors, bool smoothGreen) {
  // The mask is made once for all vectors, so it relies on an even number of lanes. In a row that
  // starts R, G the odd lanes are green.
  const auto isGreen = (simd::iota<int32_t>(kLanes) & 1) == (colors[0] == 'G' ? 0 : 1);
  // Besides green a row holds either red or blue. This is the index of that colour, 0 or 2, and 2
  // - alongRow is that of the other.
  const int alongRow = colors[0] == 'R' || colors[1] == 'R' ? 0 : 2;
  for (int x = 0; x < count; x += kLanes) {
    const auto at = [&](int dx, int dy) { return simd::load(kLanes, rows[1 + dy].data() + 1 + x + dx); };
    const auto own = at(0, 0), beside = at(-1, 0) + at(1, 0), aboveAndBelow = at(0, -1) + at(0, 1);
    const auto diagonals = at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1);
    // The diagonal neighbours of a green sample are green too. An own value of 100 with four
    // diagonals of 108 gives (400 + 432) / 8 = 104.
    const auto green = smoothGreen ? roundShift(4 * own + diagonals, 3) : own;
    simd::store(&rgb[alongRow][x], isGreen ? roundShift(beside, 1) : own);
    simd::store(&rgb[1][x], isGreen ? green : roundShift(beside + aboveAndBelow, 2));
    // At a green sample the row's missing colour lies above and below; at a red or blue one it
    // lies on the four diagonals.
    simd::store(&rgb[2 - alongRow][x], isGreen ? roundShift(aboveAndBelow, 1) : roundShift(diagonals, 2));
  }
}

/// `develop(run, raw, count)` turns raw colours into bytes.
template <class T, class Develop>
vtl_Status demosaic(const vtl_Image& dst, const vtl_Image& src, Develop develop) {
  const RunAccess out(dst);
  // Zeroed because the last vector of a short run also loads cells that gather has not filled.
  Neighbourhood rows = {};
  RawRun raw;
  PixelRun run;
  for (int y = 0; y < src.height; ++y) {
    // The order lists two rows of two letters: for RGGB, even rows get "RG" and odd rows "GB".
    const std::string_view colors = {formatInfo(src.format).order.data() + y % 2 * 2, 2};
    for (int x = 0; x < src.width; x += kRun) {
      const int count = std::min(src.width - x, kRun);
      gather(rows, plane<const T>(src), x, y, count);
      interpolate(raw, rows, count, colors, sizeof(T) > 1);
      develop(run, raw, count);
      out.write(run, x, y, count);
    }
  }
  return VTL_STATUS_OK;
}

// ---- More than 8 bits

constexpr int kLevelBits = 10;          // the scale of the level tables
// Three products of at most 2^31 * 2^30 = 2^61 add up to less than 2^63.
constexpr int64_t kMaxLevel = 1 << 30;  // so that a row of any matrix fits 64 bits

// Unit gains and an identity matrix; the black level is not named and so is zero.
constexpr vtl_ImageBayer16ConvParam kDefaults = {.gain = {kOneQ15, kOneQ15, kOneQ15},
                                                 .reserved = {kOneQ15, kOneQ15, kOneQ15},
                                                 .colorMatrix = {kOneQ15, 0, 0, 0, kOneQ15, 0, 0, 0, kOneQ15}};

int depthOf(vtl_ImageFormat format) {
  return vtl_Image_isBayer10Unpacked(format) ? 10 : vtl_Image_isBayer12Unpacked(format) ? 12 : 16;
}

/// One table of 2^depth levels for each colour.
void fillLevels(int32_t* levels, int depth, const vtl_ImageBayer16ConvParam& param) {
  for (int c = 0; c < 3; ++c) {
    for (int64_t raw = 0; raw < 1 << depth; ++raw) {
      // At 12 bits, with a black level of 64 in Q15 and a gain of one, raw 1064 becomes 1000 and
      // then level 250. Samples below black clamp to 0, while a gain may lift a level past 1023,
      // which is kept for the matrix to bring down.
      const int64_t gained = ((raw - (param.blackLevel[c] >> 15)) * param.gain[c]) >> 15;
      *levels++ = static_cast<int32_t>(std::clamp<int64_t>(gained >> (depth - kLevelBits), 0, kMaxLevel));
    }
  }
}

void developLevels(PixelRun& run, const RawRun& raw, int count, const int32_t* levels, int depth,
                   const int32_t* matrix) {
  for (int x = 0; x < count; ++x) {
    // Samples are 16-bit words and may exceed the format's depth, so they are capped to stay in
    // their own colour's table. At 10 bits blue 1023 reads entry 2048 + 1023 = 3071, the last one.
    const auto level = [&](int c) -> int64_t { return levels[(c << depth) + std::min(raw[c][x], (1 << depth) - 1)]; };
    const int64_t r = level(0), g = level(1), b = level(2);
    for (int c = 0; c < 3; ++c) {
      const int32_t* weights = matrix + 3 * c;
      // The shift of 17 drops the Q15 scale and goes from 10 bits to 8: level 1023 with a weight
      // of one gives 255. Negative weights can push the sum below 0, hence the saturation.
      run.component[c][x] =
          saturate<uint8_t>((weights[0] * r + weights[1] * g + weights[2] * b) >> (15 + kLevelBits - 8));
    }
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageBayer16ConvParam_init(vtl_ImageBayer16ConvParam* param) {
  *param = kDefaults;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageBayer8_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  if (!vtl_Image_isBayer8(src->format) || !isReadableAs(*src, src->format) || !holds(*src, src->format) ||
      replacesItsSource(*dst, *src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // A destination that already has the right size keeps its pixels, so its format, its planes and
  // any overlap with the source are tested afterwards.
  if (!sameSize(*dst, *src)) VTL_TRY(allocateImage(*dst, src->width, src->height, VTL_FORMAT_RGB888));
  if (dst->format != VTL_FORMAT_RGB888 || !isReadableAs(*dst, dst->format) || !holds(*dst, dst->format) ||
      shareBytes(*dst, dst->format, *src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // Means of bytes are still bytes, so the raw values are copied without clamping.
  return demosaic<uint8_t>(*dst, *src, [](PixelRun& run, const RawRun& raw, int count) {
    for (int c = 0; c < 3; ++c) std::copy_n(raw[c].begin(), count, run.component[c]);
  });
}

vtl_Status vtl_ImageBayer16_toRgb888(vtl_Image* dst, const vtl_Image* src) {
  return vtl_ImageBayer16_toRgb888WithParam(dst, src, nullptr);
}

vtl_Status vtl_ImageBayer16_toRgb888WithParam(vtl_Image* dst, const vtl_Image* src,
                                              const vtl_ImageBayer16ConvParam* param) {
  if (!vtl_Image_isBayerUnpacked(src->format) || replacesItsSource(*dst, *src, src->format) ||
      !isReadableAs(*src, src->format) || !holds(*src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // The level tables are allocated through dst->env, so a destination without one cannot be
  // served.
  if (!dst->env) return VTL_STATUS_OUT_OF_MEMORY;
  const vtl_ImageBayer16ConvParam settings = param ? *param : kDefaults;
  const int depth = depthOf(src->format);
  // 3072 entries at 10 bits and 196608 at 16. They are obtained before `dst` is allocated, so
  // running out of memory here leaves `dst` as it was.
  Scratch<int32_t> levels(dst->env, 3 << depth);
  if (!levels) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(allocateImage(*dst, src->width, src->height, VTL_FORMAT_RGB888));

  fillLevels(levels.data(), depth, settings);
  return demosaic<uint16_t>(*dst, *src, [&](PixelRun& run, const RawRun& raw, int count) {
    developLevels(run, raw, count, levels.data(), depth, settings.colorMatrix);
  });
}
