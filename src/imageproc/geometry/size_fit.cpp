/*
 * Works out output sizes that keep an image's proportions: the largest inside a box, the smallest
 * that covers it, or one that reaches a pixel area. The box functions share one comparison of
 * shapes; the area function bisects a Q15 scale. A zero input fails before either output is
 * written.
 */
#include "vantil/imageproc/size_fit.h"

#include "base/fixed_point.h"

namespace vtl {
namespace {

constexpr int32_t kMaxScale = 32 * kOneQ15;
constexpr int kProbes = 30;  // more than the bisection needs to settle

enum class Fit { kInside, kCovering };

vtl_Status fitToBox(int32_t* outWidth, int32_t* outHeight, int64_t width, int64_t height, int32_t boxWidth,
                    int32_t boxHeight, Fit fit) {
  if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) return VTL_STATUS_FAILURE;
  // Cross products compare the two shapes without division. For 1920x1080 and a 640x640 box,
  // across is 1228800 and down 691200, so kInside gives 640x360 and kCovering 1137x640.
  const int64_t across = boxHeight * width, down = boxWidth * height;
  const bool meetsWidth = fit == Fit::kInside ? across >= down : across <= down;
  *outWidth = meetsWidth ? boxWidth : saturate<int32_t>(across / height);
  *outHeight = meetsWidth ? saturate<int32_t>(down / width) : boxHeight;
  return VTL_STATUS_OK;
}

int32_t scaleUpward(int64_t side, int32_t scale) { return saturate<int32_t>((side * scale + kOneQ15 - 1) >> 15); }

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_getSizeFit(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                    int32_t boxWidth, int32_t boxHeight) {
  return fitToBox(outWidth, outHeight, width, height, boxWidth, boxHeight, Fit::kInside);
}

vtl_Status vtl_ImageProc_getSizeMax(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                    int32_t boxWidth, int32_t boxHeight) {
  return fitToBox(outWidth, outHeight, width, height, boxWidth, boxHeight, Fit::kCovering);
}

vtl_Status vtl_ImageProc_getSizeArea(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height,
                                     int32_t area) {
  if (width == 0 || height == 0 || area == 0) return VTL_STATUS_FAILURE;
  int32_t low = 0, high = kMaxScale;
  for (int probe = 0; probe < kProbes; ++probe) {
    // Rounding up makes the search settle on high, so for positive inputs the last sizes written
    // reach the area unless scale 32 is too small. For 100x100 and area 2500, the sixth probe,
    // 16384, gives 50x50 and stops.
    const int32_t scale = (low + high + 1) >> 1;
    *outWidth = scaleUpward(width, scale);
    *outHeight = scaleUpward(height, scale);
    const int64_t reached = int64_t{*outWidth} * *outHeight;
    if (reached == area) break;
    (reached < area ? low : high) = scale;
  }
  return VTL_STATUS_OK;
}
