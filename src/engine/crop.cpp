/*
 * Maintains the crop rectangle in the base and enlarges it to the full output. It starts from the
 * configured size, is intersected with what frames cover, and is finally trimmed to the frame's
 * aspect ratio and resized. The validity check works out such a covered rectangle from a motion.
 * The crop's edges are kept even by rounding inwards, so rounding never adds pixels that were not
 * covered.
 */
#include "engine/crop.h"

#include <algorithm>
#include <tuple>

#include "base/try.h"
#include "engine/frames.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "image/rect.h"
#include "image/scoped_image.h"
#include "vantil/engine/steps.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/resize.h"

namespace vtl {
namespace {

// 5 becomes 6 and 4 stays; for left and top edges.
int evenAbove(int value) { return wrappingAdd(value, 1) & ~1; }
int evenBelow(int value) { return value & ~1; }

}  // namespace

void resetCrop(vtl_ImageStab4& engine) {
  constexpr double kSlack = 8;  // pixels on each side that the frames' motions may use up
  const auto span = [&](int side, int cropSide) {
    // A side of 1920 with a crop of 1600 and a zoom of 1 has a margin of 160, so the slack gives
    // 152 to 1768. Margins below the slack end at the frame's edge.
    const double margin = (static_cast<double>(side) - truncateTo(cropSide / engine.params.zoom)) * 0.5;
    return std::pair(evenAbove(std::max(truncateTo(margin - kSlack), 0)),
                     evenBelow(std::min(truncateTo(side - margin + kSlack), side)));
  };
  vtl_Rect& crop = engine.cropRect;
  std::tie(crop.left, crop.right) = span(engine.width, engine.cropWidth);
  std::tie(crop.top, crop.bottom) = span(engine.height, engine.cropHeight);
}

void limitCrop(vtl_ImageStab4& engine, const vtl_Rect& covered) {
  vtl_Rect& crop = engine.cropRect;
  // The crop can only shrink until it is reset. If the two do not overlap, its right or bottom
  // edge ends up at or before the opposite one.
  crop = {evenAbove(std::max(covered.left, crop.left)), evenAbove(std::max(covered.top, crop.top)),
          evenBelow(std::min(covered.right, crop.right)), evenBelow(std::min(covered.bottom, crop.bottom))};
}

double centreCrop(vtl_ImageStab4& engine) {
  vtl_Rect& crop = engine.cropRect;
  // The tighter direction decides. In a frame of 1920 x 1080, a crop 1440 wide and 900 high has
  // the share 0.75, so its height is cut to 810: rows 100 to 1000 become 146 to 954. The share
  // returned is the one before rounding.
  const double share = std::min((static_cast<double>(crop.right) - crop.left) / engine.width,
                                (static_cast<double>(crop.bottom) - crop.top) / engine.height);
  const auto span = [&](double first, double last, int side) {
    const double length = share * side;
    const double start = truncateTo((first + last) * 0.5) - length * 0.5;
    return std::pair(evenAbove(truncateTo(start)), evenBelow(truncateTo(start + length)));
  };
  std::tie(crop.left, crop.right) = span(crop.left, crop.right, engine.width);
  std::tie(crop.top, crop.bottom) = span(crop.top, crop.bottom, engine.height);
  return share;
}

}  // namespace vtl

using namespace vtl;

int32_t vtl_ImageStab4_checkValidArea(const vtl_ImageStab4* engine, vtl_Rect* rect, const vtl_Mvec8Real* motion) {
  vtl_Mvec8Real toBase;
  vtl_Mvec8Real_inv(&toBase, motion);  // the identity for a singular motion

  // Each corner of the frame, carried into the base, bounds the two sides that meet at it.
  vtl_Rect covered = {0, 0, engine->width, engine->height};
  for (const bool right : {false, true}) {
    for (const bool bottom : {false, true}) {
      double x, y;
      vtl_Mvec8Real_trans2DReal(&toBase, &x, &y, right ? engine->width : 0, bottom ? engine->height : 0);
      // Of the two corners on a side, the one further inside decides; a corner outside the frame
      // changes nothing.
      if (!right && x > covered.left) covered.left = truncateTo(x);
      if (right && x < covered.right) covered.right = truncateTo(x);
      if (!bottom && y > covered.top) covered.top = truncateTo(y);
      if (bottom && y < covered.bottom) covered.bottom = truncateTo(y);
    }
  }
  if (rect) *rect = covered;

  // Checked before the area, because a negative width and height would multiply to a positive one.
  // The rectangle has been handed out by then, even for a frame that is rejected.
  if (isEmpty(covered)) return 0;
  const double area = static_cast<double>(widthOf(covered)) * heightOf(covered);
  // The threshold is a percentage of the frame's area.
  return area * 100 >= static_cast<double>(engine->width) * engine->height * engine->params.large_move_ratio_thres;
}

vtl_Status vtl_ImageStab4_autoscale(vtl_ImageStab4* engine) {
  if (!engine->params.auto_scaling) return VTL_STATUS_OK;
  if (!engine->output) return VTL_STATUS_BAD_STATE;
  // With the frame's proportions, the crop can fill the output without visible distortion.
  centreCrop(*engine);

  // A target that is the output itself cannot hold the image while the output is rewritten.
  ScopedImage spare(engine->env);
  vtl_Image* finished = engine->autoscaleTarget->plane0 == engine->output->plane0 ? &spare : engine->autoscaleTarget;
  VTL_TRY(copyImage(*engine, *finished, *engine->output));
  vtl_Image crop = {};
  // The crop is a view into the copy, which must therefore last until the resize has written the
  // output.
  VTL_TRY(viewAt(crop, *finished, engine->cropRect));
  return vtl_ImageProc_resizeImage(&engine->imageProc, engine->output, &crop);
}
