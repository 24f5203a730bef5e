#include "vantil/guidedfilter/guided_filter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/try.h"
#include "guidedfilter/image_bytes.h"
#include "guidedfilter/stages.h"
#include "image/member_image.h"
#include "image/rect.h"

namespace vtl::guided {
namespace {

std::array<vtl_Image*, 14> imagesOf(vtl_GuidedFilter& gf) {
  return {&gf.dstPlane, &gf.srcPlane,  &gf.coefA,     &gf.coefB,    &gf.sumI,      &gf.sumI2,  &gf.srcView,
          &gf.dstView,  &gf.coefAView, &gf.coefBView, &gf.sumIView, &gf.sumI2View, &gf.epsMap, &gf.epsMapView};
}

/// Any shrink is accepted until a call would filter with it, so it is kept a valid shift.
int shrinkOf(const vtl_GuidedFilterParam& param) { return static_cast<int>(std::min(param.numShrink, 31u)); }

/// A side of the grid: that of the image shrunk, and rounded up to even. It may be too long for an int.
int64_t gridSpan(int side, const vtl_GuidedFilterParam& param) {
  return ((int64_t{side} >> shrinkOf(param)) + 1) & ~int64_t{1};
}

/// The same as init takes it: one too long wraps, and allocating it is refused.
int gridSide(int side, const vtl_GuidedFilterParam& param) {
  return static_cast<int>(static_cast<uint32_t>(gridSpan(side, param)));
}

vtl_ImageFormat formatOfSquares(const vtl_GuidedFilterParam& param) {
  return param.numShrink > 0 ? VTL_FORMAT_INT32 : VTL_FORMAT_UINT16;
}

/// Makes `view` a rectangle of the luma of `image`, whichever way its rows go: a caller's image may be upward.
vtl_Status viewLuma(vtl_Image& view, const vtl_Image& image, const vtl_Rect& rect) {
  if (!image.plane0 || image.pitch0 == 0 || !contains(image, rect.left, rect.top, widthOf(rect), heightOf(rect))) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  if (!hasLumaPlane(image.format)) return VTL_STATUS_UNSUPPORTED;
  const vtl_Image window = windowOf(image, rect.left, rect.top, widthOf(rect), heightOf(rect));
  const vtl_ImagePlanes planes = {.one = {window.plane0, window.pitch0}};
  return vtl_Image_initWithPitch(&view, window.width, window.height, &planes, VTL_FORMAT_UINT8);
}

/// The views of one call. They are set up beside the filter's own and take their place only once the call is taken,
/// so that a refused call leaves the filter as it was, and a second step the views of the call before it.
struct Views {
  vtl_Image dstPlane, srcPlane, srcView, dstView, coefAView, coefBView, sumIView, sumI2View;

  vtl_Status setUp(const vtl_GuidedFilter& gf, const vtl_Image& dst, const vtl_Image& src) {
    for (vtl_Image* view : {&dstPlane, &srcPlane, &srcView, &dstView, &coefAView, &coefBView, &sumIView, &sumI2View})
      VTL_TRY(vtl_construct_Image(view, gf.env));
    VTL_TRY(viewLuma(srcPlane, src, boundsOf(src)));
    VTL_TRY(viewLuma(dstPlane, dst, boundsOf(dst)));
    VTL_TRY(viewLuma(srcView, srcPlane, gf.rect));
    VTL_TRY(viewLuma(dstView, dstPlane, gf.rect));
    VTL_TRY(viewAt(coefAView, gf.coefA, gf.shrunkRect));
    VTL_TRY(viewAt(coefBView, gf.coefB, gf.shrunkRect));
    VTL_TRY(gf.param.numShrink > 0 ? viewAt(sumIView, gf.sumI, gf.shrunkRect)
                                   : viewLuma(sumIView, srcPlane, gf.shrunkRect));
    return viewAt(sumI2View, gf.sumI2, gf.shrunkRect);
  }

  void putInto(vtl_GuidedFilter& gf) const {
    gf.dstPlane = dstPlane, gf.srcPlane = srcPlane, gf.srcView = srcView, gf.dstView = dstView;
    gf.coefAView = coefAView, gf.coefBView = coefBView, gf.sumIView = sumIView, gf.sumI2View = sumI2View;
  }
};

/// What the coefficient stage does of a call, and so asks of its views.
enum class Fitting { kLines, kSquares, kFirstStep, kTwoSteps };

/// The steps that the execute functions are made of.
struct Call {
  vtl_GuidedFilter* gf;
  const vtl_Image *dst, *src;
  int window;

  vtl_Status check() const {
    if (!gf || !src || !havePlanes(dst, src) || window > VTL_GUIDED_FILTER_MAX_WINDOW) return VTL_STATUS_BAD_ARGUMENT;
    if (dst && writesOverItsSource(*dst, *src, VTL_FORMAT_UINT8)) return VTL_STATUS_BAD_ARGUMENT;
    return isEmpty(gf->rect) ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
  }

  /// Checks the call and sets up its views, without taking them yet.
  vtl_Status prepare(Views& views) const {
    VTL_TRY(check());
    // The stages write the destination's rows from several workers at once, so they must lie apart.
    if (dst && !holds(*dst, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
    return views.setUp(*gf, dst ? *dst : *src, *src);
  }

  /// Whether the stages ahead take the views: decided before the first of them writes the filter's images, in the
  /// order in which they would find out.
  vtl_Status decide(const Views& views, Fitting fitting) const {
    if (gf->param.numShrink > kMaxShrink) return VTL_STATUS_UNSUPPORTED;
    if (isEmpty(views.coefAView)) return VTL_STATUS_BAD_ARGUMENT;  // narrower or lower than a grid block
    if (fitting == Fitting::kSquares) {
      // Without shrinking, the guide's own rows are summed.
      if (!rowsLieApart(bytesOf(views.sumIView))) return VTL_STATUS_BAD_ARGUMENT;
    } else if (views.coefAView.height < lineLength(gridWindow())) {
      return VTL_STATUS_BAD_ARGUMENT;
    }
    // Without shrinking, a first step writes the smoothed guide over the source's own rows.
    const bool smoothsGuide = fitting == Fitting::kFirstStep || fitting == Fitting::kTwoSteps;
    if (smoothsGuide && gf->param.numShrink == 0 && !rowsLieApart(bytesOf(views.sumIView))) {
      return VTL_STATUS_BAD_ARGUMENT;
    }
    if (fitting == Fitting::kFirstStep) return VTL_STATUS_OK;
    return canApply(views.dstView.height, shrinkOf(gf->param)) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }

  bool onlyCopies(float epsilon) const { return window <= 1 || std::abs(epsilon) <= kLeastEpsilon; }

  vtl_Status copy() const { return dst ? vtl_Image_copy(&gf->dstView, &gf->srcView) : VTL_STATUS_OK; }

  /// Copies between the views of this call, and takes them.
  vtl_Status copy(Views& views) const {
    if (dst) VTL_TRY(vtl_Image_copy(&views.dstView, &views.srcView));
    views.putInto(*gf);
    return VTL_STATUS_OK;
  }

  vtl_Status sumGuide() const {
    if (gf->param.numShrink > kMaxShrink) return VTL_STATUS_UNSUPPORTED;
    return sumBlocks(gf->pel, gf->sumIView, gf->sumI2View, plane<const uint8_t>(gf->srcView), shrinkOf(gf->param));
  }

  /// Runs a procedure of the coefficient stage.
  template <class Procedure, class... Epsilons>
  vtl_Status fit(Procedure procedure, Epsilons... epsilons) const {
    return procedure(&gf->coeff, &gf->coefAView, &gf->coefBView, &gf->sumIView, &gf->sumI2View, gridWindow(),
                     epsilons...);
  }

  int gridWindow() const { return (window >> shrinkOf(gf->param)) | 1; }

  vtl_Status writeOutput() const {
    if (gf->param.numShrink > kMaxShrink) return VTL_STATUS_UNSUPPORTED;
    return apply(gf->pel, plane<uint8_t>(gf->dstView), plane<const uint8_t>(gf->srcView),
                 {plane<uint8_t>(gf->coefAView), plane<uint8_t>(gf->coefBView)}, shrinkOf(gf->param));
  }

  /// The whole filter around such a procedure.
  template <class Procedure, class... Epsilons>
  vtl_Status filter(Fitting fitting, Procedure procedure, Epsilons... epsilons) const {
    Views views;
    VTL_TRY(prepare(views));
    if ((onlyCopies(epsilons) || ...)) return copy(views);
    VTL_TRY(decide(views, fitting));
    views.putInto(*gf);
    VTL_TRY(sumGuide());
    VTL_TRY(fit(procedure, epsilons...));
    return writeOutput();
  }
};

}  // namespace
}  // namespace vtl::guided

using namespace vtl;
using namespace vtl::guided;

vtl_Status vtl_GuidedFilterParam_setDefault(vtl_GuidedFilterParam* param) {
  if (!param) return VTL_STATUS_BAD_ARGUMENT;
  *param = {.useEpsilonMap = 1, .numShrink = 2};
  return VTL_STATUS_OK;
}

uint32_t vtl_GuidedFilter_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format,
                                        const vtl_GuidedFilterParam* param) {
  if (gridSpan(width, *param) > INT32_MAX || gridSpan(height, *param) > INT32_MAX) return UINT32_MAX;
  const int columns = gridSide(width, *param), rows = gridSide(height, *param);
  const auto gridImage = [&](vtl_ImageFormat samples) { return imageBytes(columns, rows, samples); };

  uint64_t bytes = vtl_GuidedFilterCoeff_getBufferSize(columns, rows, format, VTL_GUIDED_FILTER_MAX_WINDOW);
  bytes += gridImage(formatOfSquares(*param)) + 2 * gridImage(VTL_FORMAT_UINT8);
  if (param->numShrink > 0) bytes += gridImage(VTL_FORMAT_UINT16);
  if (param->useEpsilonMap) {
    bytes += gridImage(VTL_FORMAT_UINT8) + vtl_ImageProc2_getBufferSize(width, height, VTL_IMAGEPROC2_RESIZE);
  }
  return saturate<uint32_t>(bytes);
}

vtl_Status vtl_construct_GuidedFilter(vtl_GuidedFilter* gf, vtl_Env* env) {
  if (!gf || !env) return VTL_STATUS_BAD_ARGUMENT;
  *gf = {.env = env};
  VTL_TRY(vtl_construct_GuidedFilterCoeff(&gf->coeff, env));
  for (vtl_Image* image : imagesOf(*gf)) VTL_TRY(vtl_construct_Image(image, env));
  return vtl_construct_ImageProc2(&gf->imageProc2, env);
}

vtl_Status vtl_destruct_GuidedFilter(vtl_GuidedFilter* gf) {
  VTL_TRY(vtl_GuidedFilter_recycle(gf));
  *gf = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_GuidedFilter_init(vtl_GuidedFilter* gf, int32_t width, int32_t height,
                                 const vtl_GuidedFilterParam* param) {
  if (!param) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_GuidedFilterParam wanted = *param;  // which may be the filter's own
  VTL_TRY(vtl_GuidedFilter_recycle(gf));
  gf->width = width;
  gf->height = height;

  const int columns = gridSide(width, wanted), rows = gridSide(height, wanted);
  VTL_TRY(vtl_GuidedFilterCoeff_init(&gf->coeff, columns, rows));
  if (wanted.numShrink > 0) VTL_TRY(allocateImage(gf->sumI, columns, rows, VTL_FORMAT_UINT16));
  VTL_TRY(allocateImage(gf->sumI2, columns, rows, formatOfSquares(wanted)));
  VTL_TRY(allocateImage(gf->coefA, columns, rows, VTL_FORMAT_UINT8));
  VTL_TRY(allocateImage(gf->coefB, columns, rows, VTL_FORMAT_UINT8));
  VTL_TRY(vtl_ImageProc2_init(&gf->imageProc2));

  gf->param = wanted;
  vtl_GuidedFilterCoeff_setNumShrink(&gf->coeff, shrinkOf(wanted));  // too large a shrink is for execute to refuse
  const vtl_Rect whole = {0, 0, width, height};
  return vtl_GuidedFilter_setRect(gf, &whole);
}

vtl_Status vtl_GuidedFilter_recycle(vtl_GuidedFilter* gf) {
  if (!gf) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(vtl_GuidedFilterCoeff_recycle(&gf->coeff));
  for (vtl_Image* image : imagesOf(*gf)) VTL_TRY(emptyImage(*image));
  VTL_TRY(vtl_ImageProc2_recycle(&gf->imageProc2));
  gf->width = gf->height = 0;
  gf->rect = gf->shrunkRect = {};
  gf->param = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_GuidedFilter_setPel(vtl_GuidedFilter* gf, vtl_Pel* pel) {
  if (!gf) return VTL_STATUS_BAD_ARGUMENT;
  gf->pel = pel;
  VTL_TRY(vtl_GuidedFilterCoeff_setPel(&gf->coeff, pel));
  return vtl_ImageProc2_setPel(&gf->imageProc2, pel);
}

vtl_Status vtl_GuidedFilter_setRect(vtl_GuidedFilter* gf, const vtl_Rect* rect) {
  if (!gf) return VTL_STATUS_BAD_ARGUMENT;
  if (!rect) {
    gf->rect = gf->shrunkRect = {};
    return VTL_STATUS_OK;
  }
  const int shrink = shrinkOf(gf->param);
  const auto down = [&](int64_t position) { return position >> shrink << shrink; };
  const auto up = [&](int64_t position, int64_t limit) { return std::min(-down(-position), limit); };
  gf->rect = {saturate<int>(down(rect->left)), saturate<int>(down(rect->top)),
              saturate<int>(up(rect->right, gf->width)), saturate<int>(up(rect->bottom, gf->height))};
  gf->shrunkRect = {gf->rect.left >> shrink, gf->rect.top >> shrink, gf->rect.right >> shrink,
                    gf->rect.bottom >> shrink};
  return vtl_GuidedFilterCoeff_setRect(&gf->coeff, &gf->shrunkRect);
}

vtl_Status vtl_GuidedFilter_execute(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window, float eps) {
  return Call{gf, dst, src, window}.filter(Fitting::kLines, vtl_GuidedFilterCoeff_calcCoeff, eps);
}

vtl_Status vtl_GuidedFilter_execute_with_epsilon_map(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                     const vtl_Image* map, int32_t window, float eps) {
  if (!map) return VTL_STATUS_BAD_ARGUMENT;
  const Call call = {gf, dst, src, window};
  Views views;
  VTL_TRY(call.prepare(views));
  if (!havePlanes(*map)) return VTL_STATUS_BAD_ARGUMENT;  // also when the map is not needed
  if (call.onlyCopies(eps)) return call.copy(views);

  // A map that is refused, or a call, leaves no shrunk copy that was not there before.
  const bool hadMap = gf->epsMap.plane0 != nullptr;
  const auto refuse = [&](vtl_Status status) {
    if (!hadMap) emptyImage(gf->epsMap);
    return status;
  };
  VTL_TRY(allocateImage(gf->epsMap, gf->coefA.width, gf->coefA.height, VTL_FORMAT_UINT8));
  if (const vtl_Status status = vtl_ImageProc2_resizeImage(&gf->imageProc2, &gf->epsMap, map); status != VTL_STATUS_OK)
    return refuse(status);
  if (const vtl_Status status = call.decide(views, Fitting::kLines); status != VTL_STATUS_OK) return refuse(status);
  views.putInto(*gf);
  VTL_TRY(viewAt(gf->epsMapView, gf->epsMap, gf->shrunkRect));
  VTL_TRY(call.sumGuide());
  VTL_TRY(vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(&gf->coeff, &gf->coefAView, &gf->coefBView, &gf->sumIView,
                                                           &gf->sumI2View, &gf->epsMapView, call.gridWindow(), eps));
  VTL_TRY(call.writeOutput());
  VTL_TRY(emptyImage(gf->epsMapView));
  return emptyImage(gf->epsMap);
}

vtl_Status vtl_GuidedFilter_execute_square(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                           float eps) {
  return Call{gf, dst, src, window}.filter(Fitting::kSquares, vtl_GuidedFilterCoeff_calcCoeff_square, eps);
}

vtl_Status vtl_GuidedFilter_execute_two_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                             float eps1, float eps2) {
  return Call{gf, dst, src, window}.filter(Fitting::kTwoSteps, vtl_GuidedFilterCoeff_calcCoeff_two_step, eps1, eps2);
}

vtl_Status vtl_GuidedFilter_execute_first_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                               float eps1) {
  const Call call = {gf, dst, src, window};
  Views views;
  VTL_TRY(call.prepare(views));
  if (call.onlyCopies(eps1)) return call.copy(views);
  VTL_TRY(call.decide(views, Fitting::kFirstStep));
  views.putInto(*gf);
  VTL_TRY(call.sumGuide());
  return call.fit(vtl_GuidedFilterCoeff_calcCoeff_first_step, eps1);
}

vtl_Status vtl_GuidedFilter_execute_second_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                                float eps2) {
  const Call call = {gf, dst, src, window};
  VTL_TRY(call.check());
  if (call.onlyCopies(eps2)) return call.copy();
  VTL_TRY(call.fit(vtl_GuidedFilterCoeff_calcCoeff_second_step, eps2));
  return call.writeOutput();
}

vtl_Status vtl_GuidedFilter_execute_two_step_lite(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                                  float eps1, float eps2) {
  const Call call = {gf, dst, src, window};
  VTL_TRY(call.check());
  if (gf->param.numShrink == 0) return VTL_STATUS_UNSUPPORTED;
  return call.filter(Fitting::kLines, vtl_GuidedFilterCoeff_calcCoeff_two_step_lite, eps1, eps2);
}
