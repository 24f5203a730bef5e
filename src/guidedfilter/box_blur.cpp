/*
 * Takes box means in two passes: each row of `src` is averaged into `tmp`, then the columns of
 * `tmp` are averaged into `dst`, one vertical stripe per task. The entry points share one template
 * and differ in sample type and channel count. The arguments are checked before the first write,
 * so a refused call leaves the images as they were. `dst` may be `src`, because the first pass is
 * done with `src` before the second one writes.
 */
#include "vantil/guidedfilter/box_blur.h"

#include <type_traits>

#include "base/try.h"
#include "concurrent/bands.h"
#include "guidedfilter/operands.h"
#include "imageproc/filter/box_mean.h"

namespace vtl::guided {
namespace {

template <class T>
vtl_Status blur(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int channels, int wx, int wy,
                vtl_Pel* pel) {
  constexpr bool kBytes = sizeof(T) == 1;
  using RowSum = uint32_t;
  using ColumnSum = std::conditional_t<kBytes, uint16_t, uint32_t>;
  using ColumnProduct = std::conditional_t<kBytes, uint16_t, int64_t>;

  VTL_TRY(checkAlike(dst, src));
  VTL_TRY(checkAlike(tmp, src));
  if (!colSum || wx < 0 || wy < 0) return VTL_STATUS_BAD_ARGUMENT;
  // A window full of the largest sample has to fit its sum. Columns of bytes have the tightest
  // limit: in 16 bits, 257 * 255 = 65535 is the most that fits.
  if (wx > widestWindow<RowSum, T>() || wy > widestWindow<ColumnSum, T>()) return VTL_STATUS_BAD_ARGUMENT;
  // The bytes of a sum for each sample of a row, in the first row of `colSum` as its format lays it out.
  const int64_t sumBytes = int64_t{src->width} * channels * int64_t{sizeof(ColumnSum)};
  // For 640 pixels of two byte channels, 640 * 2 * 2 = 2560 bytes are needed.
  if (colSum->height < 1 || layoutOf(colSum->format).planes[0].rowBytes(colSum->width) < sumBytes)
    return VTL_STATUS_BAD_ARGUMENT;
  for (const vtl_Image* image : {static_cast<const vtl_Image*>(dst), src, static_cast<const vtl_Image*>(tmp)}) {
    if (!hasSamplesOf<T>(*image, channels)) return VTL_STATUS_BAD_ARGUMENT;
  }
  // Only that first row is used, and its own format has been seen to hold it.
  if (!hasPlanesFor(*colSum, formatOf<ColumnSum>()) || !startsOnSamples(*colSum, formatOf<ColumnSum>()))
    return VTL_STATUS_BAD_ARGUMENT;
  // The working images are written while the others are read or written: they may share no byte with any of them.
  const int64_t samples = int64_t{src->width} * channels;
  const auto rowsOf = [&](const vtl_Image& image, int64_t sampleBytes, int64_t rows) {
    return ByteRows(image.plane0, samples * sampleBytes, rows, image.pitch0);
  };
  const ByteRows tmpBytes = rowsOf(*tmp, sizeof(T), tmp->height), sumRow = rowsOf(*colSum, sizeof(ColumnSum), 1);
  for (const vtl_Image* image : {static_cast<const vtl_Image*>(dst), src}) {
    const ByteRows bytes = rowsOf(*image, sizeof(T), image->height);
    if (shareBytes(tmpBytes, bytes) || shareBytes(sumRow, bytes)) return VTL_STATUS_BAD_ARGUMENT;
  }
  if (shareBytes(tmpBytes, sumRow)) return VTL_STATUS_BAD_ARGUMENT;
  // Tested after the arguments, so that a bad one is reported for an empty image too.
  if (src->width < 1) return VTL_STATUS_OK;

  const Plane<T> rowMeans = rawPlane<T>(*tmp, channels);
  VTL_TRY(forEachItem(pel, src->height, [&](int y) {
    // Halving makes an even window act as the next odd one: 4 and 5 both give 2.
    blurAlongRow<RowSum>(rowMeans.row(y), rawPlane<const T>(*src).row(y), src->width, channels, {wx / 2, 15});
  }));

  // A stripe keeps its running sums in its own columns of the `colSum` row, so the workers can
  // share that one row.
  const Bands stripes = columnStripes(rowMeans.width, workerCount(pel));
  return forEachItem(pel, stripes.count, [&](int i) {
    blurDownColumns<ColumnProduct>(rawPlane<T>(*dst, channels), rowMeans, rawPlane<ColumnSum>(*colSum).data, stripes[i],
                                   {wy / 2, kBytes ? 15 : 31});
  });
}

}  // namespace
}  // namespace vtl::guided

using namespace vtl::guided;

vtl_Status box_blur_u8(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx, int32_t wy,
                       vtl_Pel* pel) {
  return blur<uint8_t>(dst, src, tmp, colSum, 1, wx, wy, pel);
}

// The channels are summed apart, so `colSum` needs twice the entries that box_blur_u8 asks for.
vtl_Status box_blur_u88(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx, int32_t wy,
                        vtl_Pel* pel) {
  return blur<uint8_t>(dst, src, tmp, colSum, 2, wx, wy, pel);
}

// Here `colSum` holds 32-bit sums, where the byte versions hold 16-bit ones.
vtl_Status box_blur_u16(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp, vtl_Image* colSum, int32_t wx, int32_t wy,
                        vtl_Pel* pel) {
  return blur<uint16_t>(dst, src, tmp, colSum, 1, wx, wy, pel);
}
