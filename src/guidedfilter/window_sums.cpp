/*
 * Adds up the samples in a window around each pixel, along rows, columns, squares or either slant,
 * and writes the sums to a second image. Every entry ends in a pass of Sums<Sum, In>: the untyped
 * entries reach it through byFormats, which reads both formats at run time, while the typed ones
 * name the pair themselves. checkPass judges the images before a pass writes anything. A square is
 * two line passes, rows into `tmp` and then columns out of it. Rows and columns are split over
 * `pel`; slanted sums run undivided.
 */
#include "vantil/guidedfilter/window_sums.h"

#include "base/try.h"
#include "concurrent/bands.h"
#include "guidedfilter/operands.h"
#include "imageproc/filter/running_sum.h"

namespace vtl::guided {
namespace {

/// The sums of one pair of types.
template <class Sum, class In>
struct Sums {
  /// A pass reads its source while it writes its destination, so the two must share no byte, and each plane of words
  /// must start its rows on them.
  static vtl_Status checkPass(const vtl_Image* dst, const vtl_Image* src) {
    VTL_TRY(checkAlike(dst, src));
    // A typed entry comes here without passing byFormats, so this test is what catches an image
    // whose samples are of another type.
    if (!hasSamplesOf<Sum>(*dst) || !hasSamplesOf<In>(*src)) return VTL_STATUS_BAD_ARGUMENT;
    return shareBytes(*dst, formatOf<Sum>(), *src, formatOf<In>()) ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
  }

  static vtl_Status horizontal(vtl_Image* dst, const vtl_Image* src, uint32_t radius, vtl_Pel* pel) {
    VTL_TRY(checkPass(dst, src));
    // An image without columns is a success with nothing to write.
    if (src->width < 1) return VTL_STATUS_OK;
    // Each item reads and writes row y alone, so the rows may run in any order or at once.
    return forEachItem(pel, src->height, [&](int y) {
      sumAlongRow(rawPlane<Sum>(*dst).row(y), rawPlane<const In>(*src).row(y), src->width, 1, radius);
    });
  }

  static vtl_Status downward(vtl_Image* dst, const vtl_Image* src, int slant, uint32_t radius) {
    VTL_TRY(checkPass(dst, src));
    // A slanted window takes its samples from other columns on each row, so a stripe of columns
    // would need samples from beyond its edges. The whole plane is summed in one call.
    sumDownward(rawPlane<Sum>(*dst), rawPlane<const In>(*src), slant, radius);
    return VTL_STATUS_OK;
  }

  static vtl_Status vertical(vtl_Image* dst, const vtl_Image* src, uint32_t radius, vtl_Pel* pel) {
    VTL_TRY(checkPass(dst, src));
    // A column's sum runs down the rows, so the work is divided by columns instead. With slant 0
    // no sum needs a sample from the stripe beside it.
    const Bands stripes = columnStripes(src->width, workerCount(pel));
    return forEachItem(pel, stripes.count, [&](int i) {
      sumDownward(stripeOf(rawPlane<Sum>(*dst), stripes[i]), stripeOf(rawPlane<const In>(*src), stripes[i]), 0, radius);
    });
  }

  static vtl_Status square(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t radius, vtl_Pel* pel) {
    // The source is read whole before the destination is written, so only `tmp` must lie apart from both; both
    // passes are judged before the first writes.
    VTL_TRY(checkAlike(dst, src));
    VTL_TRY(checkPass(tmp, src));
    // `tmp` already holds samples of type Sum, so the second pass reads Sum and not In. Bytes to
    // 32 bits take Sums<uint32_t, uint8_t> and then Sums<uint32_t, uint32_t>.
    VTL_TRY(Sums<Sum, Sum>::checkPass(dst, tmp));
    VTL_TRY(horizontal(tmp, src, radius, pel));
    return Sums<Sum, Sum>::vertical(dst, tmp, radius, pel);
  }
};

/// Calls `run` with the Sums of the images' formats.
template <class Run>
vtl_Status byFormats(const vtl_Image* dst, const vtl_Image* src, const Run& run) {
  // The formats are read next, so null has to be turned away first.
  if (!dst || !src) return VTL_STATUS_BAD_ARGUMENT;
  switch (formatPair(dst->format, src->format)) {
    // The destination comes first in each pair. 257 samples of 255 add up to 65535, the most that
    // a uint16_t holds, so larger windows of bright bytes call for a 32-bit destination.
    case formatPair(VTL_FORMAT_UINT16, VTL_FORMAT_UINT8): return run(Sums<uint16_t, uint8_t>{});
    case formatPair(VTL_FORMAT_UINT16, VTL_FORMAT_UINT16): return run(Sums<uint16_t, uint16_t>{});
    // INT32 images are summed as uint32_t, whose overflow wraps by definition, while that of
    // int32_t is undefined.
    case formatPair(VTL_FORMAT_INT32, VTL_FORMAT_UINT8): return run(Sums<uint32_t, uint8_t>{});
    case formatPair(VTL_FORMAT_INT32, VTL_FORMAT_UINT16): return run(Sums<uint32_t, uint16_t>{});
    case formatPair(VTL_FORMAT_INT32, VTL_FORMAT_INT32): return run(Sums<uint32_t, uint32_t>{});
    default: return VTL_STATUS_UNSUPPORTED;
  }
}

/// The pair that rows and columns do without.
bool bytesToInts(const vtl_Image* dst, const vtl_Image* src) {
  // Null gives false, which leaves it to byFormats to report VTL_STATUS_BAD_ARGUMENT.
  return dst && src && dst->format == VTL_FORMAT_INT32 && src->format == VTL_FORMAT_UINT8;
}

/// The names of the sample types in the entries' names.
using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;

}  // namespace
}  // namespace vtl::guided

using namespace vtl::guided;

// The entries of one pair of types, `sum_<family>_<from>_to_<to>`, each one pass of Sums<to, from>.
#define VTL_LINE_SUM(family, pass, from, to)                                                                   \
  vtl_Status sum_##family##_##from##_to_##to(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel) { \
    return Sums<to, from>::pass(dst, src, r, pel);                                                             \
  }
// The square entries take one more image than the line sums: `tmp`, with samples of the type `to`.
#define VTL_SQUARE_SUM(from, to)                                                                         \
  vtl_Status sum_sqre_##from##_to_##to(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, \
                                       vtl_Pel* pel) {                                                   \
    return Sums<to, from>::square(dst, src, tmp, r, pel);                                                \
  }
#define VTL_SLANTED_SUM(family, slant, from, to)                                                 \
  vtl_Status sum_##family##_##from##_to_##to(vtl_Image* dst, const vtl_Image* src, uint32_t r) { \
    return Sums<to, from>::downward(dst, src, slant, r);                                         \
  }

vtl_Status sum_hori(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel) {
  // byFormats knows this pair because squares and slants take it, so it must be refused before the
  // dispatch.
  if (bytesToInts(dst, src)) return VTL_STATUS_UNSUPPORTED;
  return byFormats(dst, src, [&](auto sums) { return sums.horizontal(dst, src, r, pel); });
}

// Defines sum_hori_u8_to_u16, which calls Sums<u16, u8>::horizontal. There is no entry from u8 to
// u32, in line with the refusal in sum_hori.
VTL_LINE_SUM(hori, horizontal, u8, u16)
VTL_LINE_SUM(hori, horizontal, u16, u16)
VTL_LINE_SUM(hori, horizontal, u16, u32)
VTL_LINE_SUM(hori, horizontal, u32, u32)

vtl_Status sum_vert(vtl_Image* dst, const vtl_Image* src, uint32_t r, vtl_Pel* pel) {
  if (bytesToInts(dst, src)) return VTL_STATUS_UNSUPPORTED;
  return byFormats(dst, src, [&](auto sums) { return sums.vertical(dst, src, r, pel); });
}

VTL_LINE_SUM(vert, vertical, u8, u16)
VTL_LINE_SUM(vert, vertical, u16, u16)
VTL_LINE_SUM(vert, vertical, u16, u32)
VTL_LINE_SUM(vert, vertical, u32, u32)

vtl_Status sum_sqre(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, uint32_t r, vtl_Pel* pel) {
  // byFormats looks only at `dst` and `src`, so `tmp` needs a null test of its own; its format is
  // judged in square.
  if (!tmp) return VTL_STATUS_BAD_ARGUMENT;
  return byFormats(dst, src, [&](auto sums) { return sums.square(dst, src, tmp, r, pel); });
}

VTL_SQUARE_SUM(u8, u16)
VTL_SQUARE_SUM(u16, u16)
VTL_SQUARE_SUM(u8, u32)
VTL_SQUARE_SUM(u16, u32)
VTL_SQUARE_SUM(u32, u32)

vtl_Status sum_diag(vtl_Image* dst, const vtl_Image* src, uint32_t r) {
  // The slant, 1 here and -1 in sum_anti, is all that differs between the two.
  return byFormats(dst, src, [&](auto sums) { return sums.downward(dst, src, 1, r); });
}

VTL_SLANTED_SUM(diag, 1, u8, u16)
VTL_SLANTED_SUM(diag, 1, u16, u16)
VTL_SLANTED_SUM(diag, 1, u8, u32)
VTL_SLANTED_SUM(diag, 1, u16, u32)
VTL_SLANTED_SUM(diag, 1, u32, u32)

vtl_Status sum_anti(vtl_Image* dst, const vtl_Image* src, uint32_t r) {
  return byFormats(dst, src, [&](auto sums) { return sums.downward(dst, src, -1, r); });
}

VTL_SLANTED_SUM(anti, -1, u8, u16)
VTL_SLANTED_SUM(anti, -1, u16, u16)
VTL_SLANTED_SUM(anti, -1, u8, u32)
VTL_SLANTED_SUM(anti, -1, u16, u32)
VTL_SLANTED_SUM(anti, -1, u32, u32)
