/*
 * Converts images between 8-bit RGB and YUV in runs of up to PixelRun::kCapacity pixels. RunAccess
 * reads a run into one byte array per component and writes it back, so the arithmetic between does
 * not depend on the memory layout. Towards RGB, chroma becomes offsets once for the rows that
 * share it, and these are applied to each row's luma. Towards YUV, all of those rows are read
 * before their chroma is worked out. The loops handle whole vectors and may run past `count`, so a
 * PixelRun needs room for the last vector.
 */
#include "image/convert/color.h"

#include "image/convert/pixel_run.h"

namespace vtl {
namespace {

using Bytes = simd::Vec<uint8_t>;
using Shorts = simd::Vec<int16_t>;
using Rgb = std::array<Shorts, 3>;
constexpr auto kByteLanes = simd::kFull<uint8_t>;
constexpr auto kShortLanes = simd::kFull<int16_t>;

/// Calls `convert(x, y, count, rows)` for each run of the one or two rows that share their chroma in `image`.
template <class Convert>
void forEachRun(const vtl_Image& image, Convert convert) {
  // With a step of 2 and a height of 5 the calls get 2, 2 and 1 rows, so `rows` can be 1 even
  // where two rows share chroma.
  const int step = layoutOf(image.format).alignY();
  for (int y = 0; y < image.height; y += step) {
    for (int x = 0; x < image.width; x += PixelRun::kCapacity) {
      convert(x, y, std::min(image.width - x, PixelRun::kCapacity), std::min(image.height - y, step));
    }
  }
}

bool pairsShareChroma(const vtl_Image& image) { return layoutOf(image.format).alignX() == 2; }

// ---- YUV to RGB

/// What chroma adds to each pixel's luma, split by sign so that saturating bytes can apply it.
struct Offsets {
  // At most one of the two is non-zero for a component of a pixel. An offset of -40 is up 0 and
  // down 40, so luma 30 stays 30 and then drops to 0, the clamped result.
  PixelRun up, down;
};

template <bool kShared>
void findOffsets(Offsets& offsets, const PixelRun& yuv, int count, YuvToRgb matrix) {
  const auto put = [](uint8_t* out, int sample, Shorts offset) {
    // A shared sample serves two neighbouring pixels: sample 3 fills pixels 6 and 7.
    kShared ? simd::storeBytePairs(out + 2 * sample, offset, offset) : simd::storeSaturated(out + sample, offset);
  };
  // `i` counts chroma samples, half as many as the pixels if kShared. With 8 lanes and 20 such
  // pixels it takes 0 and 8, which covers pixels 0 to 31.
  for (int i = 0; i << kShared < count; i += kShortLanes) {
    const auto chroma = [&](int c) {
      return simd::loadAs<int16_t>(kShortLanes, yuv.component[c] + i) - kNeutralChroma;
    };
    const Rgb rgb = matrix.offsets(chroma(1), chroma(2));
    for (int c = 0; c < 3; ++c) {
      const Shorts up = simd::max(rgb[c], Shorts{});
      put(offsets.up.component[c], i, up);
      // This is 0 for a positive offset and the size of a negative one. The largest weight gives
      // about 227 for chroma 128 from neutral, so both parts fit a byte.
      put(offsets.down.component[c], i, up - rgb[c]);
    }
  }
}

/// Turns the luma of a run into R, G and B.
void applyOffsets(PixelRun& run, const Offsets& offsets, int count) {
  for (int x = 0; x < count; x += kByteLanes) {
    const auto at = [x](const PixelRun& from, int c) { return simd::load(kByteLanes, from.component[c] + x); };
    // Luma is loaded before the loop because R is stored over it in component 0. G and B replace
    // the chroma likewise, so the offsets must have been found by now.
    const Bytes luma = at(run, 0);
    for (int c = 0; c < 3; ++c) {
      const Bytes raised = simd::addSaturated(luma, at(offsets.up, c));
      simd::store(run.component[c] + x, simd::subSaturated(raised, at(offsets.down, c)));
    }
  }
}

// ---- RGB to YUV

VTL_INLINE Shorts weigh(const Rgb& rgb, RgbToYuv::Weights weights, int32_t bias, int bits) {
  const auto weight = [&](int c) { return simd::splat<int16_t>(kShortLanes, weights[c]); };
  const auto sum = simd::mulAdd(rgb[0], weight(0), rgb[1], weight(1)) + simd::mul(rgb[2], weight(2));
  return simd::narrow((sum + bias) >> bits);
}

/// One component of the pixels, as `weights` give it, for every pixel.
void weighPixels(uint8_t* out, const PixelRun& rgb, int count, RgbToYuv::Weights weights, int32_t bias) {
  for (int x = 0; x < count; x += kShortLanes) {
    const auto at = [&](int c) { return simd::loadAs<int16_t>(kShortLanes, rgb.component[c] + x); };
    // Saturation matters at the ends: with kRgbToYuvRoundingQ8, pure blue gives U = ((255 * 16384
    // + 16384) >> 15) + 128 = 256, which is stored as 255.
    simd::storeSaturated(out + x, weigh({at(0), at(1), at(2)}, weights, bias, 15));
  }
}

/// Twice the value that stands for each cell of one component.
VTL_INLINE Shorts doubledCell(const uint8_t* upper, const uint8_t* lower, ChromaSource source) {
  const auto top = simd::loadBytePairs<int16_t>(kShortLanes, upper);
  if (source == ChromaSource::kFirstPixel) return top[0] * 2;
  // The plain sum keeps the half that a mean would lose: 10 and 11 give 21, for 10.5.
  if (source == ChromaSource::kFirstRow) return top[0] + top[1];
  const auto bottom = simd::loadBytePairs<int16_t>(kShortLanes, lower);
  // Here the mean is rounded before it is doubled: 10, 11, 11 and 11 add up to 43, whose mean
  // becomes 11 and returns as 22.
  return roundShift(top[0] + top[1] + bottom[0] + bottom[1], 2) * 2;
}

void weighCells(PixelRun& yuv, const PixelRun& upper, const PixelRun& lower, int count, RgbToYuv matrix) {
  for (int x = 0; x < count; x += 2 * kShortLanes) {
    Rgb doubled;
    for (int c = 0; c < 3; ++c) {
      doubled[c] = doubledCell(upper.component[c] + x, lower.component[c] + x, matrix.chromaSource);
    }
    // The samples and the bias are both doubled, so one more bit of shift gives the same value as
    // weigh with 15 bits. Two vectors of pixels make one of cells, hence x / 2.
    simd::storeSaturated(yuv.component[1] + x / 2, weigh(doubled, matrix.u, 2 * matrix.bias, 16) + kNeutralChroma);
    simd::storeSaturated(yuv.component[2] + x / 2, weigh(doubled, matrix.v, 2 * matrix.bias, 16) + kNeutralChroma);
  }
}

void completeLastPair(PixelRun& run, int count) {
  // With five pixels the third pair has only component[4]; its copy in component[5] keeps a stale
  // byte out of the mean.
  if (count % 2 == 0) return;
  for (uint8_t* component : run.component) component[count] = component[count - 1];
}

}  // namespace

void convertRgbToRgb(const vtl_Image& dst, const vtl_Image& src) {
  const RunAccess in(src), out(dst);
  PixelRun run;
  forEachRun(src, [&](int x, int y, int count, int) {
    in.read(run, x, y, count);
    out.write(run, x, y, count);
  });
}

void convertYuvToRgb(const vtl_Image& dst, const vtl_Image& src, const YuvToRgb& matrix) {
  const RunAccess in(src), out(dst);
  const auto offsetsOf = pairsShareChroma(src) ? findOffsets<true> : findOffsets<false>;
  PixelRun run;
  Offsets offsets;
  forEachRun(src, [&](int x, int y, int count, int rows) {
    for (int row = 0; row < rows; ++row) {
      in.read(run, x, y + row, count);
      // The later row has the same chroma, and `offsets` outlives the overwriting of `run`.
      if (row == 0) offsetsOf(offsets, run, count, matrix);
      applyOffsets(run, offsets, count);
      out.write(run, x, y + row, count);
    }
  });
}

void convertRgbToYuv(const vtl_Image& dst, const vtl_Image& src, const RgbToYuv& matrix) {
  const RunAccess in(src), out(dst);
  PixelRun rgb[2], yuv;
  forEachRun(dst, [&](int x, int y, int count, int rows) {
    for (int row = 0; row < rows; ++row) {
      in.read(rgb[row], x, y + row, count);
      completeLastPair(rgb[row], count);
    }
    if (pairsShareChroma(dst)) {
      // With a single row, rows - 1 is 0, so that row is passed as both upper and lower.
      weighCells(yuv, rgb[0], rgb[rows - 1], count, matrix);
    } else {
      // Neutral chroma in Q15 joins the bias, so the one shift yields U or V already centred on
      // 128. Only rgb[0] is used, which relies on these formats having one row at a time.
      weighPixels(yuv.component[1], rgb[0], count, matrix.u, matrix.bias + kNeutralChroma * kOneQ15);
      weighPixels(yuv.component[2], rgb[0], count, matrix.v, matrix.bias + kNeutralChroma * kOneQ15);
    }
    for (int row = 0; row < rows; ++row) {
      // Only component 0 changes from row to row; the chroma stays in `yuv` for each write.
      weighPixels(yuv.component[0], rgb[row], count, matrix.y, matrix.bias);
      out.write(yuv, x, y + row, count);
    }
  });
}

}  // namespace vtl
