// Merges one frame. All decisions are made on small, blurred analysis images; the full-size frame is read only once,
// by the blend. The accumulator holds the weight merged so far at each analysis pixel, so a frame of weight t enters
// with the share t / (accumulator + t) and the target stays a running weighted mean.
#include "engine/ghost_merge.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/frames.h"
#include "engine/ops/frame_blend.h"
#include "engine/ops/image_arguments.h"
#include "engine/ops/shrink_steps.h"
#include "image/member_image.h"
#include "image/scoped_image.h"
#include "imageproc/operands.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/difference.h"
#include "vantil/engine/ops/warp.h"
#include "vantil/imageproc/convert.h"
#include "vantil/imageproc/fill.h"
#include "vantil/imageproc/gauss_blur.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/small_filters.h"
#include "vantil/tracking/motion_transform.h"

namespace vtl {
namespace {

using Record = vtl_ImageStab4MergeRecord;

constexpr uint8_t kGhostDifference = 65;    // from here on a pixel counts as showing something else
constexpr int16_t kLargestCorrection = 15;  // grey levels

/// Aligns the frame's reduced copy with the base, and shrinks and blurs it into `analysis`.
vtl_Status makeAnalysisImage(vtl_ImageStab4& engine, const Record& record, vtl_Image& analysis) {
  const vtl_Image& small = engine.smallFrame[record.index];
  vtl_Image* warped = &engine.warpImage;
  VTL_TRY(allocateImage(*warped, small.width, small.height, small.format));
  vtl_Mvec8Real motion;
  VTL_TRY(vtl_FeatTrackerUtil_similarTransform(&motion, record.motion, nullptr, 0,
                                               static_cast<double>(small.width) / engine.width));
  VTL_TRY(engine.pel ? vtl_ImageStab4ImageFunc_render(engine.pel, engine.env, warped, &small, motion.h)
                     : vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(engine.executor, engine.env, warped, &small,
                                                                            nullptr, nullptr, motion.h));
  VTL_TRY(vtl_ImageStab4_shrinkPyramid(&engine, &analysis, warped));

  const double sigma = engine.params.analysis_blur_sigma * engine.invScale;
  vtl_Image luma = planeImage(analysis, 0), chroma = planeImage(analysis, 1);
  VTL_TRY(vtl_ImageStab4ImageFunc_blur_uint8(engine.executor, engine.env, &luma, &luma, sigma));
  return vtl_ImageStab4ImageFunc_blur_uint88(engine.executor, engine.env, &chroma, &chroma, 2 * sigma);
}

/// Copies the base's `area` into a target other than itself, or resizes it to the target's size.
vtl_Status seedTarget(vtl_ImageStab4& engine, const Record& record, const vtl_Rect& area) {
  if (!record.target || record.target == record.frame) return VTL_STATUS_OK;

  vtl_Image crop = {};
  VTL_TRY(viewAt(crop, *record.frame, area));
  return sameSize(crop, *record.target) ? vtl_ImageProc_cvt(&engine.imageProc, record.target, &crop)
                                        : vtl_ImageProc_resizeImage(&engine.imageProc, record.target, &crop);
}

/// Moves the current analysis image's local brightness toward the base's, so that flicker does not count as motion.
vtl_Status correctLuma(vtl_ImageStab4& engine) {
  const int mode = engine.params.luma_correction_mode;
  if (mode != 1 && mode != 2) return VTL_STATUS_OK;
  trace(mode == 1 ? 1769 : 1774);
  const double sigma = (mode == 1 ? 7.5 : 60) * engine.invScale;

  const vtl_Image current = planeImage(engine.curImage, 0), base = planeImage(engine.refImage, 0);
  ScopedImage currentMean(engine.env, current.width, current.height, VTL_FORMAT_UINT8);
  ScopedImage baseMean(engine.env, current.width, current.height, VTL_FORMAT_UINT8);
  if (!currentMean || !baseMean) return VTL_STATUS_OUT_OF_MEMORY;
  VTL_TRY(vtl_ImageProc_pgaussBlur(&engine.imageProc, &currentMean, &current, sigma));
  VTL_TRY(vtl_ImageProc_pgaussBlur(&engine.imageProc, &baseMean, &base, sigma));

  return forEachRow(engine.executor, current.height, [&](int y) {
    uint8_t* luma = plane<uint8_t>(current).row(y);
    const uint8_t* has = plane<uint8_t>(currentMean).row(y);
    const uint8_t* wanted = plane<uint8_t>(baseMean).row(y);
    simd::forEachVector<int16_t>(0, current.width, [&](int x, auto lanes) {
      const auto offset = simd::loadAs<int16_t>(lanes, wanted + x) - simd::loadAs<int16_t>(lanes, has + x);
      simd::storeSaturated(luma + x, simd::loadAs<int16_t>(lanes, luma + x) +
                                         simd::clamp(offset, -kLargestCorrection, kLargestCorrection));
    });
  });
}

vtl_Status measureDifference(vtl_ImageStab4& engine) {
  trace(2022);
  trace(1766);
  VTL_TRY(correctLuma(engine));
  trace(1777);
  VTL_TRY(vtl_ImageStab4ImageFunc_diff(engine.executor, &engine.diffMap, &engine.refImage, &engine.curImage,
                                       engine.diffWeights));
  trace(1791);
  VTL_TRY(vtl_ImageProc_filterGaussianBlur7x7_uint8(&engine.imageProc, &engine.diffMap, &engine.diffMap, 4.0));
  trace(1802);
  return VTL_STATUS_OK;
}

int countGhostPixels(const uint8_t* difference, int width) {
  constexpr int kLongestRun = 255 * simd::kBytes;  // what byte counters can hold
  int count = 0;
  for (int begin = 0; begin < width; begin += kLongestRun) {
    simd::Vec<uint8_t> counters = {};
    simd::forEachVector<uint8_t>(begin, std::min(begin + kLongestRun, width), [&](int x, auto lanes) {
      if constexpr (lanes == 1) {
        count += difference[x] >= kGhostDifference;
      } else {
        counters -= simd::reinterpret<uint8_t>(simd::load(lanes, difference + x) >= kGhostDifference);
      }
    });
    count += simd::sumLanes<int>(counters);
  }
  return count;
}

/// Records how much of the frame differs from the base, and tells whether that is too much.
vtl_Status testForGhosts(vtl_ImageStab4& engine, int slot, bool& leaveOut) {
  const auto difference = plane<const uint8_t>(engine.diffMap);
  std::atomic<int64_t> ghostPixels = 0;
  VTL_TRY(forEachBand(engine.executor, eightBands(difference.height), [&](Rows rows) {
    int64_t count = 0;
    for (int y : rows) count += countGhostPixels(difference.row(y), difference.width);
    ghostPixels += count;
  }));

  const int64_t area = int64_t{difference.width} * difference.height;
  engine.ghost[slot] = static_cast<int32_t>(ghostPixels * 100 / area);
  leaveOut = ghostPixels * 100 > area * engine.params.large_ghost_area;
  return VTL_STATUS_OK;
}

/// A pixel's weight, Q7, for each smoothed difference: whole up to a knee, then falling to 0.
std::array<uint8_t, 256> weightTable(double obc, double frameWeight) {
  std::array<uint8_t, 256> table;
  for (int difference = 0; difference < 256; ++difference) {
    const double weight = 255 - obc * (difference * 15.9375);
    table[difference] = truncateTo<uint8_t>(frameWeight * std::clamp<double>(weight, 0, kOneQ7));
  }
  return table;
}

/// Adds the frame's weights to the accumulator and leaves the target's share of the blend in the ratio map.
vtl_Status makeRatioMap(vtl_ImageStab4& engine, const Record& record) {
  const auto weights = weightTable(engine.params.obc, record.weight);
  const auto map = plane<uint8_t>(*record.ratioMap);
  return forEachRow(engine.executor, map.height, [&](int y) {
    uint8_t* weightThenRatio = map.row(y);
    const uint8_t* difference = plane<uint8_t>(engine.diffMap).row(y);
    std::transform(difference, difference + map.width, weightThenRatio, [&](uint8_t level) { return weights[level]; });
    uint16_t* accumulator = plane<uint16_t>(engine.accumulator).row(y);
    simd::forEachVector<float>(0, map.width, [&](int x, auto lanes) {
      const auto before = simd::loadAs<int32_t>(lanes, accumulator + x);
      const auto after = before + simd::loadAs<int32_t>(lanes, weightThenRatio + x);
      // Exact: no quotient of such integers lies within a float's rounding of the next whole number.
      const auto ratio = simd::convert<float>(before * kOneQ7) /
                         simd::convert<float>(simd::max(after, simd::splat<int32_t>(lanes, 1)));
      simd::store(weightThenRatio + x, simd::convert<int32_t>(ratio));
      simd::store(accumulator + x, after);
    });
  });
}

/// Whether a later frame can be blended: the ratio map is read beside the difference map and the accumulator, so it
/// has their size, and the target takes the blend. The ratio map is written before the frame is read, and the blend
/// writes the target while it reads both, so none of the three may share a byte with another. All is known before the
/// accumulator grows.
vtl_Status checkBlendOfLaterFrame(const vtl_ImageStab4& engine, const Record& record) {
  const vtl_Image* map = record.ratioMap;
  if (!map || map->format != VTL_FORMAT_UINT8 || map->width != engine.analysisWidth ||
      map->height != engine.analysisHeight)
    return VTL_STATUS_BAD_ARGUMENT;
  if (meetsWritten(map, *record.frame)) return VTL_STATUS_BAD_ARGUMENT;
  if (!record.target) return VTL_STATUS_OK;
  VTL_TRY(checkBlend(*record.target, *record.frame, *map));
  const vtl_Image& target = *record.target;
  return shareBytes(*record.frame, record.frame->format, target, target.format) || meetsWritten(map, target)
             ? VTL_STATUS_BAD_ARGUMENT
             : VTL_STATUS_OK;
}

}  // namespace

std::optional<vtl_Status> analysisStatus(vtl_ImageFormat small, vtl_ImageFormat analysis) {
  if (!isLumaPair(small, small)) return VTL_STATUS_UNSUPPORTED;
  if (small != analysis) return std::nullopt;
  return small == VTL_FORMAT_UINT8 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
}

vtl_Status checkComposition(const Record& record) {
  const vtl_ImageStab4& engine = *record.engine;
  const int slot = record.index;
  if (!havePlanes(record.frame, record.ratioMap, record.target)) return VTL_STATUS_BAD_ARGUMENT;
  if (!record.motion) return VTL_STATUS_OK;
  if (!isSlot(slot) || !fitsBurst(engine, record.frame)) return VTL_STATUS_BAD_ARGUMENT;
  if (!isTakenIn(engine, slot) || !engine.curImage.plane0 || !engine.accumulator.plane0) return VTL_STATUS_BAD_STATE;
  if (engine.mergedCount > 0) VTL_TRY(checkBlendOfLaterFrame(engine, record));
  const vtl_Image& analysis = engine.mergedCount == 0 ? engine.refImage : engine.curImage;
  return analysisStatus(engine.smallFrame[slot].format, analysis.format).value_or(VTL_STATUS_OK);
}

vtl_Status composeFrame(const Record& record, const vtl_Rect& baseArea) {
  vtl_ImageStab4& engine = *record.engine;
  const int slot = record.index;
  VTL_TRY(checkComposition(record));
  const bool isBase = engine.mergedCount == 0;
  // The copy or resize of the base into the target decides on its images, a target of the caller's among them, before
  // it writes; coming first, a target that it refuses leaves the engine's record as it was.
  if (record.motion && isBase) VTL_TRY(seedTarget(engine, record, baseArea));
  ++engine.composeCount;
  if (!record.motion) return VTL_STATUS_OK;

  VTL_TRY(makeAnalysisImage(engine, record, isBase ? engine.refImage : engine.curImage));
  if (isBase) {
    trace(1990);
    VTL_TRY(vtl_ImageProc_clearY(&engine.imageProc, &engine.accumulator, truncateTo(record.weight * kOneQ7)));
  } else {
    VTL_TRY(measureDifference(engine));
    bool leaveOut = false;
    if (engine.params.large_ghost_area) VTL_TRY(testForGhosts(engine, slot, leaveOut));
    if (leaveOut) {
      engine.mergeStatus[slot] = VTL_MERGE_STATUS_GHOST;
      return VTL_STATUS_OK;
    }
    VTL_TRY(makeRatioMap(engine, record));
    if (record.target) {
      VTL_TRY(
          blendWarpedFrame(engine.pel, engine.env, *record.target, *record.frame, record.motion->h, *record.ratioMap));
    }
  }
  ++engine.mergedCount;
  return VTL_STATUS_OK;
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4_compose(const vtl_ImageStab4MergeRecord* record) {
  return composeFrame(*record, record->engine->cropRect);
}

vtl_Status vtl_ImageStab4_shrinkPyramid(vtl_ImageStab4* engine, vtl_Image* dst, const vtl_Image* src) {
  return shrinkInSteps(engine->imageProc, engine->pel, *dst, *src, ExactHalf::kBilinear);
}
