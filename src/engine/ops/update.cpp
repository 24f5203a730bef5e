/*
 * Blends a source frame into a destination of equal size, steered by a ratio map and optionally
 * brightened or darkened by a correction map. The entry point checks the images and gives each
 * band its own row caches, so bands share no mutable map state. For each row the maps are mixed in
 * chunks, luma is corrected and blended, and the second row of a pair also blends the chroma.
 */
#include "vantil/engine/ops/update.h"

#include <algorithm>
#include <optional>

#include "base/scratch.h"
#include "base/simd.h"
#include "concurrent/bands.h"
#include "engine/ops/image_arguments.h"
#include "engine/ops/stretched_map.h"
#include "image/plane.h"

namespace vtl {
namespace {

// Columns that are mixed and blended at a time, on the stack.
constexpr int kChunk = 256;

constexpr int16_t kNoCorrection = 128;

/// Turns corrections into the corrected luma.
void applyCorrections(uint8_t* corrections, const uint8_t* luma, int count) {
  simd::forEachVector<int16_t>(0, count, [=](int x, auto lanes) {
    // Signed 16-bit lanes hold negative offsets and sums beyond a byte: luma 250 with correction
    // 138 gives 260, stored as 255.
    const auto offset = simd::loadAs<int16_t>(lanes, corrections + x) - kNoCorrection;
    simd::storeSaturated(corrections + x, simd::loadAs<int16_t>(lanes, luma + x) + offset);
  });
}

void updateRow(const vtl_Image& dst, const vtl_Image& src, int y, MapRows at, MapCache& ratioMap,
               std::optional<MapCache>& corrMap) {
  for (int x = 0; x < dst.width; x += kChunk) {
    const int count = std::min(kChunk, dst.width - x);
    uint8_t ratios[kChunk], corrected[kChunk];
    ratioMap.mix(ratios, at, x, count, kOneQ7);

    const uint8_t* luma = &plane<const uint8_t>(src).at(x, y);
    if (corrMap) {
      corrMap->mix(corrected, at, x, count, UINT8_MAX);
      applyCorrections(corrected, luma, count);
      luma = corrected;
    }
    blendRow(&plane<uint8_t>(dst).at(x, y), luma, ratios, count);

    if (y % 2 == 0 || !isSemiplanar420(dst.format)) continue;
    // Only the last chunk can be odd, since kChunk is even, so `count` is at most 255 here and the
    // extra entry fits the array.
    if (count % 2 != 0) ratios[count] = ratios[count - 1];  // the last pair of an odd width
    blendRow(&plane<uint8_t>(dst, 1).at(x, y / 2), &plane<const uint8_t>(src, 1).at(x, y / 2), ratios,
             roundUp(count, 2));
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_updateImage(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                               const vtl_Image* src, const vtl_Image* ratioMap,
                                               const vtl_Image* corrMap) {
  // The luma is blended as bytes of plane 0, and the chroma of a semiplanar 4:2:0 frame with it; the maps are read as
  // bytes.
  const vtl_ImageFormat blended = isSemiplanar420(dst->format) ? dst->format : vtl_ImageFormat{VTL_FORMAT_UINT8};
  // The correction map must match the ratio map in size because one MapRows, computed from the
  // ratio map's height, serves both.
  if (!havePlanes(dst, src, ratioMap, corrMap) || !holds(*dst, blended) || !holds(*src, blended) ||
      !holds(*ratioMap, VTL_FORMAT_UINT8) || (corrMap && !holds(*corrMap, VTL_FORMAT_UINT8)) || isEmpty(*ratioMap) ||
      (corrMap && !sameSize(*corrMap, *ratioMap)) || src->format != dst->format || !sameSize(*src, *dst) ||
      shareBytes(*dst, dst->format, *src, src->format) || meetsWritten(ratioMap, *dst) || meetsWritten(corrMap, *dst))
    return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(*dst)) return VTL_STATUS_OK;

  // Bands of whole row pairs keep a chroma row within one band; the last row of an odd height
  // stays untouched.
  const Bands bands = evenBands(dst->height & ~1, bandCount(exec), 2);
  // Two stretched rows for each map: a width of 640 takes 1280 bytes per band, or 2560 with
  // corrections.
  const int64_t cacheBytes = int64_t{2} * dst->width, bandBytes = corrMap ? 2 * cacheBytes : cacheBytes;
  const Scratch<uint8_t> caches(env, bandBytes * bands.count);
  if (!caches) return VTL_STATUS_OUT_OF_MEMORY;

  return forEachBand(exec, bands, [&](Rows rows, int band) {
    uint8_t* cache = &caches[band * bandBytes];
    MapCache ratios(*ratioMap, cache, dst->width);
    std::optional<MapCache> corrections;
    if (corrMap) corrections.emplace(*corrMap, cache + cacheBytes, dst->width);
    for (int y : rows) updateRow(*dst, *src, y, mapRowsAt(y, dst->height, ratioMap->height), ratios, corrections);
  });
}
