#include "vantil/engine/denoise/denoiser.h"

#include <algorithm>
#include <initializer_list>

#include "base/try.h"
#include "engine/denoise/sigma_filter.h"
#include "engine/denoise/spike_filter.h"
#include "engine/denoise/tiles.h"
#include "engine/ops/image_arguments.h"
#include "image/format_table.h"

namespace vtl::denoise {
namespace {

struct LumaMode {
  SampleSet samples;
  int blendOffset;  // in place; otherwise samples are compared with the smoothed value alone
};

constexpr SampleSet kBinomialSamples = kCentre + kCentre + kCentre + kCentre + axial(1) + kNeighbours;
constexpr SampleSet kSparseSamples = kNeighbours + SampleSet{{-3, -2}, {2, -3}, {-3, 2}, {2, 3}};
constexpr LumaMode kLumaModes[] = {
    {kBinomialSamples, -32},
    {kBinomialSamples, -32},
    {kSparseSamples, 0},
    {kSparseSamples + axial(4), 64},
    {kNeighbours + diagonal(6) + axial(10) + diagonal(14) + axial(20), 96},
};
constexpr uint32_t kLastLumaMode = std::size(kLumaModes) - 1;

constexpr int kChromaCentreWeight = 5;

/// Distances in pairs.
constexpr SampleSet chromaSamples(int near, int far, int slanted) {
  return kCentre + kNeighbours + axial(near) + axial(far) + diagonal(slanted);
}

/// Successive passes look at different distances, for two rounds.
const SampleSet& samplesOfChromaPass(int pass) {
  static constexpr SampleSet kRound[] = {chromaSamples(3, 9, 7), chromaSamples(2, 5, 8), chromaSamples(3, 5, 7)};
  return kRound[pass < 6 ? pass % 3 : 0];
}

bool hasPixelsFor(const vtl_Image& source, const vtl_Image& target) {
  return !isEmpty(target) && contains(source, 0, 0, target.width, target.height);
}

/// What a luma row filter asks of its images, whose first planes it reads and writes as bytes of luma: both have such a
/// plane, the source covers the destination, the destination's rows lie apart, and the map, whatever its format, has a
/// byte for each pixel written.
vtl_Status checkLumaRows(const vtl_Image& dst, const vtl_Image& src, const vtl_Image& map) {
  if (!hasLumaPlane(dst.format) || !hasLumaPlane(src.format)) return VTL_STATUS_UNSUPPORTED;
  const bool covered = havePlanes(dst, src, map) && hasPixelsFor(src, dst) && holds(dst, VTL_FORMAT_UINT8) &&
                       holds(map, VTL_FORMAT_UINT8, dst.width, dst.height);
  return covered ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

/// Whether the plane that a row filter writes has a byte in a plane that it reads, which its workers would race for.
/// The bytes are counted whole: a chroma row of the widest image is longer than an int.
bool writesWhatItReads(ByteRows written, std::initializer_list<ByteRows> read) {
  return std::ranges::any_of(read, [&](const ByteRows& other) { return shareBytes(written, other); });
}

// ---- Tiles, in place

void removeDarkSpikes(Tile tile, Plane<uint8_t> luma, StrengthMap map, int level) {
  const SpikeFilter filter = {luma, map, tile.border ? SpikeRule::kDark : SpikeRule::kDarkTruncated,
                              Gain(tile.border ? std::max(level, 0) : level & 0xFF, 0, 3, kOneQ7)};
  for (int y : tile.rows) filterRun(filter, luma.row(y), {y, tile.left, tile.right}, tile.grouping());
}

void denoiseLuma(Tile tile, Plane<uint8_t> luma, StrengthMap map, const LumaMode& mode, int level, int centreWeight) {
  const LumaFilter filter = {.src = luma,
                             .map = map,
                             .samples = mode.samples,
                             .threshold = Gain(level, 0, 3, tile.border ? kNoCap : kByteCap),
                             .blendOffset = mode.blendOffset,
                             .centreWeight = centreWeight};
  for (int y : tile.rows) filterRun(filter, luma.row(y), {y, tile.left, tile.right}, tile.grouping());
}

void denoiseChroma(Tile tile, const vtl_Image& image, StrengthMap map, int pass, int firstLevel, int secondLevel) {
  const auto chroma = plane<uint8_t>(image, 1);
  const int cap = tile.border ? kNoCap : kByteCap;
  const ChromaFilter filter = {.src = chroma,
                               .guide = plane<const uint8_t>(image),
                               .fullSizeGuide = true,
                               .map = {map.values, -1},
                               .samples = samplesOfChromaPass(pass),
                               .firstThreshold = Gain(firstLevel, 4, 3, cap),
                               .secondThreshold = Gain(secondLevel, 4, 3, cap),
                               .guideThreshold = Gain(1, tile.border ? 10 : 0, 1, cap),
                               .centreWeight = kChromaCentreWeight};
  const auto half = [](int pixels) { return ceilDiv(pixels, 2); };
  filterArea(filter, chroma, {half(tile.rows.first), half(tile.rows.end)}, half(tile.left), half(tile.right),
             tile.grouping());
}

// ---- Rows

/// Runs `filterInto(out, y)`, which reads the rows of `image` up to kSpikeReach away, as if `out` were in another
/// image. A result is held back until no row needs the source under it: within a band for a few rows, and at the ends
/// of a band until its neighbours are done.
template <class Filter>
vtl_Status filterRowsInPlace(vtl_Pel* pel, vtl_Env* env, Plane<uint8_t> image, const Filter& filterInto) {
  constexpr int kRing = kSpikeReach + 1, kHeld = kSpikeReach + kRing;
  if (!env) return VTL_STATUS_OUT_OF_MEMORY;
  const Bands bands = evenBands(image.height, workerCount(pel));
  const Scratch<uint8_t> scratch(env, int64_t{bands.count} * kHeld * image.width);
  if (!scratch) return VTL_STATUS_OUT_OF_MEMORY;

  const auto held = [&](int band, int y) {
    const int index = y - bands[band].first;
    const int slot = index < kSpikeReach ? index : kSpikeReach + index % kRing;
    return tightPlane(scratch.data(), image.width, bands.count * kHeld).row(band * kHeld + slot);
  };
  const auto writeBack = [&](int band, int y) { std::memcpy(image.row(y), held(band, y), image.width); };
  VTL_TRY(forEachItem(pel, bands.count, [&](int band) {
    const Rows rows = bands[band];
    for (int y : rows) {
      filterInto(held(band, y), y);
      if (y - kSpikeReach >= rows.first + kSpikeReach) writeBack(band, y - kSpikeReach);
    }
  }));
  for (int band = 0; band < bands.count; ++band) {
    const Rows rows = bands[band];
    for (int y : rows) {
      if (y < rows.first + kSpikeReach || y >= rows.end - kSpikeReach) writeBack(band, y);
    }
  }
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl::denoise

using namespace vtl;
using namespace vtl::denoise;

vtl_Status vtl_ImageStab4Denoiser_denoiseInplace(vtl_Pel* pel, vtl_Env* env, vtl_Image* image, const vtl_Image* map,
                                                 int32_t spikeLevel, const uint32_t* yModes, int32_t yPasses,
                                                 int32_t yCentreWeight, int32_t uvPasses, const double* levels) {
  if (!(uvPasses > 0 ? isSemiplanar420(image->format) : hasLumaPlane(image->format))) return VTL_STATUS_UNSUPPORTED;
  // Chroma passes write both planes; the others only the luma.
  const vtl_ImageFormat written = uvPasses > 0 ? image->format : vtl_ImageFormat{VTL_FORMAT_UINT8};
  if (!havePlanes(image, map) || !hasPixelsFor(*map, *image) || !holds(*image, written) ||
      !holds(*map, VTL_FORMAT_UINT8, image->width, image->height) || meetsWritten(map, *image) ||
      std::max(yPasses, uvPasses) > VTL_DENOISER_MAX_PASSES)
    return VTL_STATUS_BAD_ARGUMENT;
  const TileGrid grid(pel, env, image->width, image->height);
  if (!grid) return VTL_STATUS_OUT_OF_MEMORY;

  const auto luma = plane<uint8_t>(*image);
  const StrengthMap strengths = {plane<const uint8_t>(*map)};
  if (spikeLevel != 0) VTL_TRY(grid.runPass([&](Tile tile) { removeDarkSpikes(tile, luma, strengths, spikeLevel); }));
  for (int pass = 0; pass < yPasses; ++pass) {
    if (yModes[pass] > kLastLumaMode) continue;
    VTL_TRY(grid.runPass([&](Tile tile) {
      denoiseLuma(tile, luma, strengths, kLumaModes[yModes[pass]], levelOf(levels[0]), yCentreWeight);
    }));
  }
  for (int pass = 0; pass < uvPasses; ++pass) {
    VTL_TRY(grid.runPass(
        [&](Tile tile) { denoiseChroma(tile, *image, strengths, pass, levelOf(levels[1]), levelOf(levels[2])); }));
  }
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageStab4Denoiser_denoiseUVPEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                               const vtl_Image* guide, const vtl_Image* map, double strengthU,
                                               double strengthV) {
  if (!isSemiplanar420(dst->format) || !isSemiplanar420(src->format)) return VTL_STATUS_UNSUPPORTED;
  if (!havePlanes(dst, src, guide, map) || !rowsLieApart(bytesOf(*dst, 1)) || !holds(*guide, VTL_FORMAT_UINT8) ||
      !hasPixelsFor(*src, *dst) || !hasPixelsFor(*map, *src) ||
      !holds(*map, VTL_FORMAT_UINT8, src->width, src->height) || isEmpty(*guide))
    return VTL_STATUS_BAD_ARGUMENT;
  if (writesWhatItReads(bytesOf(*dst, 1), {bytesOf(*src, 1), bytesOf(*guide), bytesOf(*map)})) {
    return VTL_STATUS_BAD_ARGUMENT;
  }

  static constexpr SampleSet kSamples = chromaSamples(3, 9, 6);
  const int firstLevel = levelOf(strengthU * 8), secondLevel = levelOf(strengthV * 8);
  const ChromaFilter body =
      smoothingChromaFilter(plane<const uint8_t>(*src, 1), plane<const uint8_t>(*guide),
                            {plane<const uint8_t>(*map), -1}, kSamples, firstLevel, secondLevel, kChromaCentreWeight);
  ChromaFilter tail = withTailThresholds(body, firstLevel, secondLevel);
  tail.guideThreshold = Gain(0, 5, 0, kByteCap);

  const auto out = plane<uint8_t>(*dst, 1);
  const int pairs = out.width / 2;
  const int tailStart = std::min(roundUp(std::max(src->width - 32, 0), 2 * kGroup) / 2, pairs);
  return forEachItem(pel, std::min(guide->height, out.height), [&](int y) {
    filterArea(body, out, {y, y + 1}, 0, tailStart);
    filterArea(tail, out, {y, y + 1}, tailStart, pairs);
  });
}

vtl_Status vtl_ImageStab4Denoiser_denoiseYPEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src, const vtl_Image* map,
                                              uint32_t mode, int32_t centreWeight, double level) {
  VTL_TRY(checkLumaRows(*dst, *src, *map));
  if (writesWhatItReads(bytesOf(*dst), {bytesOf(*src), bytesOf(*map)})) {
    return VTL_STATUS_BAD_ARGUMENT;
  }

  const LumaFilter inner = {.src = plane<const uint8_t>(*src),
                            .map = {plane<const uint8_t>(*map)},
                            .samples = kLumaModes[std::min(mode, kLastLumaMode)].samples,
                            .threshold = Gain(levelOf(level), 0, 3, kByteCap),
                            .blendOffset = kOneQ7,
                            .centreWeight = centreWeight};
  LumaFilter outer = inner;
  outer.threshold = Gain(levelOf(level), 0, 3, kNoCap);

  // The inner part is the whole groups whose samples need no clamping.
  const auto out = plane<uint8_t>(*dst);
  const int reach = inner.samples.reach();
  const int first = std::min(reach, out.width);
  const int end = std::clamp(reach + (src->width - 2 * reach) / kGroup * kGroup, first, out.width);
  return forEachItem(pel, out.height, [&](int y) {
    filterRun(outer, out.row(y), {y, 0, first});
    filterRun(y >= reach && y < src->height - reach ? inner : outer, out.row(y), {y, first, end});
    filterRun(outer, out.row(y), {y, end, out.width});
  });
}

vtl_Status vtl_ImageStab4Denoiser_removeSpikePEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                                 const vtl_Image* map, double level) {
  VTL_TRY(checkLumaRows(*dst, *src, *map));
  const ByteRows written = bytesOf(*dst), read = bytesOf(*src);
  if (writesWhatItReads(written, {bytesOf(*map)}) || writesOverItsSource(*dst, *src, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  // Only the source itself, or a top left corner of it, can still share a byte with the destination.
  const bool inPlace = shareBytes(written, read);

  const Gain gain(truncateTo<uint32_t>(level) & 0xFF, 0, 0, kOneQ7);
  const SpikeFilter inner = {plane<const uint8_t>(*src), {plane<const uint8_t>(*map)}, SpikeRule::kBothWays, gain};
  const SpikeFilter outer = {inner.src, inner.map, SpikeRule::kBothWaysUnfloored, gain};

  // The inner part is the groups that start at column 4 and up to 13 before the end.
  const auto out = plane<uint8_t>(*dst);
  const int innerEnd = 4 + roundUp(std::max(out.width - 16, 0), kGroup);
  const auto filterInto = [&](uint8_t* row, int y) { filterRow(inner, outer, row, y, innerEnd, out.width); };
  if (inPlace) return filterRowsInPlace(pel, dst->env ? dst->env : src->env, out, filterInto);
  return forEachItem(pel, out.height, [&](int y) { filterInto(out.row(y), y); });
}
