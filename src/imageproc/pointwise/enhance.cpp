/*
 * Adjusts brightness, contrast and colour of YUV images through 256-entry tables, one for each
 * component. The main entry builds the tables from its parameters, measuring the image's luma
 * levels when a gamma and percentiles ask for it, and then maps the rows in bands. In its usual
 * mode chroma is also scaled by the ratio of new to old luma, through a table of reciprocals that
 * avoids a division per pixel. Three further entries, one per layout family, take finished tables
 * and a range of rows from the caller and end in the same row code.
 */
#include "vantil/imageproc/enhance.h"

#include <cmath>
#include <cstring>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "image/convert/color_matrix.h"
#include "image/format_set.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/base/raw_double.h"
#include "vantil/image/luma_shrink.h"

// Pins the layout of the parameter block, so that adding or moving a field stops the build instead
// of shifting what callers pass.
static_assert(sizeof(vtl_ImageProcEnhanceParam) == 32 && offsetof(vtl_ImageProcEnhanceParam, lowPercent) == 28);

namespace vtl {
namespace {

using namespace families;

constexpr int kGainBits = 28;

// ---- Applying the tables

struct Mapping {
  // The tables are borrowed and must outlive the mapping. Each is indexed by a whole byte and so
  // needs 256 entries.
  const uint8_t *y, *u, *v;
  // Read in the mode that follows luma, and in no other.
  const uint32_t* reciprocals;
  vtl_EnhanceMode mode;
};

/// The samples of one component along a row, one for each pair of pixels.
template <class Byte>
struct Samples {
  Byte* first;
  // Bytes between neighbouring pairs: 4 in interleaved 4:2:2, 2 for luma planes and semiplanar
  // chroma, 1 for planar chroma.
  int step;
  Byte& operator[](int pair) const { return first[pair * step]; }
};

template <class Byte>
struct YuvRow {
  Samples<Byte> evenY, oddY, u, v;
};

/// Luma row `y` and the chroma that belongs to it.
template <class Byte>
YuvRow<Byte> yuvRow(const vtl_Image& image, int y) {
  // The byte order comes from the format table, so one function serves all orders: for Y U Y V the
  // even luma starts at 0, the odd at 2, U at 1 and V at 3.
  const FormatInfo& format = formatInfo(image.format);
  Byte* luma = plane<Byte>(image).row(y);
  if (planeCount(image) == 1) {
    const auto at = [luma](int index) { return Samples<Byte>{luma + index, 4}; };
    return {at(format.indexOf('Y')), at(format.lastIndexOf('Y')), at(format.indexOf('U')), at(format.indexOf('V'))};
  }
  const auto chroma = [&](char component, int planeIndex) -> Samples<Byte> {
    // Both components lie in plane 1 here, so the plane index passed in counts for planar images
    // alone.
    if (isSemiplanar(image.format)) return {plane<Byte>(image, 1).row(y / 2) + format.indexOf(component), 2};
    return {plane<Byte>(image, planeIndex).row(y / 2), 1};
  };
  return {{luma, 2}, {luma + 1, 2}, chroma('U', 1), chroma('V', 2)};
}

void lookUp(Samples<uint8_t> out, Samples<const uint8_t> in, int count, const uint8_t* table) {
  for (int i = 0; i < count; ++i) out[i] = table[in[i]];
}

// Scales each chroma sample's distance from neutral by the luma gain of the pair's even pixel. If
// luma 100 becomes 150 and the U table gives 148, the result is 128 + 20 * 1.5 = 158.
void followLuma(YuvRow<uint8_t> out, YuvRow<const uint8_t> in, int pairs, Mapping mapping) {
  for (int i = 0; i < pairs; ++i) {
    // The gain is in Q28 and can reach 255 * 2^28, far beyond 32 bits. Luma 0 has reciprocal 0, so
    // its chroma turns neutral.
    const int64_t gain = int64_t{mapping.y[in.evenY[i]]} * mapping.reciprocals[in.evenY[i]];
    const auto scaled = [gain](int chroma) {
      return saturate<uint8_t>(kNeutralChroma + roundShift((chroma - kNeutralChroma) * gain, kGainBits));
    };
    out.u[i] = scaled(mapping.u[in.u[i]]);
    out.v[i] = scaled(mapping.v[in.v[i]]);
  }
}

// True for every row where chroma has full height, and for even rows where two luma rows share a
// chroma row.
bool startsChromaRow(const vtl_Image& image, int y) { return y % layoutOf(image.format).alignY() == 0; }

void mapRow(const vtl_Image& dst, const vtl_Image& src, int y, const Mapping& mapping) {
  const auto out = yuvRow<uint8_t>(dst, y);
  const auto in = yuvRow<const uint8_t>(src, y);
  const int pairs = ceilDiv(dst.width, 2);
  // Chroma has to come before luma: when working in place, followLuma would otherwise read luma
  // that is already mapped.
  if (startsChromaRow(dst, y)) {
    if (mapping.mode == VTL_ENHANCE_FOLLOW_LUMA) {
      followLuma(out, in, pairs, mapping);
    } else {
      lookUp(out.u, in.u, pairs, mapping.u);
      lookUp(out.v, in.v, pairs, mapping.v);
    }
  }
  lookUp(out.evenY, in.evenY, pairs, mapping.y);
  // Width 5 has three pairs but two odd pixels, so the odd count rounds down while the even count
  // rounds up.
  lookUp(out.oddY, in.oddY, dst.width / 2, mapping.y);
}

void copyRow(const vtl_Image& dst, const vtl_Image& src, int y) {
  // Luma is copied on every row, the other planes just on rows that start a chroma row, so no
  // chroma row is copied twice.
  for (int i = 0; i < (startsChromaRow(dst, y) ? planeCount(dst) : 1); ++i) {
    const auto out = plane<uint8_t>(dst, i);
    const int row = i == 0 ? y : y / 2;
    std::memmove(out.row(row), plane<const uint8_t>(src, i).row(row), out.width);
  }
}

// Every entry ends here, once per band or once per call, so the checks cover just the rows asked
// for. A mode other than the two mapping ones copies.
vtl_Status enhanceRows(const vtl_Image& dst, const vtl_Image& src, Rows rows, const Mapping& mapping) {
  if (!havePlanes(dst, src)) return VTL_STATUS_BAD_ARGUMENT;
  if (rows.empty() || dst.width == 0) return VTL_STATUS_OK;
  const auto hasRows = [&](const vtl_Image& image) {
    // The 64-bit subtraction keeps extreme row numbers from a caller's rectangle from overflowing.
    return holds(image, dst.format, 0, rows.first, dst.width, int64_t{rows.end} - rows.first);
  };
  // Reading src in dst's format puts every sample at the same offset in both images, which the
  // byte copy in copyRow relies on.
  const vtl_Image source = withFormat(src, dst.format);
  if (!hasRows(dst) || !hasRows(src) || writesOverItsSource(dst, source, dst.format)) return VTL_STATUS_BAD_ARGUMENT;

  for (int y : rows) {
    if (mapping.mode == VTL_ENHANCE_FOLLOW_LUMA || mapping.mode == VTL_ENHANCE_TABLES_ONLY) {
      mapRow(dst, source, y, mapping);
    } else {
      copyRow(dst, source, y);
    }
  }
  return VTL_STATUS_OK;
}

bool areOfOneFamily(const vtl_Image& dst, const vtl_Image& src) {
  const auto both = [&](FormatSet family) { return family.has(dst.format) && family.has(src.format); };
  return both(kYuv422Interleaved) || both(kYuv420Planar) || both(kSemiplanar420);
}

// ---- Making the tables

using Table = std::array<uint8_t, 256>;

struct Tables {
  Table y, u, v;
  std::array<uint32_t, 256> reciprocals;
};

/// A line through (pivot, pivot) with a Q15 slope.
Table gainTable(int pivot, int64_t slope) {
  Table table;
  // A slope of 32768 is one. With pivot 128 and slope 49152, 148 becomes 128 + 30 = 158, while 20
  // becomes -34 and is stored as 0.
  for (int i = 0; i < 256; ++i) table[i] = saturate<uint8_t>(pivot + roundShift((i - pivot) * slope, 15));
  return table;
}

struct Levels {
  // Levels up to and including black become 0 and those above white become 255; the defaults leave
  // the full range.
  int black = 0;
  int white = 255;
};

Table levelsCurve(Levels levels, int gamma) {
  Table table;
  for (int i = 0; i < 256; ++i) {
    if (i <= levels.black || i > levels.white) {
      table[i] = i > levels.white ? 255 : 0;
    } else {
      // Reached just for black < i <= white, so the divisor is at least 1 even if the levels meet
      // or cross.
      const double share = static_cast<double>(i - levels.black) / (levels.white - levels.black);
      // Adding 0.5 before truncation rounds to nearest. With levels 20 to 220 and gamma 100 the
      // exponent is 1, so 70 gives 0.25 * 255 + 0.5 = 64.25, stored as 64. Gamma must not be 0,
      // which makeTables ensures.
      table[i] = truncateTo<uint8_t>(std::fma(255.0, vtl_RawDouble_incomplete_pow(share, 100.0 / gamma), 0.5));
    }
  }
  return table;
}

Levels levelsAtPercentiles(Plane<const uint8_t> luma, int lowPercent, int highPercent) {
  std::array<uint32_t, 256> histogram = {};
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x) ++histogram[luma.at(x, y)];
  }
  // Rounds to the nearest count, in 64 bits because the pixel count times 100 can pass 32 bits.
  const auto samplesIn = [&](int percent) { return (int64_t{luma.width} * luma.height * percent + 50) / 100; };

  Levels levels;
  int64_t upToLevel = 0;
  for (int level = 0; level < 256; ++level) {
    upToLevel += histogram[level];
    // Black ends as the last level whose running count is still short of the low share. If 20
    // samples are wanted and the counts run 5, 18, 25 at levels 10, 11, 12, black is 11.
    if (upToLevel < samplesIn(lowPercent)) levels.black = level;
    if (upToLevel >= samplesIn(highPercent)) {
      // At 100 percent white stays 255 rather than dropping to the brightest level present.
      if (highPercent != 100) levels.white = level;
      break;
    }
  }
  return levels;
}

/// Measures on a copy of the luma that is large enough for a histogram.
vtl_Status findLevels(vtl_Env* heap, Levels& levels, const vtl_Image& src, const vtl_ImageProcEnhanceParam& param) {
  // The caller's default levels already describe this case, so no luma copy is made.
  if (param.lowPercent == 0 && param.highPercent == 100) return VTL_STATUS_OK;
  constexpr int kWantedSide = 1440;
  const int longSide = std::max(src.width, src.height);
  // Any image longer than 1440 is shrunk by at least 2: 1440 gives 1, 2000 gives 2, and 4320 gives
  // 3.
  const int factor = longSide > kWantedSide ? std::max(longSide / kWantedSide, 2) : 1;
  const vtl_Rect whole = boundsOf(src);
  ScopedImage luma(heap);
  VTL_TRY(vtl_Image_toYUint8Shrink(&luma, &src, &whole, factor));
  levels = levelsAtPercentiles(plane<const uint8_t>(luma), param.lowPercent, param.highPercent);
  return VTL_STATUS_OK;
}

vtl_Status makeTables(vtl_Env* heap, Tables& tables, const vtl_Image& src, const vtl_ImageProcEnhanceParam& param) {
  tables.reciprocals[0] = 0;
  // Rounds 2^28 / i to nearest by adding half of the divisor; for 1 the result is 2^28 itself,
  // which fits 32 bits.
  for (uint32_t i = 1; i < 256; ++i) tables.reciprocals[i] = ((2u << kGainBits) + i) / (2 * i);
  tables.u = gainTable(kNeutralChroma, param.uSlope);
  tables.v = gainTable(kNeutralChroma, param.vSlope);
  // Gamma below 1 means a straight luma gain through 0. From 1 on the levels curve replaces it and
  // ySlope is not used.
  if (param.gamma < 1) {
    tables.y = gainTable(0, param.ySlope);
  } else {
    Levels levels;
    VTL_TRY(findLevels(heap, levels, src, param));
    tables.y = levelsCurve(levels, param.gamma);
  }
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

// Source and destination must have one size and one family. The tables are finished before the
// bands start and are just read by them, and they live until forEachBand returns.
vtl_Status vtl_ImageProc_enhanceImage_process(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                              const vtl_ImageProcEnhanceParam* param) {
  if (!areOfOneFamily(*dst, *src)) return VTL_STATUS_UNSUPPORTED;
  if (!sameSize(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;

  const Scratch<Tables> block(self->heap, 1);
  if (!block) return VTL_STATUS_OUT_OF_MEMORY;
  Tables& tables = block[0];
  VTL_TRY(makeTables(self->heap, tables, *src, *param));

  // Copying also avoids the rounding and clamping of the tables when the parameters ask for no
  // change.
  const bool neutral = param->p0 == 100 && param->p1 == 100 && param->p2 == 100 && param->gamma == 0;
  const Mapping mapping = {tables.y.data(), tables.u.data(), tables.v.data(), tables.reciprocals.data(),
                           neutral ? VTL_ENHANCE_COPY : VTL_ENHANCE_FOLLOW_LUMA};
  // Following luma reads just the row being mapped, so no band depends on luma that another may
  // have overwritten in place.
  return forEachBand(self->executor, evenBands(src->height, workerCount(self->executor)),
                     [&](Rows rows) { return enhanceRows(*dst, *src, rows, mapping); });
}

// Of the rectangle just top and bottom count: rows are mapped over their full width. The source is
// read in dst's format, and the caller answers for tables of 256 entries.
vtl_Status vtl_enhaceImage_Yuv422I(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY, const uint8_t* lutU,
                                   const uint8_t* lutV, const uint32_t* recip, const vtl_Rect* rect,
                                   vtl_EnhanceMode mode) {
  if (!kYuv422Interleaved.has(dst->format)) return VTL_STATUS_UNSUPPORTED;
  return enhanceRows(*dst, *src, {rect->top, rect->bottom}, {lutY, lutU, lutV, recip, mode});
}

// Chroma is handled on even rows, so rows 4 and 5 together map chroma row 2 once.
vtl_Status vtl_enhaceImage_Yuv420P(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY, const uint8_t* lutU,
                                   const uint8_t* lutV, const uint32_t* recip, const vtl_Rect* rect,
                                   vtl_EnhanceMode mode) {
  if (!kYuv420Planar.has(dst->format)) return VTL_STATUS_UNSUPPORTED;
  return enhanceRows(*dst, *src, {rect->top, rect->bottom}, {lutY, lutU, lutV, recip, mode});
}

vtl_Status vtl_enhaceImage_Yuv420SP(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY, const uint8_t* lutU,
                                    const uint8_t* lutV, const uint32_t* recip, const vtl_Rect* rect,
                                    vtl_EnhanceMode mode) {
  if (!kSemiplanar420.has(dst->format)) return VTL_STATUS_UNSUPPORTED;
  return enhanceRows(*dst, *src, {rect->top, rect->bottom}, {lutY, lutU, lutV, recip, mode});
}
