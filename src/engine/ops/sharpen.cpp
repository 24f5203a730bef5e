#include "vantil/engine/ops/sharpen.h"

#include <algorithm>
#include <cstdlib>

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/simd.h"
#include "base/try.h"
#include "engine/ops/gauss_ring.h"
#include "engine/ops/image_arguments.h"
#include "platform/log.h"

namespace vtl {
namespace {

/// What the detail is added to.
enum class Base { kSource, kBlurB };

struct Settings {
  const vtl_Image* map;  // null for the full amount everywhere
  double sigmaA, sigmaB, amount, coring;
  Base base = Base::kSource;
};

/// What the kernel has to do beyond the least.
struct Options {
  bool hasMap, blursB, onBlurB;
  int coring;  // in 1/32 grey levels

  bool operator==(const Options&) const = default;
};

/// Those of the engine's default settings.
constexpr Options kUsualOptions = {.hasMap = true};

// Both multiply the detail by the Q15 gain strength * amount / 32, and saturate. The first needs 8 * amount in 16 bits.

constexpr auto amplifyInLanes = []<class V>(V detail, V strength, int64_t amount) {
  const V gain = simd::mulRoundQ15(strength * -128, static_cast<int16_t>(amount * -8));  // -128 * 256 just fits
  return simd::mulRoundQ15(detail, gain);
};

constexpr auto amplifyLaneByLane = []<class V>(V detail, V strength, int64_t amount) {
  for (int i = 0; i < simd::kLanesOf<V>; ++i) {
    detail[i] = saturate<int16_t>(roundShift(detail[i] * roundShift(strength[i] * amount, 5), 15));
  }
  return detail;
};

/// The rows of one sharpening. Values are in 1/32 grey levels. A filtered row holds those of kernel A and then those of
/// kernel B, unless B blurs nothing.
template <int Radius>
class Sharpener {
 public:
  using Window = RowWindow<int16_t, Radius>;

  Sharpener(const vtl_Image& dst, const vtl_Image& src, const Settings& settings)
      : dst_(rawPlane<uint8_t>(dst)),
        src_(rawPlane<const uint8_t>(src)),
        map_(settings.map ? rawPlane<const uint8_t>(*settings.map) : Plane<const uint8_t>{}),
        tapsA_(gaussTaps<Radius>(settings.sigmaA)),
        tapsB_(gaussTaps<Radius>(settings.sigmaB)),
        amount_(truncateTo(settings.amount)),
        options_{.hasMap = settings.map != nullptr,
                 .blursB = tapsB_[0] != kOneQ15 / 2,
                 .onBlurB = settings.base == Base::kBlurB,
                 .coring = std::max(truncateTo(settings.coring * 32.0), 0)} {}

  int64_t rowLength() const { return int64_t{src_.width} * (options_.blursB ? 2 : 1); }

  void filterRow(int16_t* row, int y) const {
    gaussRow<Radius>(row, src_.row(y), src_.width, tapsA_);
    if (options_.blursB) gaussRow<Radius>(row + src_.width, src_.row(y), src_.width, tapsB_);
  }

  void writeRow(int y, const Window& window) const {
    if (std::abs(amount_) > INT16_MAX / 8) {
      writeGroups(y, window, options_, amplifyLaneByLane);
    } else if (options_ == kUsualOptions) {
      writeGroups(y, window, kUsualOptions, amplifyInLanes);  // compiled without any of the tests
    } else {
      writeGroups(y, window, options_, amplifyInLanes);
    }
    for (int x = groupedColumns(src_.width); x < src_.width; ++x) dst_.at(x, y) = tailPixel(x, y, window);
  }

 private:
  template <class Amplify>
  VTL_INLINE void writeGroups(int y, const Window& window, const Options options, Amplify amplify) const {
    uint8_t* const out = dst_.row(y);
    const uint8_t *const in = src_.row(y), *const map = map_.row(y);
    const int16_t coring = saturate<int16_t>(options.coring);
    // The step works on copies, which the compiler need not read again after every byte written.
    simd::forEachVector<int16_t>(0, groupedColumns(src_.width), [=, *this](int x, auto lanes) {
      const auto blurred = [&](int column, const MirrorTaps<Radius>& taps) {
        return sumWithFlooredCentre(columnSums<int16_t>(lanes, window, column), taps);
      };
      const auto source = simd::loadAs<int16_t>(lanes, in + x) << kRowFractionBits;
      const auto b = options.blursB ? blurred(src_.width + x, tapsB_) : source;
      const auto difference = b - blurred(x, tapsA_);
      const auto detail = difference - simd::clamp(difference, -coring, coring);
      const auto strength =
          options.hasMap ? simd::loadAs<int16_t>(lanes, map + x) : simd::splat<int16_t>(lanes, kOneQ7);
      const auto added = options.onBlurB ? amplify(simd::shiftLeftSaturated<4>(detail), strength * 2, amount_)
                                         : amplify(simd::shiftLeftSaturated<5>(detail), strength, amount_);
      const auto result = simd::addSaturated(options.onBlurB ? b : source, added);
      simd::storeSaturated(out + x, simd::mulRoundQ15(result, kOneQ15 >> kRowFractionBits));
    });
  }

  /// Here the sums are rounded once, and the coring comes after the gain.
  uint8_t tailPixel(int x, int y, const Window& window) const {
    const auto blurred = [&](int column, const MirrorTaps<Radius>& taps) -> int {
      return roundedSum<15>(columnSums<int16_t>(simd::Lanes<1>{}, window, column), taps)[0];
    };
    const int source = src_.at(x, y) << kRowFractionBits;
    const int b = options_.blursB ? blurred(src_.width + x, tapsB_) : source;
    const int64_t gain = options_.hasMap ? amount_ * map_.at(x, y) >> 7 : amount_;
    const int64_t detail = roundShift((b - blurred(x, tapsA_)) * gain, 8);
    const int64_t cored = detail - std::clamp<int64_t>(detail, -options_.coring, options_.coring);
    return saturate<uint8_t>(roundShift((options_.onBlurB ? b : source) + cored, kRowFractionBits));
  }

  Plane<uint8_t> dst_;
  Plane<const uint8_t> src_, map_;
  MirrorTaps<Radius> tapsA_, tapsB_;
  int64_t amount_;  // Q8
  Options options_;
};

/// Whether the images are those that a sharpening takes: a destination of the source's size, which it overwrites only
/// in place, and a map that holds a byte for every pixel.
bool acceptsImages(const vtl_Image& dst, const vtl_Image& src, const vtl_Image* map) {
  if (!havePlanes(dst, src, map) || !holds(dst, VTL_FORMAT_UINT8) || !holds(src, VTL_FORMAT_UINT8) ||
      !sameSize(dst, src) || writesOverItsSource(dst, src, VTL_FORMAT_UINT8) || meetsWritten(map, dst))
    return false;
  return !map || holds(*map, VTL_FORMAT_UINT8, src.width, src.height);
}

/// `trace(point)` is told how far the work has come.
template <int Radius, class Trace>
vtl_Status sharpenInBands(vtl_ParallelExecutor* exec, vtl_Env* env, const vtl_Image& dst, const vtl_Image& src,
                          const Settings& settings, Trace trace) {
  if (!acceptsImages(dst, src, settings.map)) return VTL_STATUS_BAD_ARGUMENT;
  const Sharpener<Radius> sharpener(dst, src, settings);
  const RowRings<int16_t, Radius> rings(env, exec, filterBands(exec, src.height), sharpener.rowLength());
  if (!rings) return VTL_STATUS_OUT_OF_MEMORY;

  const bool split = bandCount(exec) > 1;
  const auto filterRow = [&](int16_t* row, int y) { sharpener.filterRow(row, y); };
  for (int point : {4468, 4470, 4472, split ? 4497 : 4479}) trace(point);
  if (split) trace(4523);
  // Where the row filters would refuse the first row, so that the trace shows how far the call came.
  if (src.width < kLeastFilterWidth) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(rings.cacheBorders(filterRow));
  if (split) trace(4529);
  VTL_TRY(rings.slide(filterRow, [&](int y, const auto& window) { sharpener.writeRow(y, window); }));
  if (split) trace(4537);
  return VTL_STATUS_OK;
}

void traceToLog(int point) { logTrace(TraceArea::kSharpening, point); }
void traceNothing(int) {}

/// Each stripe filters its own rows into one ring and writes rows that earlier stripes have filtered all around.
vtl_Status sharpenInStripes(vtl_Pel* pel, vtl_Env* env, const Sharpener<3>& sharpener, int height) {
  constexpr int kStripeRows = 64, kLag = 2 * kStripeRows, kRingRows = 5 * kStripeRows;
  const Scratch<int16_t> ring(env, kRingRows * sharpener.rowLength());
  if (!ring) return VTL_STATUS_OUT_OF_MEMORY;
  const auto ringRow = [&](int y) { return &ring[clampIndex(y, height) % kRingRows * sharpener.rowLength()]; };

  for (int first = 0; first - kLag < height; first += kStripeRows) {
    VTL_TRY(forEachItem(pel, kStripeRows, [&](int item) {
      if (first + item < height) sharpener.filterRow(ringRow(first + item), first + item);
      const int y = first + item - kLag;
      if (y < 0 || y >= height) return;
      Sharpener<3>::Window window;
      for (int k = -3; k <= 3; ++k) window[3 + k] = ringRow(y + k);
      sharpener.writeRow(y, window);
    }));
  }
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                             const vtl_Image* src, const vtl_Image* map, double sigmaA,
                                                             double sigmaB, double amount, double coring) {
  const vtl_Status status = sharpenInBands<2>(exec, env, *dst, *src, {map, sigmaA, sigmaB, amount, coring}, traceToLog);
  traceToLog(4542);
  return status;
}

vtl_Status vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                     const vtl_Image* src, double sigmaA, double sigmaB, double amount,
                                                     double coring) {
  return sharpenInBands<2>(exec, env, *dst, *src, {nullptr, sigmaA, sigmaB, amount, coring}, traceNothing);
}

vtl_Status vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                             const vtl_Image* src, const vtl_Image* map, double sigmaA,
                                                             double sigmaB, double amount, double coring) {
  return sharpenInBands<3>(exec, env, *dst, *src, {map, sigmaA, sigmaB, amount, coring}, traceNothing);
}

vtl_Status vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                     const vtl_Image* src, double sigmaA, double sigmaB,
                                                     double amount) {
  return sharpenInBands<3>(exec, env, *dst, *src, {nullptr, sigmaA, sigmaB, amount, 0, Base::kBlurB}, traceNothing);
}

vtl_Status vtl_ImageStab4ImageFunc_deconv_withmap(vtl_Pel* pel, vtl_Env* env, vtl_Image* dst, const vtl_Image* src,
                                                  const vtl_Image* map, double sigmaA, double sigmaB, double amount,
                                                  double coring) {
  if (src->width < kLeastFilterWidth || !acceptsImages(*dst, *src, map)) return VTL_STATUS_BAD_ARGUMENT;
  return sharpenInStripes(pel, env, Sharpener<3>(*dst, *src, {map, sigmaA, sigmaB, amount, coring}), src->height);
}
