// Every operation from a source into a destination, one row each, through every layout of their buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/operation_harness.h"
#include "vantil/engine/denoise/denoiser.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/ops/shrink.h"
#include "vantil/engine/ops/update.h"
#include "vantil/engine/ops/warp.h"
#include "vantil/engine/steps.h"
#include "vantil/guidedfilter/box_blur.h"
#include "vantil/guidedfilter/guided_filter.h"
#include "vantil/guidedfilter/window_sums.h"
#include "vantil/image/bayer.h"
#include "vantil/image/convert.h"
#include "vantil/image/luma_shrink.h"
#include "vantil/image/to_rgb.h"
#include "vantil/image/to_yuv.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/adaptive_sharpen.h"
#include "vantil/imageproc/arithmetic.h"
#include "vantil/imageproc/blend.h"
#include "vantil/imageproc/box_filter.h"
#include "vantil/imageproc/convert.h"
#include "vantil/imageproc/enhance.h"
#include "vantil/imageproc/gauss_blur.h"
#include "vantil/imageproc/morphology.h"
#include "vantil/imageproc/queue_resize.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/scalar_arithmetic.h"
#include "vantil/imageproc/sharpen.h"
#include "vantil/imageproc/shrink.h"
#include "vantil/imageproc/small_filters.h"
#include "vantil/imageproc/value_map.h"
#include "vantil/imageproc/warp.h"
#include "vantil/mvecdetect/work_image.h"
#include "vantil/rankfilter/rank_filter.h"
#include "vantil/tracking/feature_points.h"
#include "vantil/tracking/pyramid.h"

namespace vtl::test {
namespace {

using Sharing = Rules::Sharing;
using Sizes = Rules::Sizes;
using R = const Runtime&;
using D = vtl_Image*;
using S = const vtl_Image*;

constexpr vtl_ImageFormat U8 = VTL_FORMAT_UINT8, U16 = VTL_FORMAT_UINT16, I32 = VTL_FORMAT_INT32,
                          F32 = VTL_FORMAT_FLOAT, U88 = VTL_FORMAT_UINT88, RGB = VTL_FORMAT_RGB888,
                          RGBA = VTL_FORMAT_RGBA8888, RGB565 = VTL_FORMAT_RGB565, RGB16 = VTL_FORMAT_RGB161616,
                          NV12 = VTL_FORMAT_YUV420_SEMIPLANAR, NV21 = VTL_FORMAT_YVU420_SEMIPLANAR,
                          I420 = VTL_FORMAT_YUV420_PLANAR, I422 = VTL_FORMAT_YUV422_PLANAR,
                          NV16 = VTL_FORMAT_YUV422_SEMIPLANAR, NV61 = VTL_FORMAT_YVU422_SEMIPLANAR,
                          YUYV = VTL_FORMAT_YUV422_YUYV, YUV444 = VTL_FORMAT_YUV444_YUV,
                          I444 = VTL_FORMAT_YUV444_PLANAR;

/// The same rules for an operation that writes only plane 0, while shared bytes count in every plane.
constexpr Rules lumaOnly(Rules rules) {
  rules.writtenPlanes = 1;
  return rules;
}
/// The same rules for an operation that reads and writes only plane 0 of each image, so only those must not meet.
constexpr Rules firstPlanes(Rules rules) {
  rules.writtenPlanes = rules.readPlanes = 1;
  return rules;
}
// What the headers allow. Where a header does not say that shared bytes are refused, a call on them may also be
// taken if it gives the bytes of separate images.
const Rules kSeparate = {.refusesSharing = false};      // one size
const Rules kDistinct = {};                             // one size, no shared byte
const Rules kInPlace = {.sharing = Sharing::kInPlace};  // one size, or in place
const Rules kSameImage = {.sharing = Sharing::kInPlace, .refusesSharing = false};
const Rules kFilter = {.sharing = Sharing::kInPlace, .sizes = Sizes::kSmaller};  // a source that covers dst
const Rules kCovered = {.sizes = Sizes::kSmaller};
const Rules kPointwise = {.sharing = Sharing::kInPlace, .sizes = Sizes::kSmaller};
const Rules kCoveredPointwise = {.sizes = Sizes::kSmaller};
const Rules kCoveredSeparate = {.sizes = Sizes::kSmaller, .refusesSharing = false};
const Rules kRank = firstPlanes({.sharing = Sharing::kPlane0});  // in place by plane 0, lumas only
// The wide Gaussian passes read a plane whole before they write it: a plane may share bytes with its counterpart.
const Rules kWideBlur = {.sharing = Sharing::kInPlace, .sizes = Sizes::kSmaller, .refusesSharing = false};
// In place, or into the rectangle of a destination that holds it.
const Rules kGuided = {.sharing = Sharing::kInPlace, .sizes = Sizes::kEither};
const Rules kLumaFilter = firstPlanes(kFilter);
// The source of a square sum is all read into its temporary before anything is written.
const Rules kSquareSum = {.sharing = Sharing::kAny};
const Rules kAnySize = {.sizes = Sizes::kAny, .refusesSharing = false};       // any destination size
const Rules kConverter = {.sizes = Sizes::kEither, .refusesSharing = false};  // walks what its name says

/// The same rules for an operation whose result depends on the destination's pixels.
constexpr Rules readingDst(Rules rules) {
  rules.readsDestination = true;
  return rules;
}

constexpr int kWidth = 40, kHeight = 24;

/// An operation with its images: the source's format and size, the destination's, and what its header allows.
struct Row {
  std::string name;
  vtl_ImageFormat srcFormat;
  vtl_ImageFormat dstFormat;
  Operation operation;
  Rules rules = {};
  int dstWidth = 0, dstHeight = 0;  // 0: the source's
  Arguments arguments = {};         // the call's other images, `Runtime::arg(i)` in the operation
  int srcWidth = kWidth, srcHeight = kHeight;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

/// Another image of a call: of the destination's size unless given, refused where it shares bytes with the
/// destination's written planes unless `sharing` takes them as separate images would.
Argument image(const char* name, vtl_ImageFormat format, bool refusesSharing = true, int width = 0, int height = 0) {
  return {.name = name, .format = format, .width = width, .height = height, .refusesSharing = refusesSharing};
}
Argument second(vtl_ImageFormat format) { return image("second source", format); }
/// A UINT8 map that is stretched over the image, of any size.
Argument stretched(const char* name, bool refusesSharing = true) {
  Argument map = image(name, U8, refusesSharing, kWidth / 4, kHeight / 4);
  map.takesSmaller = true;
  return map;
}
/// A working image that the call writes.
Argument temporary(const char* name, vtl_ImageFormat format, bool refusesSharing, int width = 0, int height = 0) {
  Argument tmp = image(name, format, refusesSharing, width, height);
  tmp.written = true;
  return tmp;
}

constexpr double kNearIdentity[9] = {1, 0, 0.5, 0, 1, 0.25, 0, 0, 1};
constexpr uint8_t kLut[256] = {1, 7, 3, 250, 12};

vtl_Status guided(R r, D d, S s, int kind) {
  vtl_GuidedFilter filter;
  vtl_construct_GuidedFilter(&filter, r.env);
  vtl_GuidedFilterParam param;
  vtl_GuidedFilterParam_setDefault(&param);
  param.numShrink = 1;
  vtl_Status status = vtl_GuidedFilter_init(&filter, s->width, s->height, &param);
  vtl_Image* src = const_cast<vtl_Image*>(s);
  if (status == VTL_STATUS_OK) vtl_GuidedFilter_setPel(&filter, r.queue);
  if (status == VTL_STATUS_OK) {
    status = kind == 0   ? vtl_GuidedFilter_execute(&filter, d, src, 9, 100)
             : kind == 1 ? vtl_GuidedFilter_execute_square(&filter, d, src, 9, 100)
             : kind == 2 ? vtl_GuidedFilter_execute_two_step(&filter, d, src, 9, 50, 100)
             : kind == 3 ? vtl_GuidedFilter_execute_with_epsilon_map(&filter, d, src, r.arg(0), 9, 100)
                         : vtl_GuidedFilter_execute_two_step_lite(&filter, d, src, 9, 50, 100);
  }
  vtl_destruct_GuidedFilter(&filter);
  return status;
}

std::vector<Row> converterRows();

std::vector<Row> rows() {
  std::vector<Row> table = {
      // imageproc: small filters, sharpening, blurs
      {"filterGaussianBlur7x7_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur7x7_uint8(r.proc, d, s, 1.2); }, kFilter},
      {"filterGaussianBlur7x7_uint8 NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur7x7_uint8(r.proc, d, s, 1.2); }, lumaOnly(kFilter)},
      {"filterGaussianBlur7x7_uint88", U88, U88,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur7x7_uint88(r.proc, d, s, 1.2); }, kFilter},
      {"filterGaussianBlur7x7_uint16", U16, U16,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur7x7_uint16(r.proc, d, s, 1.2); }, kFilter},
      {"filterGaussianBlur5x5_uint16", U16, U16,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur5x5_uint16(r.proc, d, s, 1.0); }, kFilter},
      {"filterGaussianBlur3x3_uint16", U16, U16,
       [](R r, D d, S s) { return vtl_ImageProc_filterGaussianBlur3x3_uint16(r.proc, d, s, 0.8); }, kFilter},
      {"filterAveraging3x3", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterAveraging3x3(r.proc, d, s); },
       kFilter},
      {"filterAveraging3x3 NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageProc_filterAveraging3x3(r.proc, d, s); }, lumaOnly(kFilter)},
      {"filterSharpen", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterSharpen(r.proc, d, s, 700); },
       kLumaFilter},
      {"filterSharpen NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_filterSharpen(r.proc, d, s, 700); },
       kLumaFilter},
      {"filterSharpen UINT8 from NV12", NV12, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterSharpen(r.proc, d, s, 700); }, kLumaFilter},
      {"filterLaplacian", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterLaplacian(r.proc, d, s); },
       kLumaFilter},
      {"filterLaplacian FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_filterLaplacian(r.proc, d, s); },
       kLumaFilter},
      {"filterAdaSharp7x7_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterAdaSharp7x7_uint8(r.proc, d, s, 1, 2, -1); }, kFilter},
      {"filterAdaSharp7x7_uint8 NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageProc_filterAdaSharp7x7_uint8(r.proc, d, s, 1, 2, -1); },
       lumaOnly(kFilter)},
      {"filterAdaSharp7x7_uint8Ycyc", U8, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc(r.proc, d, s, 1, 2, -1); }, kFilter},
      {"gaussBlur2 UINT8", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); }, kFilter},
      {"gaussBlur2 UINT16 sigma 3", U16, U16,
       [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 3); }, kWideBlur},
      // FLOAT and RGB888 take the wide passes at any sigma.
      {"gaussBlur2 FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); },
       kWideBlur},
      {"gaussBlur2 RGB888", RGB, RGB, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); },
       kWideBlur},
      {"gaussBlur2 UINT88", U88, U88, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); },
       kFilter},
      {"gaussBlur2 NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); },
       kFilter},
      {"gaussBlur2 NV21 sigma 3", NV21, NV21, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 3); },
       kWideBlur},
      {"gaussBlur2 UINT8 from NV12", NV12, U8,
       [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); }, kFilter},
      // Above the small sigma the pyramid resizes its last level to the destination, whatever its size.
      {"pgaussBlur UINT8", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, 3); },
       {.sharing = Sharing::kInPlace, .sizes = Sizes::kAny, .refusesSharing = false}},
      {"pgaussBlur NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, 3); },
       kWideBlur},
      // imageproc: box filters
      {"boxBlur", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_boxBlur(r.proc, d, s, 5); }, kSameImage},
      {"boxBlur FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_boxBlur(r.proc, d, s, 5); }, kSameImage},
      {"boxBlur NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_boxBlur(r.proc, d, s, 5); },
       lumaOnly(kSameImage)},
      {"boxBlur2", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, 5); }, kSameImage},
      {"boxBlur2 RGB888", RGB, RGB, [](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, 5); }, kSameImage},
      {"boxBlur2 NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, 5); }, kSameImage},
      {"boxBlur2 UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, 5); },
       kSameImage},
      {"boxBlur2_pass1_uint8", U8, U16,
       [](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass1_uint8(r.proc, d, s, 5); }, kDistinct, kHeight, kWidth},
      {"boxBlur2_pass2_uint8", U16, U8,
       [](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass2_uint8(r.proc, d, s, 5); }, kDistinct, kHeight, kWidth},
      {"boxBlur2_pass_uint16", U16, U16,
       [](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass_uint16(r.proc, d, s, 5); }, kDistinct, kHeight, kWidth},
      {"boxBlur2_pass_int32", I32, I32,
       [](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass_int32(r.proc, d, s, 5); }, kDistinct, kHeight, kWidth},
      {"boxBlur2_pass_float", F32, F32,
       [](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass_float(r.proc, d, s, 5); }, kDistinct, kHeight, kWidth},
      {"boxSum INT32", I32, I32, [](R r, D d, S s) { return vtl_ImageProc_boxSum(r.proc, d, s, 5); }, kSameImage},
      {"boxSum RGB161616 from RGB888", RGB, RGB16, [](R r, D d, S s) { return vtl_ImageProc_boxSum(r.proc, d, s, 5); },
       kSameImage},
      {"boxSum2 FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_boxSum2(r.proc, d, s, 5, 3); }, kSameImage},
      // imageproc: sample by sample
      {"abs UINT8 into INT32", U8, I32, [](R r, D d, S s) { return vtl_ImageProc_abs(r.proc, d, s); }, kCoveredPointwise},
      {"abs FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_abs(r.proc, d, s); }, kPointwise},
      {"add", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_add(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(U8)}},
      {"add NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_add(r.proc, d, s, r.arg(0)); },
       firstPlanes(kPointwise), 0, 0, {{.name = "second source", .format = NV12, .readPlanes = 1}}},
      {"sub UINT16", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_sub(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(U16)}},
      {"abssub UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_abssub(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(NV12)}},
      {"mul UINT16", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_mul(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(U16)}},
      {"mla FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_mla(r.proc, d, s, r.arg(0)); }, readingDst(kPointwise), 0, 0,
       {second(F32)}},
      {"div INT32", I32, I32, [](R r, D d, S s) { return vtl_ImageProc_div(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(I32)}},
      {"max FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_max(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(F32)}},
      {"min UINT16", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_min(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {second(U16)}},
      {"blend RGB888", RGB, RGB,
       [](R r, D d, S s) { return vtl_ImageProc_blend(r.proc, d, s, r.arg(0), r.arg(1)); }, kPointwise, 0, 0,
       {second(RGB), image("weights", U8)}},
      {"blend NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageProc_blend(r.proc, d, s, r.arg(0), r.arg(1)); }, kPointwise, 0, 0,
       {second(NV12), image("weights", U8)}},
      {"n_sub UINT8", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_n_sub(r.proc, d, s, 9.5f); }, kPointwise},
      {"n_subr FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_n_subr(r.proc, d, s, 9.5f); }, kPointwise},
      {"n_add UINT16", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_n_add(r.proc, d, s, 9.5f); }, kPointwise},
      {"n_mul INT32 from UINT8", U8, I32, [](R r, D d, S s) { return vtl_ImageProc_n_mul(r.proc, d, s, 3); },
       kCoveredPointwise},
      {"n_max INT32", I32, I32, [](R r, D d, S s) { return vtl_ImageProc_n_max(r.proc, d, s, 9); }, kPointwise},
      {"n_min FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_n_min(r.proc, d, s, 9); }, kPointwise},
      {"n_shift UINT16 from NV12", NV12, U16, [](R r, D d, S s) { return vtl_ImageProc_n_shift(r.proc, d, s, -3); },
       firstPlanes(kCoveredPointwise)},
      {"ImageInt32_toUint8", I32, U8, [](R r, D d, S s) { return vtl_ImageProc_ImageInt32_toUint8(r.proc, d, s, 0, 0); },
       kCoveredSeparate},
      {"ImageFloat_toUint8", F32, U8,
       [](R r, D d, S s) { return vtl_ImageProc_ImageFloat_toUint8(r.proc, d, s, -100, 100); }, kCoveredSeparate},
      {"table", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_table(r.proc, d, s, kLut, 256); }, kFilter},
      // imageproc: rank filters of its own
      {"filterRankMax3x3", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterRankMax3x3(r.proc, d, s); },
       kFilter},
      {"filterRankMin3x3 FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_filterRankMin3x3(r.proc, d, s); },
       kFilter},
      // In place is the same first byte and pitch, whatever the formats.
      {"filterRankMax5x5 UINT8 from NV12", NV12, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterRankMax5x5(r.proc, d, s); }, kFilter},
      // imageproc: sizes and geometry
      {"shrinkImage", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_shrinkImage(r.proc, d, s); }, kAnySize, 26,
       14},
      {"shrinkImage NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_shrinkImage(r.proc, d, s); },
       kAnySize, 26, 14},
      {"shrinkImage RGB888", RGB, RGB, [](R r, D d, S s) { return vtl_ImageProc_shrinkImage(r.proc, d, s); },
       kAnySize, 26, 14},
      {"shrinkImage FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_shrinkImage(r.proc, d, s); },
       kAnySize, 26, 14},
      {"shrink2", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_shrink2(r.proc, d, s); }, kCoveredPointwise,
       kWidth / 2, kHeight / 2},
      {"resizeImage", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); }, kAnySize, 30, 20},
      {"resizeImage NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); },
       kAnySize, 50, 30},
      {"resizeImage INT32", I32, I32, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); },
       kAnySize, 30, 20},
      {"resizeImage UINT88", U88, U88, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); },
       kAnySize, 30, 20},
      {"ImageProc2_resizeImage NV12", NV12, NV12,
       [](R r, D d, S s) {
         vtl_ImageProc2 proc = {r.env, r.queue};
         return vtl_ImageProc2_resizeImage(&proc, d, s);
       },
       kAnySize, 30, 20},
      {"ImageProc2_resizeImage UINT16", U16, U16,
       [](R r, D d, S s) {
         vtl_ImageProc2 proc = {r.env, r.queue};
         return vtl_ImageProc2_resizeImage(&proc, d, s);
       },
       kAnySize, 30, 20},
      {"render", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_render(r.proc, d, s, kNearIdentity); }, kAnySize},
      {"render NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_render(r.proc, d, s, kNearIdentity); },
       kAnySize},
      {"render INT32", I32, I32, [](R r, D d, S s) { return vtl_ImageProc_render(r.proc, d, s, kNearIdentity); },
       kAnySize},
      {"render_with4Points UINT16", U16, U16,
       [](R r, D d, S s) {
         const int32_t dstX[4] = {0, 0, 40 << 15, 40 << 15}, dstY[4] = {0, 24 << 15, 0, 24 << 15};
         const int32_t srcX[4] = {1 << 15, 0, 39 << 15, 38 << 15}, srcY[4] = {0, 23 << 15, 1 << 15, 24 << 15};
         return vtl_ImageProc_render_with4Points(r.proc, d, dstX, dstY, s, srcX, srcY);
       },
       kAnySize},
      {"render_wParam RGB888", RGB, RGB,
       [](R r, D d, S s) {
         const vtl_ImageProcRenderParam param = {};
         return vtl_ImageProc_render_wParam(r.proc, &param, d, s, kNearIdentity);
       },
       kAnySize},
      // imageproc: conversions and enhancement
      {"cvt UINT16 from UINT8", U8, U16, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }, kCovered},
      {"cvt UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }, kCovered},
      {"cvt FLOAT from INT32", I32, F32, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }, kCovered},
      {"cvt NV12 from FLOAT", F32, NV12, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }, kCovered},
      {"cvt copy of NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }, kFilter},
      {"cvtImageYuv420", NV12, RGB, [](R r, D d, S s) { return vtl_ImageProc_cvtImageYuv420(r.proc, d, s); },
       kCovered},
      {"cvtImageYvu420", NV21, RGB, [](R r, D d, S s) { return vtl_ImageProc_cvtImageYvu420(r.proc, d, s); },
       kCovered},
      {"cvtImageRgb888", RGB, NV12, [](R r, D d, S s) { return vtl_ImageProc_cvtImageRgb888(r.proc, d, s); },
       kCovered},
      {"enhanceImage_process NV12", NV12, NV12,
       [](R r, D d, S s) {
         const vtl_ImageProcEnhanceParam param = {100, 100, 100, 120, 1 << 15, 30000, 36000, 2, 98};
         return vtl_ImageProc_enhanceImage_process(r.proc, d, s, &param);
       },
       kInPlace},
      {"enhanceImage_process YUYV", YUYV, YUYV,
       [](R r, D d, S s) {
         const vtl_ImageProcEnhanceParam param = {100, 100, 100, 120, 1 << 15, 30000, 36000, 2, 98};
         return vtl_ImageProc_enhanceImage_process(r.proc, d, s, &param);
       },
       kInPlace},
      {"enhaceImage_Yuv420SP", NV12, NV12,
       [](R, D d, S s) {
         const vtl_Rect rect = {0, 0, d->width, d->height};
         static uint32_t recip[256];
         for (int i = 1; i < 256; ++i) recip[i] = (1u << 28) / i;
         return vtl_enhaceImage_Yuv420SP(d, s, kLut, kLut, kLut, recip, &rect, VTL_ENHANCE_FOLLOW_LUMA);
       },
       kFilter},
      // rank filters
      {"filterMax3x3", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterMax3x3(r.proc, d, s); }, kRank},
      {"filterMin3x3 UINT16", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_filterMin3x3(r.proc, d, s); }, kRank},
      {"filterMedian3x3 FLOAT", F32, F32, [](R r, D d, S s) { return vtl_ImageProc_filterMedian3x3(r.proc, d, s); },
       kRank},
      {"filterMedian3x3 RGB888", RGB, RGB, [](R r, D d, S s) { return vtl_ImageProc_filterMedian3x3(r.proc, d, s); },
       kRank},
      {"filterMedianCross INT32", I32, I32,
       [](R r, D d, S s) { return vtl_ImageProc_filterMedianCross(r.proc, d, s); }, kRank},
      {"filterMax3x3 UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_filterMax3x3(r.proc, d, s); },
       kRank},
      {"filterMedian3x3 UINT8 from YUYV", YUYV, U8,
       [](R r, D d, S s) { return vtl_ImageProc_filterMedian3x3(r.proc, d, s); }, kRank},
      // guided filter
      // The guided filter writes only its rectangle, the source's size here: a larger destination holds it, and a
      // smaller one is refused.
      {"GuidedFilter_execute", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 0); }, kGuided},
      {"GuidedFilter_execute NV12", NV12, NV12, [](R r, D d, S s) { return guided(r, d, s, 0); }, firstPlanes(kGuided)},
      {"GuidedFilter_execute_square", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 1); }, kGuided},
      {"GuidedFilter_execute_two_step", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 2); }, kGuided},
      {"GuidedFilter_execute_with_epsilon_map", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 3); }, kGuided, 0,
       0, {stretched("epsilon map", false)}},
      {"GuidedFilter_execute_two_step_lite", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 4); }, kGuided},
      {"box_blur_u8", U8, U8,
       [](R r, D d, S s) { return box_blur_u8(d, s, r.arg(0), r.arg(1), 5, 3, r.queue); }, kSameImage, 0, 0,
       {temporary("tmp", U8, true), temporary("colSum", U16, true, 0, 1)}},
      {"box_blur_u88", U88, U88,
       [](R r, D d, S s) { return box_blur_u88(d, s, r.arg(0), r.arg(1), 5, 3, r.queue); }, kSameImage, 0, 0,
       {temporary("tmp", U88, true), temporary("colSum", U16, true, 2 * kWidth, 1)}},
      {"box_blur_u16", U16, U16,
       [](R r, D d, S s) { return box_blur_u16(d, s, r.arg(0), r.arg(1), 5, 3, r.queue); }, kSameImage, 0, 0,
       {temporary("tmp", U16, true), temporary("colSum", I32, true, 0, 1)}},
      {"sum_hori UINT16 from UINT8", U8, U16, [](R r, D d, S s) { return sum_hori(d, s, 2, r.queue); }, kDistinct},
      {"sum_hori_u16_to_u32", U16, I32, [](R r, D d, S s) { return sum_hori_u16_to_u32(d, s, 2, r.queue); }, kDistinct},
      {"sum_vert_u8_to_u16", U8, U16, [](R r, D d, S s) { return sum_vert_u8_to_u16(d, s, 2, r.queue); }, kDistinct},
      {"sum_vert_u32_to_u32", I32, I32, [](R r, D d, S s) { return sum_vert_u32_to_u32(d, s, 2, r.queue); }, kDistinct},
      {"sum_sqre_u8_to_u32", U8, I32, [](R r, D d, S s) { return sum_sqre_u8_to_u32(d, s, r.arg(0), 2, r.queue); },
       kSquareSum, 0, 0, {temporary("tmp", I32, true)}},
      {"sum_sqre_u16_to_u16", U16, U16,
       [](R r, D d, S s) { return sum_sqre_u16_to_u16(d, s, r.arg(0), 2, r.queue); }, kSquareSum, 0, 0,
       {temporary("tmp", U16, true)}},
      {"sum_diag_u8_to_u16", U8, U16, [](R, D d, S s) { return sum_diag_u8_to_u16(d, s, 2); }, kDistinct},
      {"sum_diag_u16_to_u32", U16, I32, [](R, D d, S s) { return sum_diag_u16_to_u32(d, s, 2); }, kDistinct},
      {"sum_anti UINT16", U16, U16, [](R, D d, S s) { return sum_anti(d, s, 2); }, kDistinct},
      {"sum_anti_u32_to_u32", I32, I32, [](R, D d, S s) { return sum_anti_u32_to_u32(d, s, 2); }, kDistinct},
      // engine ops and denoisers
      {"blur_uint8", U8, U8, [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_blur_uint8(r.pool, r.env, d, s, 1.0); },
       kInPlace},
      {"blur_uint88", U88, U88,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_blur_uint88(r.pool, r.env, d, s, 1.0); }, kInPlace},
      {"adaSharp5x5_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(r.pool, r.env, d, s, 1, 2, 300, 2); },
       kInPlace},
      {"adaSharp5x5_uint8_withmap", U8, U8,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(r.pool, r.env, d, s, r.arg(0), 1, 2, 300, 2);
       },
       kInPlace, 0, 0, {image("map", U8)}},
      {"adaSharp7x7_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(r.pool, r.env, d, s, 1, 2, 300); },
       kInPlace},
      {"adaSharp7x7_uint8_withmap", U8, U8,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(r.pool, r.env, d, s, r.arg(0), 1, 2, 300, 2);
       },
       kInPlace, 0, 0, {image("map", U8)}},
      {"deconv_withmap", U8, U8,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_deconv_withmap(r.queue, r.env, d, s, r.arg(0), 1, 2, 300, 2);
       },
       kInPlace, 0, 0, {image("map", U8)}},
      // The table reads and writes plane 0 alone.
      {"ImageFunc_table NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_table(r.queue, d, s, kLut); },
       lumaOnly(kFilter)},
      {"ImageFunc_gamma", NV12, NV12,
       [](R r, D d, S s) {
         const double params[3] = {1.1, 0.8, 2};
         return vtl_ImageStab4ImageFunc_gamma(r.pool, d, s, params);
       },
       kFilter},
      {"ImageFunc_gammaRGB", NV12, NV12,
       [](R r, D d, S s) {
         const double curve[4] = {1, 0.9, 0.01, 0};
         return vtl_ImageStab4ImageFunc_gammaRGB(r.pool, d, s, curve, curve, curve);
       },
       kFilter},
      {"ImageFunc_shrink2", NV12, NV12, [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_shrink2(r.pool, d, s); },
       kAnySize, kWidth / 2, kHeight / 2},
      {"ImageFunc_shrink2_PEL UINT8 from NV12", NV12, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_shrink2_PEL(r.queue, d, s); }, kAnySize, kWidth / 2,
       kHeight / 2},
      {"ImageFunc_shrink4", U8, U8, [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_shrink4(r.pool, d, s); },
       kAnySize, kWidth / 4, kHeight / 4},
      {"ImageFunc_shrinkImage", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_shrinkImage(r.pool, r.queue, d, s); }, kAnySize, 14, 8},
      {"ImageStab4_shrinkPyramid", NV12, NV12,
       [](R r, D d, S s) {
         vtl_ImageStab4 engine = {};
         engine.pel = r.queue;
         engine.imageProc = *r.proc;
         return vtl_ImageStab4_shrinkPyramid(&engine, d, s);
       },
       kAnySize, 14, 8},
      {"ImageFunc_updateImage UINT8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_updateImage(r.pool, r.env, d, s, r.arg(0), r.arg(1)); },
       readingDst(kSeparate), 0, 0,
       {stretched("ratio map"), image("correction map", U8, true, kWidth / 4, kHeight / 4)}},
      {"ImageFunc_updateImage NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_updateImage(r.pool, r.env, d, s, r.arg(0), nullptr); },
       readingDst(kSeparate), 0, 0, {stretched("ratio map")}},
      {"ImageFunc_render NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_render(r.queue, r.env, d, s, kNearIdentity); }, kAnySize},
      {"ImageFunc_render UINT8 from NV12", NV12, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_render(r.queue, r.env, d, s, kNearIdentity); }, kAnySize},
      {"accumWithLuminanceCorrection", NV12, NV12,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(r.pool, r.env, d, s, nullptr, nullptr,
                                                                     kNearIdentity);
       },
       kAnySize},
      {"renderAccum", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_renderAccum(r.queue, r.env, d, s, kNearIdentity, r.arg(0)); },
       readingDst(kAnySize), 0, 0, {stretched("ratio map")}},
      {"renderAccum2", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_renderAccum2(r.queue, r.env, d, s, kNearIdentity, r.arg(0)); },
       readingDst(kAnySize), 0, 0, {stretched("ratio map")}},
      {"denoiseYPEL", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_denoiseYPEL(r.queue, d, s, r.arg(0), 2, 4, 40); }, kCovered, 0,
       0, {image("map", U8)}},
      {"denoiseYPEL NV12", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_denoiseYPEL(r.queue, d, s, r.arg(0), 0, 4, 40); },
       firstPlanes(kCovered), 0, 0, {image("map", U8)}},
      {"denoiseYPEL YUV420_PLANAR", I420, I420,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_denoiseYPEL(r.queue, d, s, r.arg(0), 0, 4, 40); },
       firstPlanes(kCovered), 0, 0, {image("map", U8)}},
      {"removeSpikePEL", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_removeSpikePEL(r.queue, d, s, r.arg(0), 30); }, kFilter, 0, 0,
       {image("map", U8)}},
      {"removeSpikePEL YUV422_PLANAR", I422, I422,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_removeSpikePEL(r.queue, d, s, r.arg(0), 30); }, kLumaFilter,
       0, 0, {image("map", U8)}},
      // Only the chroma planes are read and written, and only they must not meet: either luma may lie over the other
      // image's chroma, and the lumas over each other.
      {"denoiseUVPEL", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4Denoiser_denoiseUVPEL(r.queue, d, s, r.arg(0), r.arg(1), 40, 40); },
       {.sizes = Sizes::kSmaller, .writtenPlanes = 0b10, .readPlanes = 0b10}, 0, 0,
       {{.name = "guide", .format = U8, .width = kWidth / 2, .height = kHeight / 2, .takesSmaller = true},
        image("map", U8)}},
      // image: copies
      // A shared plane 0 is left alone, and other shared bytes are refused.
      {"Image_copy", U8, U8, [](R, D d, S s) { return vtl_Image_copy(d, s); }, {.sharing = Sharing::kLeftAlone}},
      {"Image_copy NV12", NV12, NV12, [](R, D d, S s) { return vtl_Image_copy(d, s); },
       {.sharing = Sharing::kLeftAlone}},
      {"Image_partialCopy FLOAT", F32, F32,
       [](R, D d, S s) {
         const vtl_Rect rect = {2, 2, 30, 20};
         return vtl_Image_partialCopy(d, s, 4, 2, &rect);
       },
       // Only the rectangle is written: the rest keeps what the destination held. A shared plane 0 copies nothing.
       // Both rectangles are taken as the library's own views, which need rows that run downward: an image with upward
       // rows is refused, even where it shares no byte with the other.
       {.sharing = Sharing::kLeftAlone,
        .sizes = Sizes::kEither,
        .readsDestination = true,
        .refusesSharing = false,
        .takesUpwardRows = false}},
      // tracking
      {"ImageUint8_calcLocalY", U8, U8, [](R, D d, S s) { return vtl_ImageUint8_calcLocalY(d, s); },
       {.sharing = Sharing::kAny}},
      {"FeatTrackerUtil_shrinkImage", NV12, U8,
       [](R r, D d, S s) {
         const vtl_Rect roi = {2, 2, 38, 22};
         return vtl_FeatTrackerUtil_shrinkImage(d, s, &roi, 2 << 15, r.pool);
       },
       kConverter, 18, 10},
      {"FeatTrackerUtil_shrinkImage at a fraction", U8, U8,
       [](R r, D d, S s) {
         const vtl_Rect roi = {1, 1, 40, 24};
         return vtl_FeatTrackerUtil_shrinkImage(d, s, &roi, 3 << 14, r.pool);
       },
       kConverter, 24, 14},
  };
  for (Row& row : converterRows()) table.push_back(std::move(row));
  return table;
}

/// The converters by name: the plain form, and the one with the whole source as its rectangle.
using Converter = vtl_Status (*)(vtl_Image*, const vtl_Image*);
using RectConverter = vtl_Status (*)(vtl_Image*, const vtl_Image*, vtl_Rect*);

Row converter(const char* name, Converter convert, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to, [convert](R, D d, S s) { return convert(d, s); }, kConverter};
}
Row converter(const char* name, RectConverter convert, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to,
          [convert](R, D d, S s) {
            vtl_Rect rect = {0, 0, s->width, s->height};
            return convert(d, s, &rect);
          },
          kConverter};
}

std::vector<Row> converterRows() {
  return {
      converter("ImageRgb888_toYuv422Planar", vtl_ImageRgb888_toYuv422Planar, RGB, I422),
      converter("ImageRgb888_toYuv422Planar_withRect", vtl_ImageRgb888_toYuv422Planar_withRect, RGB, I422),
      converter("ImageRgb888_toYuv422Semiplanar_inRect", vtl_ImageRgb888_toYuv422Semiplanar_inRect, RGB, NV16),
      converter("ImageRgb888_toYvu422Semiplanar", vtl_ImageRgb888_toYvu422Semiplanar, RGB, NV61),
      converter("ImageRgb888_toYuv420Planar", vtl_ImageRgb888_toYuv420Planar, RGB, I420),
      converter("ImageRgb888_toYuv420Planar_withRect", vtl_ImageRgb888_toYuv420Planar_withRect, RGB, I420),
      converter("ImageRgb888_toYuv420Semiplanar", vtl_ImageRgb888_toYuv420Semiplanar, RGB, NV12),
      converter("ImageRgb888_toYuv420Semiplanar_inRect", vtl_ImageRgb888_toYuv420Semiplanar_inRect, RGB, NV12),
      converter("ImageRgb888_toYvu420Semiplanar", vtl_ImageRgb888_toYvu420Semiplanar, RGB, NV21),
      converter("ImageRgb888_toYuv422Interleaved", vtl_ImageRgb888_toYuv422Interleaved, RGB, YUYV),
      converter("ImageRgb888_toYuv422Interleaved_withRect", vtl_ImageRgb888_toYuv422Interleaved_withRect, RGB, YUYV),
      converter("ImageUint8888_toYuv422Interleaved", vtl_ImageUint8888_toYuv422Interleaved, RGBA, YUYV),
      converter("ImageRgb565_toYuv422Interleaved", vtl_ImageRgb565_toYuv422Interleaved, RGB565, YUYV),
      converter("ImageUint8888_toYuv422Planar", vtl_ImageUint8888_toYuv422Planar, RGBA, I422),
      converter("ImageUint8888_toYuv422Semiplanar", vtl_ImageUint8888_toYuv422Semiplanar, RGBA, NV16),
      converter("ImageUint8888_toYvu422Semiplanar", vtl_ImageUint8888_toYvu422Semiplanar, RGBA, NV61),
      converter("ImageUint8888_toYuv420Planar", vtl_ImageUint8888_toYuv420Planar, RGBA, I420),
      converter("ImageUint8888_toYuv420Semiplanar", vtl_ImageUint8888_toYuv420Semiplanar, RGBA, NV12),
      converter("ImageUint8888_toYvu420Semiplanar", vtl_ImageUint8888_toYvu420Semiplanar, RGBA, NV21),
      converter("ImageRgb888_toYuv444Interleaved", vtl_ImageRgb888_toYuv444Interleaved, RGB, YUV444),
      converter("ImageRgb888_toYuv444Planar", vtl_ImageRgb888_toYuv444Planar, RGB, I444),
      converter("ImageUint8888_toYuv444Interleaved", vtl_ImageUint8888_toYuv444Interleaved, RGBA, YUV444),
      converter("ImageUint8888_toYuv444Planar", vtl_ImageUint8888_toYuv444Planar, RGBA, I444),
      converter("ImageRgb888_toRgb565", vtl_ImageRgb888_toRgb565, RGB, RGB565),
      converter("ImageRgb888_toRgb565_withRect", vtl_ImageRgb888_toRgb565_withRect, RGB, RGB565),
      converter("ImageRgb888_toUint8888", vtl_ImageRgb888_toUint8888, RGB, RGBA),
      converter("ImageRgb888_toUint8888_inRect", vtl_ImageRgb888_toUint8888_inRect, RGB, RGBA),
      converter("ImageYuv420Planar_toRgb888", vtl_ImageYuv420Planar_toRgb888, I420, RGB),
      converter("ImageYuv420Planar_toRgb888_withRect", vtl_ImageYuv420Planar_toRgb888_withRect, I420, RGB),
      converter("ImageYuv420Semiplanar_toRgb888", vtl_ImageYuv420Semiplanar_toRgb888, NV12, RGB),
      converter("ImageYuv420Semiplanar_toRgb888_inRect", vtl_ImageYuv420Semiplanar_toRgb888_inRect, NV12, RGB),
      converter("ImageYvu420Semiplanar_toRgb888", vtl_ImageYvu420Semiplanar_toRgb888, NV21, RGB),
      converter("ImageYvu420Semiplanar_toUint8888", vtl_ImageYvu420Semiplanar_toUint8888, NV21, RGBA),
      converter("ImageYvu420Semiplanar_toUint8888_withRect", vtl_ImageYvu420Semiplanar_toUint8888_withRect, NV21, RGBA),
      converter("ImageYuv420Semiplanar_toUint8888", vtl_ImageYuv420Semiplanar_toUint8888, NV12, RGBA),
      converter("ImageYuv444Interleaved_toRgb888", vtl_ImageYuv444Interleaved_toRgb888, YUV444, RGB),
      converter("ImageYuv444Interleaved_toRgb888_inRect", vtl_ImageYuv444Interleaved_toRgb888_inRect, YUV444, RGB),
      converter("ImageYuv420Planar_toUint8888", vtl_ImageYuv420Planar_toUint8888, I420, RGBA),
      converter("ImageYuv422Interleaved_toRgb888", vtl_ImageYuv422Interleaved_toRgb888, YUYV, RGB),
      converter("ImageYuv422Interleaved_toUint8888", vtl_ImageYuv422Interleaved_toUint8888, YUYV, RGBA),
      converter("ImageYvu422Semiplanar_toRgb888", vtl_ImageYvu422Semiplanar_toRgb888, NV61, RGB),
      converter("ImageYvu422Semiplanar_toUint8888", vtl_ImageYvu422Semiplanar_toUint8888, NV61, RGBA),
      converter("ImageYuv444Planar_toRgb888", vtl_ImageYuv444Planar_toRgb888, I444, RGB),
      converter("ImageYuv422Planar_toRgb888", vtl_ImageYuv422Planar_toRgb888, I422, RGB),
      converter("ImageYuv422Planar_toUint8888", vtl_ImageYuv422Planar_toUint8888, I422, RGBA),
      converter("ImageYuv422Semiplanar_toRgb888", vtl_ImageYuv422Semiplanar_toRgb888, NV16, RGB),
      converter("ImageYuv422Semiplanar_toUint8888", vtl_ImageYuv422Semiplanar_toUint8888, NV16, RGBA),
      converter("ImageRgb565_toUint8888", vtl_ImageRgb565_toUint8888, RGB565, RGBA),
      converter("ImageUint8888_toRgb888", vtl_ImageUint8888_toRgb888, RGBA, RGB),
      converter("ImageUint8888_toRgb565", vtl_ImageUint8888_toRgb565, RGBA, RGB565),
      converter("ImageRgb565_toRgb888", vtl_ImageRgb565_toRgb888, RGB565, RGB),
      converter("ImageRgb161616_toRgb888", vtl_ImageRgb161616_toRgb888, RGB16, RGB),
      converter("ImageRgb888_toRgb161616", vtl_ImageRgb888_toRgb161616, RGB, RGB16),
      converter("ImageUint16_toUint8", vtl_ImageUint16_toUint8, U16, U8),
      converter("ImageUint8_toUint16", vtl_ImageUint8_toUint16, U8, U16),
      converter("Image_conv_toRgb565", vtl_Image_conv_toRgb565, RGBA, RGB565),
      converter("Image_conv_toRgb565_withRect", vtl_Image_conv_toRgb565_withRect, RGB, RGB565),
      converter("Image_conv_toRgb888", vtl_Image_conv_toRgb888, NV12, RGB),
      converter("Image_conv_toRgb888_inRect", vtl_Image_conv_toRgb888_inRect, I420, RGB),
      converter("Image_conv_toRgb888 from RGB161616", vtl_Image_conv_toRgb888, RGB16, RGB),
      converter("Image_conv_toUint8888", vtl_Image_conv_toUint8888, YUYV, RGBA),
      converter("Image_conv_toUint8888_withRect", vtl_Image_conv_toUint8888_withRect, RGB, RGBA),
      converter("Image_conv_toYuv422Interleaved", vtl_Image_conv_toYuv422Interleaved, RGB565, YUYV),
      converter("Image_conv_toYuv422Interleaved_inRect", vtl_Image_conv_toYuv422Interleaved_inRect, RGB, YUYV),
      converter("Image_conv_toYuv422Planar", vtl_Image_conv_toYuv422Planar, RGBA, I422),
      converter("Image_conv_toYuv422Semiplanar", vtl_Image_conv_toYuv422Semiplanar, RGB, NV16),
      converter("Image_conv_toYvu422Semiplanar_withRect", vtl_Image_conv_toYvu422Semiplanar_withRect, RGB, NV61),
      converter("Image_conv_toYuv420Planar", vtl_Image_conv_toYuv420Planar, RGBA, I420),
      converter("Image_conv_toYuv420Semiplanar", vtl_Image_conv_toYuv420Semiplanar, RGB, NV12),
      converter("Image_conv_toYvu420Semiplanar_inRect", vtl_Image_conv_toYvu420Semiplanar_inRect, RGB, NV21),
      converter("Image_conv_toRgb161616", vtl_Image_conv_toRgb161616, RGB, RGB16),
      converter("Image_conv_toUint8", vtl_Image_conv_toUint8, U16, U8),
      converter("Image_conv_toUint16", vtl_Image_conv_toUint16, U8, U16),
  };
}

/// An operation that makes its destination an owned image.
struct OwnedRow {
  std::string name;
  vtl_ImageFormat srcFormat;
  vtl_ImageFormat dstFormat;  // the empty destination's, which some keep
  Operation operation;
  bool inPlace = false;  // the destination may be the source
};

void PrintTo(const OwnedRow& row, std::ostream* out) { *out << row.name; }

using Shrink = vtl_Status (*)(vtl_Image*, const vtl_Image*, const vtl_Rect*, int32_t);
OwnedRow shrink(const char* name, Shrink shrink, vtl_ImageFormat from, int32_t factor = 2) {
  return {name, from, U8, [shrink, factor](R, D d, S s) {
            const vtl_Rect rect = {1, 2, s->width - 1, s->height};
            return shrink(d, s, &rect, factor);
          }};
}
OwnedRow owned(const char* name, Converter convert, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to, [convert](R, D d, S s) { return convert(d, s); }};
}
using Mosaic = void (*)(vtl_Image*, const vtl_Image*, int32_t, int32_t, int32_t, int32_t);
OwnedRow mosaic(const char* name, Mosaic mosaic, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to, [mosaic, to](R, D d, S s) {
            mosaic(d, s, 0, 1, 4, 5);
            // It returns nothing: a destination that is not the mosaic of the source's cells stands for a refusal.
            const bool made =
                d->plane0 && d->format == to && d->width == s->width / 2 * 2 && d->height == s->height / 2 * 2;
            return made ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
          }};
}

constexpr vtl_ImageFormat BAYER8 = VTL_FORMAT_BAYER8_GRBG, BAYER10 = VTL_FORMAT_BAYER10_UNPACKED_RGGB,
                          PACKED10 = VTL_FORMAT_BAYER10_M8L2PACKED_BGGR, BAYER12 = VTL_FORMAT_BAYER12_UNPACKED_GBRG,
                          BAYER16 = VTL_FORMAT_BAYER16_RGGB;

std::vector<OwnedRow> ownedRows() {
  return {
      shrink("Image_toYUint8Shrink NV12", vtl_Image_toYUint8Shrink, NV12),
      shrink("Image_toYUint8Shrink BAYER16 by 3", vtl_Image_toYUint8Shrink, BAYER16, 3),
      shrink("ImageUint8_toYUint8Shrink", vtl_ImageUint8_toYUint8Shrink, U8),
      shrink("ImageYuvPlanarSemiplanar_toYUint8Shrink", vtl_ImageYuvPlanarSemiplanar_toYUint8Shrink, I420, 4),
      shrink("ImageRgb565_toYUint8Shrink", vtl_ImageRgb565_toYUint8Shrink, RGB565),
      shrink("ImageRgb888_toYUint8Shrink", vtl_ImageRgb888_toYUint8Shrink, RGB, 3),
      shrink("ImageUint8888_toYUint8Shrink", vtl_ImageUint8888_toYUint8Shrink, RGBA),
      shrink("ImageYuv444Planar_toYUint8Shrink", vtl_ImageYuv444Planar_toYUint8Shrink, I444, 3),
      shrink("ImageYuv422Interleaved_toYUint8Shrink", vtl_ImageYuv422Interleaved_toYUint8Shrink, YUYV),
      shrink("ImageYuv444Interleaved_toYUint8Shrink", vtl_ImageYuv444Interleaved_toYUint8Shrink, YUV444),
      shrink("ImageBayer8_toYUint8Shrink", vtl_ImageBayer8_toYUint8Shrink, BAYER8),
      shrink("ImageBayer10M8L2Packed_toYUint8Shrink", vtl_ImageBayer10M8L2Packed_toYUint8Shrink, PACKED10),
      shrink("ImageBayer10Unpacked_toYUint8Shrink", vtl_ImageBayer10Unpacked_toYUint8Shrink, BAYER10),
      shrink("ImageBayer12Unpacked_toYUint8Shrink", vtl_ImageBayer12Unpacked_toYUint8Shrink, BAYER12, 5),
      shrink("ImageBayer16_toYUint8Shrink", vtl_ImageBayer16_toYUint8Shrink, BAYER16),
      {"ImageBayerUnpacked_toYUint8Shrink", BAYER16, U8,
       [](R, D d, S s) {
         const vtl_Rect rect = {0, 0, s->width, s->height};
         return vtl_ImageBayerUnpacked_toYUint8Shrink(d, s, &rect, 2, 1, 4);
       }},
      owned("ImageBayer8_toRgb888", vtl_ImageBayer8_toRgb888, BAYER8, RGB),
      owned("ImageBayer16_toRgb888", vtl_ImageBayer16_toRgb888, BAYER12, RGB),
      {"ImageBayer16_toRgb888WithParam", BAYER16, RGB,
       [](R, D d, S s) {
         vtl_ImageBayer16ConvParam param;
         vtl_ImageBayer16ConvParam_init(&param);
         param.gain[1] = 3 << 14;
         return vtl_ImageBayer16_toRgb888WithParam(d, s, &param);
       }},
      owned("ImageRgb888_toBayer8", vtl_ImageRgb888_toBayer8, RGB, BAYER8),
      owned("ImageRgb888_toBayer16", vtl_ImageRgb888_toBayer16, RGB, BAYER16),
      owned("ImageYuv444Interleaved_toBayer8", vtl_ImageYuv444Interleaved_toBayer8, YUV444, BAYER8),
      owned("Image_conv_Rgb888ToBayer16", vtl_Image_conv_Rgb888ToBayer16, RGB, BAYER16),
      mosaic("ImageRgb888_toBayer8_mosaic", vtl_ImageRgb888_toBayer8_mosaic, RGB, BAYER8),
      mosaic("ImageRgb888_toBayer16_mosaic", vtl_ImageRgb888_toBayer16_mosaic, RGB, BAYER16),
      mosaic("ImageYuv444Interleaved_toBayer8_mosaic", vtl_ImageYuv444Interleaved_toBayer8_mosaic, YUV444, BAYER8),
      mosaic("Image_conv_Rgb888ToBayer16_mosaic", vtl_Image_conv_Rgb888ToBayer16_mosaic, RGB, BAYER16),
      owned("Image_conv_toBayer8", vtl_Image_conv_toBayer8, RGB, BAYER8),
      owned("Image_conv_toBayer16", vtl_Image_conv_toBayer16, RGB, BAYER16),
      owned("Image_conv_toRgb888 from BAYER16", vtl_Image_conv_toRgb888, BAYER16, RGB),
      owned("Image_conv_toRgb888 from BAYER8", vtl_Image_conv_toRgb888, BAYER8, RGB),
      {"calcFeatImage", U8, I32, [](R, D d, S s) { return vtl_calcFeatImage(d, s, 2, 2, 4); }},
      {"ImageUint8_normForMvecDetect", U8, U8, [](R, D d, S s) { return vtl_ImageUint8_normForMvecDetect(d, s); },
       true},
      {"ImageUint8_shrink2ForMvecDetect", U8, U8,
       [](R, D d, S s) { return vtl_ImageUint8_shrink2ForMvecDetect(d, s); }},
      {"FeatTrackerUtil_normalizeImage", U8, U8,
       [](R r, D d, S s) { return vtl_FeatTrackerUtil_normalizeImage(d, s, nullptr, nullptr, 8, r.pool); }, true},
      {"FeatTrackerUtil_shrink2ForMvecDetect", U8, U8,
       [](R r, D d, S s) { return vtl_FeatTrackerUtil_shrink2ForMvecDetect(d, s, r.pool); }},
  };
}

class OwnedDestinations : public testing::TestWithParam<OwnedRow> {};

TEST_P(OwnedDestinations, TakeTheLayoutsThatApply) {
  const OwnedRow& row = GetParam();
  expectOwnedDestination(row.operation, randomImage(kWidth, kHeight, row.srcFormat, 0, 7), row.dstFormat, row.inPlace);
}

class Operations : public testing::TestWithParam<Row> {};

TEST_P(Operations, TakeEveryLayoutTheirHeadersAllow) {
  const Row& row = GetParam();
  const TestImage src = randomImage(row.srcWidth, row.srcHeight, row.srcFormat, 0, 7);
  const TestImage dst(row.dstWidth ? row.dstWidth : row.srcWidth, row.dstHeight ? row.dstHeight : row.srcHeight,
                      row.dstFormat);
  expectEveryLayout(row.operation, dst, src, row.rules, row.arguments);
}

// Rows of every kind whose sizes follow the source's, again at odd sides: 4:2:0 chroma then rounds up, and a last
// column or row stands alone. Not interleaved 4:2:2 in place, whose last pair holds a luma byte past the width that
// an operation may leave as it was.
const std::vector<std::string> kAtOddSides = {
    "filterGaussianBlur7x7_uint8 NV12",
    "filterSharpen NV12",
    "gaussBlur2 NV12",
    "gaussBlur2 NV21 sigma 3",
    "pgaussBlur NV12",
    "boxBlur2 NV12",
    "add NV12",
    "abssub UINT8 from NV12",
    "blend NV12",
    "n_shift UINT16 from NV12",
    "filterRankMax5x5 UINT8 from NV12",
    "cvt copy of NV12",
    "cvtImageYuv420",
    "cvtImageRgb888",
    "enhanceImage_process NV12",
    "enhaceImage_Yuv420SP",
    "filterMedian3x3 RGB888",
    "GuidedFilter_execute NV12",
    "box_blur_u8",
    "sum_sqre_u8_to_u32",
    "sum_anti UINT16",
    "blur_uint8",
    "adaSharp5x5_uint8_withmap",
    "ImageFunc_gamma",
    "ImageFunc_updateImage NV12",
    "renderAccum",
    "denoiseYPEL NV12",
    "removeSpikePEL YUV422_PLANAR",
    "denoiseUVPEL",
    "Image_copy NV12",
    "ImageUint8_calcLocalY",
    "ImageYuv420Semiplanar_toRgb888",
    "ImageRgb888_toYuv420Semiplanar",
    "ImageYuv422Interleaved_toRgb888",
};
constexpr int kOddWidth = 41, kOddHeight = 23;

/// The table, and the rows named above again at odd sides.
std::vector<Row> withOddSides(std::vector<Row> table) {
  const size_t count = table.size();
  for (size_t i = 0; i < count; ++i) {
    if (std::find(kAtOddSides.begin(), kAtOddSides.end(), table[i].name) == kAtOddSides.end()) continue;
    Row row = table[i];
    row.name += " at " + std::to_string(kOddWidth) + "x" + std::to_string(kOddHeight);
    row.srcWidth = kOddWidth, row.srcHeight = kOddHeight;
    table.push_back(std::move(row));
  }
  return table;
}

TEST(OddSides, NameRowsWhoseSizesFollowTheSource) {
  const std::vector<Row> table = rows();
  for (const std::string& name : kAtOddSides) {
    const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.name == name; });
    ASSERT_NE(row, table.end()) << name;
    EXPECT_TRUE(row->dstWidth == 0 && row->dstHeight == 0) << name;
    for (const Argument& argument : row->arguments) {
      EXPECT_TRUE(argument.width == 0 || argument.takesSmaller) << name << ", " << argument.name;
    }
  }
}

template <class AnyRow>
std::string nameOf(const testing::TestParamInfo<AnyRow>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Operations, testing::ValuesIn(withOddSides(rows())), nameOf<Row>);
INSTANTIATE_TEST_SUITE_P(Table, OwnedDestinations, testing::ValuesIn(ownedRows()), nameOf<OwnedRow>);

}  // namespace
}  // namespace vtl::test
