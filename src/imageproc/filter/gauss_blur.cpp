#include "vantil/imageproc/gauss_blur.h"

#include <cmath>
#include <cstring>

#include "base/scratch.h"
#include "base/simd.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "image/member_image.h"
#include "image/scoped_image.h"
#include "imageproc/operands.h"
#include "platform/log.h"
#include "vantil/base/raw_double.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/small_filters.h"

namespace vtl {
namespace {

/// The largest sigma that seven taps serve.
constexpr double kSmallSigma = 1.8;

// ---- Kernels

constexpr int kMostRadius = 101;

/// A symmetric kernel, from its centre outward.
template <class Tap>
struct Kernel {
  int radius = 0;
  std::array<Tap, kMostRadius + 1> taps = {};
};

Kernel<float> gaussKernel(double sigma, const vtl_Image& image) {
  constexpr float kLeastWeight = 1.0f / 4096;
  std::array<float, 2 * kMostRadius + 1> weights;
  float* const centre = &weights[kMostRadius];
  for (int k = 0; k <= kMostRadius; ++k) {
    centre[-k] = centre[k] = static_cast<float>(vtl_RawDouble_exp(-(k * k) / ((sigma + sigma) * sigma)));
  }
  vtl_ImageProc_gaussBlur2_normalize(weights.data(), weights.size());

  const int halfSide = std::min(image.width, image.height) / 2;
  int radius = halfSide > 0 ? std::min(halfSide, kMostRadius) : kMostRadius;
  while (radius > 0 && centre[radius] <= kLeastWeight) --radius;
  vtl_ImageProc_gaussBlur2_normalize(centre - radius, 2 * radius + 1);
  Kernel<float> kernel = {radius};
  std::copy_n(centre, radius + 1, kernel.taps.begin());
  return kernel;
}

/// Each tap is rounded on its own, so their sum can miss 32768 by as much as the radius.
Kernel<uint32_t> inQ15(const Kernel<float>& kernel) {
  Kernel<uint32_t> fixed = {kernel.radius};
  for (int k = 0; k <= fixed.radius; ++k) fixed.taps[k] = roundTo<uint32_t>(double{kernel.taps[k]} * kOneQ15);
  return fixed;
}

/// Every second tap in Q15, for a plane of half the size.
Kernel<uint32_t> halvedInQ15(const Kernel<float>& kernel) {
  Kernel<uint32_t> fixed = {kernel.radius / 2};
  double total = kernel.taps[0];
  for (int k = 1; k <= fixed.radius; ++k) total += 2 * kernel.taps[2 * k];
  for (int k = 0; k <= fixed.radius; ++k) {
    fixed.taps[k] = truncateTo<uint32_t>(double{kernel.taps[2 * k]} * kOneQ15 / total);
  }
  return fixed;
}

// ---- One pass

/// Where an output lies along the direction of a pass.
enum class Zone { kLeadingEdge, kMiddle, kTrailingEdge };

/// Writes `count` outputs. `samplesAt(k)` points at the neighbour k steps away of the first of them.
template <int Shift, class Out, class SamplesAt>
void convolve(Out* out, int count, const Kernel<uint32_t>& kernel, Zone, SamplesAt samplesAt) {
  simd::forEachVector<uint32_t>(0, count, [&](int x, auto lanes) {
    const auto at = [&](int k) { return simd::loadAs<uint32_t>(lanes, samplesAt(k) + x); };
    auto sum = at(0) * kernel.taps[0];
    for (int k = 1; k <= kernel.radius; ++k) sum += (at(-k) + at(k)) * kernel.taps[k];
    simd::storeSaturated(out + x, roundShift(sum, Shift));
  });
}

/// Float sums depend on their order: mirrored pairs outward in the middle, and from the outside in at the edges.
template <int Shift, class SamplesAt>
void convolve(float* out, int count, const Kernel<float>& kernel, Zone zone, SamplesAt samplesAt) {
  for (int x = 0; x < count; ++x) {
    float sum = 0;
    if (zone == Zone::kMiddle) {
      sum = samplesAt(0)[x] * kernel.taps[0];
      for (int k = 1; k <= kernel.radius; ++k) sum = std::fma(samplesAt(-k)[x] + samplesAt(k)[x], kernel.taps[k], sum);
    } else {
      for (int k = -kernel.radius; k <= kernel.radius; ++k) {
        sum = std::fma(samplesAt(zone == Zone::kLeadingEdge ? k : -k)[x], kernel.taps[std::abs(k)], sum);
      }
    }
    out[x] = sum;
  }
}

constexpr Zone zoneOf(int position, int length, int radius) {
  if (position <= radius) return Zone::kLeadingEdge;
  return position < length - radius - 1 ? Zone::kMiddle : Zone::kTrailingEdge;
}

template <int Shift, class Out, class In, class Tap>
void convolveRow(Out* out, const In* in, int width, int channels, const Kernel<Tap>& kernel) {
  for (int x = 0; x < width;) {
    const Zone zone = zoneOf(x, width, kernel.radius);
    const int run = zone == Zone::kMiddle ? width - kernel.radius - 1 - x : 1;
    convolve<Shift>(out + x * channels, run * channels, kernel, zone,
                    [=](int k) { return in + clampIndex(x + k, width) * channels; });
    x += run;
  }
}

/// Rows into a temporary of `Between`, which keeps `FractionBits` more bits, then columns.
template <class T, class Between = T, int FractionBits = 0, class Tap>
vtl_Status blurPlane(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& src, int channels,
                     const Kernel<Tap>& kernel) {
  if (isEmpty(dst)) return VTL_STATUS_OK;
  const auto out = plane<T>(dst);
  const auto in = plane<const T>(src);
  const Scratch<Between> temporary(self->heap, int64_t{out.width} * out.height);
  if (!temporary) return VTL_STATUS_OUT_OF_MEMORY;
  const auto between = tightPlane(temporary.data(), out.width, out.height);

  VTL_TRY(forEachBand(self->executor, eightBands(out.height), [&](Rows rows) {
    for (int y : rows) convolveRow<15 - FractionBits>(between.row(y), in.row(y), dst.width, channels, kernel);
  }));
  return forEachBand(self->executor, eightBands(out.height), [&](Rows rows) {
    for (int y : rows) {
      convolve<15 + FractionBits>(out.row(y), out.width, kernel, zoneOf(y, out.height, kernel.radius),
                                  [=](int k) { return between.clampedRow(y + k); });
    }
  });
}

/// Grey and RGB bytes, which pass through 1/32 units.
vtl_Status blurBytes(vtl_ImageProc* self, const vtl_Image& dst, const vtl_Image& src, int channels, double sigma) {
  return blurPlane<uint8_t, uint16_t, 5>(self, dst, src, channels, inQ15(gaussKernel(sigma, dst)));
}

// ---- Semiplanar images

constexpr int kLuma = 0, kChroma = 1;

/// Plane `index` of an image as a UINT8 or UINT88 image of the units that `width` x `height` pixels have in it. Unlike
/// a public view it takes rows that go upward, which the blurs read and write as well as any other.
vtl_Image planeView(const vtl_Image& image, int index, int width, int height) {
  const PlaneLayout& layout = layoutOf(image.format).planes[index];
  vtl_Image view = planeImage(image, index);
  view.width = width >> layout.log2Width;
  view.height = height >> layout.log2Height;
  return view;
}

/// Runs `blur(dstView, srcView)` on one plane of each image, both of the destination's size.
template <class Blur>
vtl_Status onViews(int index, const vtl_Image* dst, const vtl_Image* src, Blur blur) {
  vtl_Image to = planeView(*dst, index, dst->width, dst->height);
  const vtl_Image from = planeView(*src, index, dst->width, dst->height);
  return blur(&to, &from);
}

template <class Blur>
vtl_Status onChroma(const vtl_Image* dst, const vtl_Image* src, Blur blur) {
  VTL_TRY(onViews(kChroma, dst, src, blur));
  completeOddChroma(*dst);
  return VTL_STATUS_OK;
}

/// The luma, then the chroma. What would refuse either is decided before the luma is written: the small filters take
/// no shared bytes but in place, and the wide passes, which read a plane whole before they write it, none that another
/// plane of the source holds.
vtl_Status blurLumaAndChroma(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma) {
  const bool small = sigma <= kSmallSigma;
  if (small ? writesOverItsSource(*dst, *src, dst->format) : meetsAnotherPlane(*dst, dst->format, *src, src->format)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  const bool hasChroma = dst->format != VTL_FORMAT_UINT8 && !isEmpty(*dst);
  VTL_TRY(small ? vtl_ImageProc_filterGaussianBlur7x7_uint8(self, dst, src, sigma)
                : blurBytes(self, *dst, *src, 1, sigma));
  if (!hasChroma) return VTL_STATUS_OK;
  return onChroma(dst, src, [&](vtl_Image* to, const vtl_Image* from) {
    return small ? vtl_ImageProc_filterGaussianBlur7x7_uint88(self, to, from, sigma / 2)
                 : blurPlane<uint8_t, uint16_t>(self, *to, *from, 2, halvedInQ15(gaussKernel(sigma, *dst)));
  });
}

// ---- The pyramid

void trace(int point) { logTrace(TraceArea::kPyramidBlur, point); }

/// The sigma that is still to be done beside one pass of the small sigma: variances add.
double sigmaLeft(double sigma) { return vtl_RawDouble_sqrt(sigma * sigma - 3.24); }

/// Runs `passes` small passes in place and counts those that ran. A pass reads nothing but the image, so once the
/// image comes back to a state that it had `period` passes before, it goes round that cycle for ever (a pass that
/// changes nothing makes a cycle of 1), and only the passes that finish the last round need to run. The copy that finds
/// such a return is taken ever more rarely, so that it comes to span any cycle. A few passes, too few to settle an
/// image, run without it and so take no more memory than before; without room for it, every pass runs.
vtl_Status repeatSmallPass(vtl_ImageProc* self, vtl_Image* image, int64_t passes, int64_t& ran) {
  constexpr int64_t kPassesWorthACopy = 32;
  const uint32_t bytes = vtl_Image_getSize(image->width, image->height, image->format, VTL_SIZE_TOTAL_BYTES);
  // The image is owned and tight, so one block holds it; a negative count takes none.
  const Scratch<uint8_t> saved(self->heap, passes < kPassesWorthACopy ? -1 : int64_t{bytes});
  int64_t savedAfter = 0;
  if (saved) std::memcpy(saved.data(), image->plane0, bytes);
  for (ran = 0; ran < passes;) {
    ++ran;
    VTL_TRY(vtl_ImageProc_gaussBlur2(self, image, image, kSmallSigma));
    if (!saved) continue;
    if (std::memcmp(saved.data(), image->plane0, bytes) == 0) passes = ran + (passes - ran) % (ran - savedAfter);
    if (ran - savedAfter > savedAfter / 8) {
      std::memcpy(saved.data(), image->plane0, bytes);
      savedAfter = ran;
    }
  }
  return VTL_STATUS_OK;
}

/// For an image that is too small to halve: what is left over, then as many small passes as it takes. Each pass that
/// runs is logged as the level that it finishes, once all have run.
vtl_Status blurByPasses(vtl_ImageProc* self, vtl_Image* image, double sigma) {
  int64_t passes = 0;
  for (; sigma > kSmallSigma; ++passes) {
    const double left = sigmaLeft(sigma);
    if (left >= sigma) return VTL_STATUS_BAD_ARGUMENT;
    sigma = left;
  }
  VTL_TRY(vtl_ImageProc_gaussBlur2(self, image, image, sigma));
  int64_t ran = 0;
  const vtl_Status status = repeatSmallPass(self, image, passes, ran);
  for (int64_t level = 0; level < ran; ++level) trace(515), trace(528);
  for (int64_t level = 0; level < ran; ++level) trace(530);
  return status;
}

/// Whether vtl_ImageProc_gaussBlur2 takes an image of `format` in place.
constexpr bool blursInPlace(vtl_ImageFormat format) {
  switch (format) {
    case VTL_FORMAT_UINT8:
    case VTL_FORMAT_UINT16:
    case VTL_FORMAT_UINT88:
    case VTL_FORMAT_FLOAT:
    case VTL_FORMAT_RGB888:
    case VTL_FORMAT_YUV420_SEMIPLANAR:
    case VTL_FORMAT_YVU420_SEMIPLANAR: return true;
    default: return false;
  }
}

vtl_Status blurOnCoarserLevel(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma) {
  constexpr int kLargestUnhalvedSide = 32;
  trace(515);
  const int factor = std::min(src->width, src->height) > kLargestUnhalvedSide ? 2 : 1;
  ScopedImage level(self->heap);
  VTL_TRY(allocateImage(level, src->width / factor, src->height / factor, src->format));
  VTL_TRY(vtl_ImageProc_resizeImage(self, &level, src));
  trace(528);
  VTL_TRY(factor == 2 ? vtl_ImageProc_pgaussBlur(self, &level, &level, sigmaLeft(sigma) / 2)
                      : blurByPasses(self, &level, sigmaLeft(sigma)));
  trace(530);
  VTL_TRY(vtl_ImageProc_resizeImage(self, dst, &level));
  return vtl_ImageProc_gaussBlur2(self, dst, dst, kSmallSigma);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_gaussBlur2_normalize(float* weights, int32_t count) {
  float total = 0;
  for (int i = 0; i < count; ++i) total += weights[i];
  const auto factor = static_cast<float>(1 / (total + 1e-9));
  for (int i = 0; i < count; ++i) weights[i] *= factor;
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc_gaussBlur2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma) {
  constexpr double kLeastSigma = 1e-16;
  if (!(sigma >= kLeastSigma)) sigma = kLeastSigma;
  if (!canFilter(*dst, *src, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  if (isLumaPair(dst->format, src->format)) return blurLumaAndChroma(self, dst, src, sigma);
  if (dst->format != src->format) return VTL_STATUS_BAD_ARGUMENT;

  switch (dst->format) {
    case VTL_FORMAT_UINT16:
      if (sigma <= kSmallSigma) return vtl_ImageProc_filterGaussianBlur7x7_uint16(self, dst, src, sigma);
      return blurPlane<uint16_t>(self, *dst, *src, 1, inQ15(gaussKernel(sigma, *dst)));
    case VTL_FORMAT_UINT88:
      if (sigma <= kSmallSigma) return vtl_ImageProc_filterGaussianBlur7x7_uint88(self, dst, src, sigma);
      return blurPlane<uint8_t, uint16_t>(self, *dst, *src, 2, inQ15(gaussKernel(sigma, *dst)));
    case VTL_FORMAT_FLOAT: return blurPlane<float>(self, *dst, *src, 1, gaussKernel(sigma, *dst));
    case VTL_FORMAT_RGB888: return blurBytes(self, *dst, *src, 3, sigma);
    default: return VTL_STATUS_BAD_ARGUMENT;
  }
}

vtl_Status vtl_ImageProc_pgaussBlur(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma) {
  if (!isSemiplanar420(src->format)) {
    if (!(sigma > kSmallSigma)) return vtl_ImageProc_gaussBlur2(self, dst, src, sigma);
    // FLOAT converts into the luma of 4:2:0 alone, which leaves the chroma nothing to be made from, and a resize to
    // another size takes no such pair; so it is refused at every size, before anything is written.
    if (src->format == VTL_FORMAT_FLOAT && isSemiplanar420(dst->format)) return VTL_STATUS_UNSUPPORTED;
    // The last pass blurs the destination in place once the levels are resized into it, so a format that the small
    // filters do not take there is refused before that.
    if (!blursInPlace(dst->format)) return VTL_STATUS_BAD_ARGUMENT;
    return blurOnCoarserLevel(self, dst, src, sigma);
  }
  // Each plane is blurred on views of the destination's size, the chroma pairs as they lie, whatever the order that
  // the destination gives them. What would refuse either plane is decided before the luma is written.
  if (!isSemiplanar(dst->format)) return VTL_STATUS_UNSUPPORTED;
  if (!canFilter(*dst, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
  const bool small = !(sigma > kSmallSigma);
  // The small filters take chroma of the source's size alone, which a 4:2:2 destination does not have; the chroma gets
  // them up to twice the small sigma.
  if (!(sigma * 0.5 > kSmallSigma) && !isSemiplanar420(dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  // A 4:2:2 destination of one row has a chroma row, for which a 4:2:0 source of that size has none.
  const bool hasChroma = !isEmpty(planeView(*dst, kChroma, dst->width, dst->height));
  if (hasChroma && isEmpty(planeView(*src, kChroma, dst->width, dst->height))) return VTL_STATUS_BAD_ARGUMENT;
  // The two orders of 4:2:0 have one layout, so a destination of either may lie on the source in place.
  const vtl_ImageFormat dstLayout = isSemiplanar420(dst->format) ? src->format : dst->format;
  if (writesOverItsSource(*dst, dstLayout, *src, src->format)) {
    // Each plane of a blur above the small sigma reads its whole source before it writes, as the image is halved or
    // copied first; on shared bytes it stays so by reading the source from a copy. The small filters refuse them.
    if (small) return VTL_STATUS_BAD_ARGUMENT;
    ScopedImage copy(self->heap);
    VTL_TRY(vtl_Image_copy(&copy, src));
    return vtl_ImageProc_pgaussBlur(self, dst, &copy, sigma);
  }
  trace(492);
  vtl_Status status = onViews(kLuma, dst, src, [&](vtl_Image* to, const vtl_Image* from) {
    trace(500);
    return vtl_ImageProc_pgaussBlur(self, to, from, sigma);
  });
  trace(502);
  // With a side of 1 there is no chroma to blur, at any sigma. A luma that fails, as one of a sigma that no passes add
  // up to does before it writes, leaves the chroma as it is.
  if (status == VTL_STATUS_OK) {
    status = onChroma(dst, src, [&](vtl_Image* to, const vtl_Image* from) {
      return hasChroma ? vtl_ImageProc_pgaussBlur(self, to, from, sigma * 0.5) : VTL_STATUS_OK;
    });
  }
  trace(506);
  return status;
}
