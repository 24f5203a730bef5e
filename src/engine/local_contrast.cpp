/*
 * Blurs the luma plane into a scratch image, then moves each pixel away from its blurred value
 * along a curve, in place. The curve is built once per call and only read by the row workers. The
 * blur has to finish first, because the rows overwrite its source.
 */
#include "engine/local_contrast.h"

#include <algorithm>
#include <cmath>

#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "engine/frames.h"
#include "image/scoped_image.h"
#include "vantil/imageproc/gauss_blur.h"

namespace vtl {
namespace {

constexpr double kSurroundSigma = 30;
constexpr int kGroup = 16;     // columns; those beyond a row's last whole group are computed in floats
constexpr int kTabulated = 8;  // the detail levels that may lie on the cubic part

class ContrastCurve {
 public:
  ContrastCurve(int contrast, int knee) : contrast_(contrast), knee_(static_cast<float>(knee)) {
    for (int i = 0; i < simd::kBytes; ++i) {
      const float t = static_cast<float>(i % kTabulated) * (1 / knee_);
      // Below the knee the cube is the smaller, above it the straight line. With contrast 2048 and
      // knee 8, level 4 gives 2 * 0.125 * 8 = 2, not 8.
      faintBoost_[i] = truncateTo<uint8_t>(static_cast<float>(contrast) / kOneQ10 * std::min(t, t * t * t) * knee_);
    }
  }

  void apply(uint8_t* luma, const uint8_t* surround, int width) const {
    constexpr auto kLanes = simd::kFull<int16_t>;
    const auto slope = simd::splat<int16_t>(kLanes, saturate<int16_t>(contrast_));
    const auto faintBoost = faintBoost_;
    int x = 0;
    for (; x < width / kGroup * kGroup; x += kLanes) {
      const auto value = simd::loadAs<int16_t>(kLanes, luma + x);
      // The same limits as the float tail's saturation; they also keep `size << 5` at 4096 or
      // less, within 16 bits.
      const auto detail = simd::clamp(value - simd::loadAs<int16_t>(kLanes, surround + x), INT8_MIN, INT8_MAX);
      const auto size = simd::abs(detail);
      // The high byte of each lane picks a zero.
      const auto faint =
          simd::shuffleBytes(faintBoost, simd::reinterpret<uint8_t>((size & (kTabulated - 1)) | INT16_MIN));
      // Shifting by 5 turns the Q10 contrast into a Q15 product: 20 levels at contrast 512 give
      // 640 * 512 / 32768 = 10.
      const auto boost = size < kTabulated ? simd::reinterpret<int16_t>(faint) : simd::mulRoundQ15(size << 5, slope);
      simd::storeSaturated(luma + x, detail < 0 ? value - boost : value + boost);
    }
    for (; x < width; ++x) {
      const float t = static_cast<float>(saturate<int8_t>(luma[x] - surround[x])) / knee_;
      // The cube keeps its sign, so no branch on the direction is needed.
      const float detail = (std::abs(t) < 1 ? t * t * t : t) * knee_;
      luma[x] = truncateTo<uint8_t>(
          std::fma(static_cast<float>(contrast_) * detail, 1.0f / kOneQ10, static_cast<float>(luma[x])));
    }
  }

 private:
  int contrast_;
  float knee_;
  simd::Vec<uint8_t> faintBoost_;
};

}  // namespace

vtl_Status raiseLocalContrast(vtl_ImageProc& proc, const vtl_Image& luma, int contrast, double noiseFloor) {
  trace(2933);
  ScopedImage surround(proc.heap, luma.width, luma.height, VTL_FORMAT_UINT8);
  if (!surround) return VTL_STATUS_OUT_OF_MEMORY;
  trace(2950);
  // A floor of 3.6 becomes knee 4. At least 1 avoids dividing by zero; at most 8 keeps the cubic
  // part inside the table.
  const ContrastCurve curve(contrast, std::clamp(truncateTo(noiseFloor + 0.5), 1, kTabulated));
  logMessage(TraceArea::kEngine, "%d s=%d", 2957, 3000);
  VTL_TRY(vtl_ImageProc_pgaussBlur(&proc, &surround, &luma, kSurroundSigma));
  trace(2959);

  trace(3024);
  VTL_TRY(forEachRow(proc.executor, luma.height, [&](int y) {
    curve.apply(plane<uint8_t>(luma).row(y), plane<uint8_t>(surround).row(y), luma.width);
  }));
  trace(3026);
  trace(3033);
  return VTL_STATUS_OK;
}

}  // namespace vtl
