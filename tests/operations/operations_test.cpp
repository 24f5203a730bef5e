// Every operation from a source into a destination, one row each, through every layout of their buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/descriptor_harness.h"
#include "support/edge_harness.h"
#include "support/operation_harness.h"
#include "vantil/engine/denoise/denoiser.h"
#include "vantil/engine/denoise/second_denoiser.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/engine/ops/difference.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/ops/shrink.h"
#include "vantil/engine/ops/update.h"
#include "vantil/engine/ops/warp.h"
#include "vantil/engine/steps.h"
#include "vantil/guidedfilter/box_blur.h"
#include "vantil/guidedfilter/coefficients.h"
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
#include "vantil/imageproc/fill.h"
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
  // At the row's own sizes, the status that the header gives for its parameters; none where it says nothing, and the
  // call need only give the same status every time.
  std::optional<vtl_Status> status = std::nullopt;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

/// Another image of a call: of the destination's size unless given, refused where it shares bytes with the
/// destination's written planes unless `sharing` takes them as separate images would.
Argument image(const char* name, vtl_ImageFormat format, bool refusesSharing = true, int width = 0, int height = 0) {
  return {.name = name, .format = format, .width = width, .height = height, .refusesSharing = refusesSharing};
}
/// A second source, which may also be the destination itself.
Argument second(vtl_ImageFormat format) {
  Argument b = image("second source", format);
  b.inPlace = true;
  return b;
}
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

vtl_Status guidedWith(R r, D d, S s, int kind, int32_t window, float eps, uint32_t shrink);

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
             : kind == 4 ? vtl_GuidedFilter_execute_two_step_lite(&filter, d, src, 9, 50, 100)
                         : vtl_GuidedFilter_execute_first_step(&filter, d, src, 9, 50);
  }
  // The second half works on the images of the first.
  if (kind == 5 && status == VTL_STATUS_OK) status = vtl_GuidedFilter_execute_second_step(&filter, d, src, 9, 100);
  vtl_destruct_GuidedFilter(&filter);
  return status;
}

/// The second denoiser on the runtime's workers, from the source frame `r.arg(0)` into `d`, with `s` as its map.
vtl_Status reduceNoise2(R r, D d, S s, const vtl_ImageStab4Denoiser2Params& params) {
  vtl_ImageStab4Denoiser2 denoiser;
  vtl_construct_ImageStab4Denoiser2(&denoiser, r.env);
  denoiser.executor = r.pool;
  vtl_ImageStab4Denoiser2_setPel(&denoiser, r.queue);
  return vtl_ImageStab4Denoiser2_reduceNoise(&denoiser, d, r.arg(0), s, &params);
}

std::vector<Row> converterRows();
std::vector<Row> moreConverterRows();
std::vector<Row> windowSumRows();
std::vector<Row> coefficientRows();
std::vector<Row> otherImageRows();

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
      // The two orders of 4:2:0 are blurred plane by plane alike, and in place is the same planes.
      {"pgaussBlur NV21 from NV12", NV12, NV21,
       [](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, 3); }, kWideBlur},
      {"pgaussBlur NV12 from NV21 sigma 1.2", NV21, NV12,
       [](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, 1.2); }, kFilter},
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
      // The second frame has chroma, which the destination lacks, so it cannot be the destination itself.
      {"abssub UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_abssub(r.proc, d, s, r.arg(0)); }, kPointwise, 0, 0,
       {image("second source", NV12)}},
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
      {"blendImageWrapper RGB888", RGB, RGB,
       [](R r, D d, S s) {
         vtl_ImageProcBlendTask task = {r.proc, d, s, r.arg(0), r.arg(1)};
         return vtl_ImageProc_blendImageWrapper(&task);
       },
       kPointwise, 0, 0, {second(RGB), image("weights", U8, true, 3 * kWidth, kHeight)}},
      {"blendImageWrapper NV12", NV12, NV12,
       [](R r, D d, S s) {
         vtl_ImageProcBlendTask task = {r.proc, d, s, r.arg(0), r.arg(1)};
         return vtl_ImageProc_blendImageWrapper(&task);
       },
       kPointwise, 0, 0, {second(NV12), image("weights", U8)}},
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
      // At one size a resize copies: in place, or apart.
      {"resizeImage NV12 at one size", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); },
       {.sharing = Sharing::kInPlace, .sizes = Sizes::kAny}},
      {"resizeImage UINT16 at one size", U16, U16, [](R r, D d, S s) { return vtl_ImageProc_resizeImage(r.proc, d, s); },
       {.sharing = Sharing::kInPlace, .sizes = Sizes::kAny}},
      {"ImageProc2_resizeImage NV12 at one size", NV12, NV12,
       [](R r, D d, S s) {
         vtl_ImageProc2 proc = {r.env, r.queue};
         return vtl_ImageProc2_resizeImage(&proc, d, s);
       },
       {.sharing = Sharing::kInPlace, .sizes = Sizes::kAny}},
      {"ImageProc2_resizeImage UINT16 at one size", U16, U16,
       [](R r, D d, S s) {
         vtl_ImageProc2 proc = {r.env, r.queue};
         return vtl_ImageProc2_resizeImage(&proc, d, s);
       },
       {.sharing = Sharing::kInPlace, .sizes = Sizes::kAny}},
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
      // Where the call only copies, the map must still have its plane.
      {"GuidedFilter_execute_with_epsilon_map at window 1", U8, U8,
       [](R r, D d, S s) { return guidedWith(r, d, s, 3, 1, 100, 1); }, kGuided, 0, 0,
       {stretched("epsilon map", false)}},
      {"GuidedFilter_execute_with_epsilon_map at eps 0", U8, U8,
       [](R r, D d, S s) { return guidedWith(r, d, s, 3, 9, 0, 1); }, kGuided, 0, 0,
       {stretched("epsilon map", false)}},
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
      {"ImageFunc_blur_uint8", U8, U8, [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_blur_uint8(r.pool, r.env, d, s, 1.0); },
       kInPlace},
      {"ImageFunc_blur_uint88", U88, U88,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_blur_uint88(r.pool, r.env, d, s, 1.0); }, kInPlace},
      {"ImageFunc_adaSharp5x5_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(r.pool, r.env, d, s, 1, 2, 300, 2); },
       kInPlace},
      {"ImageFunc_adaSharp5x5_uint8_withmap", U8, U8,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(r.pool, r.env, d, s, r.arg(0), 1, 2, 300, 2);
       },
       kInPlace, 0, 0, {image("map", U8)}},
      {"ImageFunc_adaSharp7x7_uint8", U8, U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(r.pool, r.env, d, s, 1, 2, 300); },
       kInPlace},
      {"ImageFunc_adaSharp7x7_uint8_withmap", U8, U8,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(r.pool, r.env, d, s, r.arg(0), 1, 2, 300, 2);
       },
       kInPlace, 0, 0, {image("map", U8)}},
      {"ImageFunc_deconv_withmap", U8, U8,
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
      {"ImageFunc_accumWithLuminanceCorrection", NV12, NV12,
       [](R r, D d, S s) {
         return vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(r.pool, r.env, d, s, nullptr, nullptr,
                                                                     kNearIdentity);
       },
       kAnySize},
      {"ImageFunc_renderAccum", NV12, NV12,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_renderAccum(r.queue, r.env, d, s, kNearIdentity, r.arg(0)); },
       readingDst(kAnySize), 0, 0, {stretched("ratio map")}},
      {"ImageFunc_renderAccum2", NV12, NV12,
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
      // The lumas of two frames: the chroma is neither read nor written, but must be there.
      {"ImageUint8_calcLocalY NV12", NV12, NV12, [](R, D d, S s) { return vtl_ImageUint8_calcLocalY(d, s); },
       firstPlanes({.sharing = Sharing::kAny})},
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
  for (auto more : {converterRows, moreConverterRows, windowSumRows, coefficientRows, otherImageRows}) {
    for (Row& row : more()) table.push_back(std::move(row));
  }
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

/// The other form of each pair of converters above, and those that have no other row. What a converter writes may not
/// share a byte with what it reads.
std::vector<Row> moreConverterRows() {
  const auto walker = [](Row row) {
    row.rules = {.sizes = Sizes::kEither};
    return row;
  };
  return {
      walker(converter("ImageRgb888_toYuv422Planar_inRect", vtl_ImageRgb888_toYuv422Planar_inRect, RGB, I422)),
      walker(converter("ImageRgb888_toYuv422Semiplanar", vtl_ImageRgb888_toYuv422Semiplanar, RGB, NV16)),
      walker(
          converter("ImageRgb888_toYuv422Semiplanar_withRect", vtl_ImageRgb888_toYuv422Semiplanar_withRect, RGB, NV16)),
      walker(
          converter("ImageRgb888_toYvu422Semiplanar_withRect", vtl_ImageRgb888_toYvu422Semiplanar_withRect, RGB, NV61)),
      walker(converter("ImageRgb888_toYvu422Semiplanar_inRect", vtl_ImageRgb888_toYvu422Semiplanar_inRect, RGB, NV61)),
      walker(converter("ImageRgb888_toYuv420Planar_inRect", vtl_ImageRgb888_toYuv420Planar_inRect, RGB, I420)),
      walker(
          converter("ImageRgb888_toYuv420Semiplanar_withRect", vtl_ImageRgb888_toYuv420Semiplanar_withRect, RGB, NV12)),
      walker(
          converter("ImageRgb888_toYvu420Semiplanar_withRect", vtl_ImageRgb888_toYvu420Semiplanar_withRect, RGB, NV21)),
      walker(converter("ImageRgb888_toYvu420Semiplanar_inRect", vtl_ImageRgb888_toYvu420Semiplanar_inRect, RGB, NV21)),
      walker(
          converter("ImageRgb888_toYuv422Interleaved_inRect", vtl_ImageRgb888_toYuv422Interleaved_inRect, RGB, YUYV)),
      walker(converter("ImageRgb888_toRgb565_inRect", vtl_ImageRgb888_toRgb565_inRect, RGB, RGB565)),
      walker(converter("ImageRgb888_toUint8888_withRect", vtl_ImageRgb888_toUint8888_withRect, RGB, RGBA)),
      walker(converter("ImageYuv420Planar_toRgb888_inRect", vtl_ImageYuv420Planar_toRgb888_inRect, I420, RGB)),
      walker(
          converter("ImageYuv420Semiplanar_toRgb888_withRect", vtl_ImageYuv420Semiplanar_toRgb888_withRect, NV12, RGB)),
      walker(
          converter("ImageYvu420Semiplanar_toRgb888_withRect", vtl_ImageYvu420Semiplanar_toRgb888_withRect, NV21, RGB)),
      walker(converter("ImageYvu420Semiplanar_toRgb888_inRect", vtl_ImageYvu420Semiplanar_toRgb888_inRect, NV21, RGB)),
      walker(converter("ImageYvu420Semiplanar_toUint8888_inRect", vtl_ImageYvu420Semiplanar_toUint8888_inRect, NV21,
                       RGBA)),
      walker(converter("ImageYuv420Semiplanar_toUint8888_withRect", vtl_ImageYuv420Semiplanar_toUint8888_withRect, NV12,
                       RGBA)),
      walker(converter("ImageYuv420Semiplanar_toUint8888_inRect", vtl_ImageYuv420Semiplanar_toUint8888_inRect, NV12,
                       RGBA)),
      walker(converter("ImageYuv444Interleaved_toRgb888_withRect", vtl_ImageYuv444Interleaved_toRgb888_withRect, YUV444,
                       RGB)),
      walker(converter("Image_conv_toRgb565_inRect", vtl_Image_conv_toRgb565_inRect, RGB, RGB565)),
      walker(converter("Image_conv_toRgb888_withRect", vtl_Image_conv_toRgb888_withRect, NV21, RGB)),
      walker(converter("Image_conv_toUint8888_inRect", vtl_Image_conv_toUint8888_inRect, RGB, RGBA)),
      walker(
          converter("Image_conv_toYuv422Interleaved_withRect", vtl_Image_conv_toYuv422Interleaved_withRect, RGB, YUYV)),
      walker(converter("Image_conv_toYuv422Planar_withRect", vtl_Image_conv_toYuv422Planar_withRect, RGB, I422)),
      walker(converter("Image_conv_toYuv422Planar_inRect", vtl_Image_conv_toYuv422Planar_inRect, RGB, I422)),
      walker(
          converter("Image_conv_toYuv422Semiplanar_withRect", vtl_Image_conv_toYuv422Semiplanar_withRect, RGB, NV16)),
      walker(converter("Image_conv_toYuv422Semiplanar_inRect", vtl_Image_conv_toYuv422Semiplanar_inRect, RGB, NV16)),
      walker(converter("Image_conv_toYvu422Semiplanar", vtl_Image_conv_toYvu422Semiplanar, RGBA, NV61)),
      walker(converter("Image_conv_toYvu422Semiplanar_inRect", vtl_Image_conv_toYvu422Semiplanar_inRect, RGB, NV61)),
      walker(converter("Image_conv_toYuv420Planar_withRect", vtl_Image_conv_toYuv420Planar_withRect, RGB, I420)),
      walker(converter("Image_conv_toYuv420Planar_inRect", vtl_Image_conv_toYuv420Planar_inRect, RGB, I420)),
      walker(
          converter("Image_conv_toYuv420Semiplanar_withRect", vtl_Image_conv_toYuv420Semiplanar_withRect, RGB, NV12)),
      walker(converter("Image_conv_toYuv420Semiplanar_inRect", vtl_Image_conv_toYuv420Semiplanar_inRect, RGB, NV12)),
      walker(converter("Image_conv_toYvu420Semiplanar", vtl_Image_conv_toYvu420Semiplanar, RGBA, NV21)),
      walker(
          converter("Image_conv_toYvu420Semiplanar_withRect", vtl_Image_conv_toYvu420Semiplanar_withRect, RGB, NV21)),
  };
}

/// The window sums that have no other row. Images of one size that share no byte, but for the source and destination
/// of a square sum; its working image has the destination's size and format.
using LineSum = vtl_Status (*)(vtl_Image*, const vtl_Image*, uint32_t, vtl_Pel*);
using DiagonalSum = vtl_Status (*)(vtl_Image*, const vtl_Image*, uint32_t);
using SquareSum = vtl_Status (*)(vtl_Image*, const vtl_Image*, vtl_Image*, uint32_t, vtl_Pel*);

Row windowSum(const char* name, LineSum sum, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to, [sum](R r, D d, S s) { return sum(d, s, 2, r.queue); }, kDistinct};
}
Row windowSum(const char* name, DiagonalSum sum, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name, from, to, [sum](R, D d, S s) { return sum(d, s, 2); }, kDistinct};
}
Row windowSum(const char* name, SquareSum sum, vtl_ImageFormat from, vtl_ImageFormat to) {
  return {name,
          from,
          to,
          [sum](R r, D d, S s) { return sum(d, s, r.arg(0), 2, r.queue); },
          {.sharing = Sharing::kAny},
          0,
          0,
          {{.name = "tmp", .format = to, .written = true}}};
}

std::vector<Row> windowSumRows() {
  return {
      windowSum("sum_hori_u8_to_u16", sum_hori_u8_to_u16, U8, U16),
      windowSum("sum_hori_u16_to_u16", sum_hori_u16_to_u16, U16, U16),
      windowSum("sum_hori_u32_to_u32", sum_hori_u32_to_u32, I32, I32),
      windowSum("sum_vert INT32 from UINT16", sum_vert, U16, I32),
      windowSum("sum_vert_u16_to_u16", sum_vert_u16_to_u16, U16, U16),
      windowSum("sum_vert_u16_to_u32", sum_vert_u16_to_u32, U16, I32),
      windowSum("sum_sqre UINT16 from UINT8", sum_sqre, U8, U16),
      windowSum("sum_sqre_u8_to_u16", sum_sqre_u8_to_u16, U8, U16),
      windowSum("sum_sqre_u16_to_u32", sum_sqre_u16_to_u32, U16, I32),
      windowSum("sum_sqre_u32_to_u32", sum_sqre_u32_to_u32, I32, I32),
      windowSum("sum_diag INT32 from UINT8", sum_diag, U8, I32),
      windowSum("sum_diag_u16_to_u16", sum_diag_u16_to_u16, U16, U16),
      windowSum("sum_diag_u8_to_u32", sum_diag_u8_to_u32, U8, I32),
      windowSum("sum_diag_u32_to_u32", sum_diag_u32_to_u32, I32, I32),
      windowSum("sum_anti_u8_to_u16", sum_anti_u8_to_u16, U8, U16),
      windowSum("sum_anti_u16_to_u16", sum_anti_u16_to_u16, U16, U16),
      windowSum("sum_anti_u8_to_u32", sum_anti_u8_to_u32, U8, I32),
      windowSum("sum_anti_u16_to_u32", sum_anti_u16_to_u32, U16, I32),
  };
}

/// The guided filter's coefficients on a grid of the table's size, into `outA`, the destination, and `outB`. The
/// statistics are the source and an argument where the call only reads them, and arguments that it may write where it
/// replaces them; the source is then not read.
enum class Fit { kLines, kEpsilonMap, kSquares, kFirstStep, kSecondStep, kTwoSteps, kTwoStepsLite };

/// Where a coefficient row departs from the table's: its window (0: the row's own), its epsilons, its shrink (-1: the
/// row's own) and a grid of the destination's size in place of the table's.
struct FitParameters {
  int32_t window = 0;
  float eps1 = 50, eps2 = 100;
  int shrink = -1;
  bool gridOfDestination = false;
};

Row coefficients(const char* name, Fit fit, FitParameters with = {}) {
  // The second step works on the rectangle of a first: its row runs both.
  const bool writesSums = fit != Fit::kLines && fit != Fit::kEpsilonMap && fit != Fit::kSquares;
  // Block sums where the grid is shrunk, which the lite form needs; the guide and its squares elsewhere.
  const bool blocks = fit == Fit::kTwoStepsLite || fit == Fit::kSquares;
  const vtl_ImageFormat sums = blocks ? U16 : U8, squares = blocks ? I32 : U16;
  Arguments arguments = {{.name = "outB", .format = U8, .written = true}};
  // The sums that a step replaces are its input.
  if (writesSums) {
    arguments.push_back({.name = "sumI", .format = sums, .written = true, .readFirst = true, .seed = 4});
  }
  arguments.push_back({.name = "sumI2", .format = squares, .written = writesSums, .readFirst = true, .seed = 5});
  if (fit == Fit::kEpsilonMap) arguments.push_back({.name = "map", .format = U8, .seed = 6});
  return {name, writesSums ? U8 : sums, U8,
          [fit, writesSums, blocks, with](R r, D d, S s) {
            vtl_GuidedFilterCoeff coeff;
            vtl_construct_GuidedFilterCoeff(&coeff, r.env);
            const int32_t width = with.gridOfDestination ? d->width : kWidth;
            const int32_t height = with.gridOfDestination ? d->height : kHeight;
            const vtl_Rect grid = {0, 0, width, height};
            const int32_t window = with.window ? with.window : fit == Fit::kSquares ? 3 : 9;
            const float eps1 = with.eps1, eps2 = with.eps2;
            vtl_Status status = vtl_GuidedFilterCoeff_init(&coeff, width, height);
            if (status == VTL_STATUS_OK) status = vtl_GuidedFilterCoeff_setPel(&coeff, r.queue);
            if (status == VTL_STATUS_OK) status = vtl_GuidedFilterCoeff_setRect(&coeff, &grid);
            if (status == VTL_STATUS_OK)
              status = vtl_GuidedFilterCoeff_setNumShrink(&coeff, with.shrink >= 0 ? with.shrink : blocks ? 1 : 0);
            D b = r.arg(0);
            D sumI = writesSums ? r.arg(1) : const_cast<D>(s);
            D sumI2 = r.arg(writesSums ? 2 : 1);
            if (status == VTL_STATUS_OK) {
              switch (fit) {
                case Fit::kLines:
                  status = vtl_GuidedFilterCoeff_calcCoeff(&coeff, d, b, sumI, sumI2, window, eps2);
                  break;
                case Fit::kEpsilonMap:
                  status = vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(&coeff, d, b, sumI, sumI2, r.arg(2), window,
                                                                            eps2);
                  break;
                case Fit::kSquares:
                  status = vtl_GuidedFilterCoeff_calcCoeff_square(&coeff, d, b, sumI, sumI2, window, eps2);
                  break;
                case Fit::kFirstStep:
                  status = vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, d, b, sumI, sumI2, window, eps1);
                  break;
                case Fit::kSecondStep:
                  status = vtl_GuidedFilterCoeff_calcCoeff_first_step(&coeff, d, b, sumI, sumI2, window, eps1);
                  if (status == VTL_STATUS_OK)
                    status = vtl_GuidedFilterCoeff_calcCoeff_second_step(&coeff, d, b, sumI, sumI2, window, eps2);
                  break;
                case Fit::kTwoSteps:
                  status = vtl_GuidedFilterCoeff_calcCoeff_two_step(&coeff, d, b, sumI, sumI2, window, eps1, eps2);
                  break;
                case Fit::kTwoStepsLite:
                  status = vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(&coeff, d, b, sumI, sumI2, window, eps1, eps2);
                  break;
              }
            }
            vtl_destruct_GuidedFilterCoeff(&coeff);
            return status;
          },
          // Where the source only stands in, any layout of the destination over it gives the same.
          writesSums ? Rules{.sharing = Sharing::kAny, .readsSource = false} : kDistinct, 0, 0, arguments};
}

std::vector<Row> coefficientRows() {
  return {
      coefficients("GuidedFilterCoeff_calcCoeff", Fit::kLines),
      coefficients("GuidedFilterCoeff_calcCoeff_with_epsilon_map", Fit::kEpsilonMap),
      // A window of one point, and an epsilon that the map cannot change: the map is still read.
      coefficients("GuidedFilterCoeff_calcCoeff_with_epsilon_map at window 1", Fit::kEpsilonMap, {.window = 1}),
      coefficients("GuidedFilterCoeff_calcCoeff_with_epsilon_map at eps 0", Fit::kEpsilonMap, {.eps2 = 0}),
      coefficients("GuidedFilterCoeff_calcCoeff_square from block sums", Fit::kSquares),
      coefficients("GuidedFilterCoeff_calcCoeff_first_step", Fit::kFirstStep),
      coefficients("GuidedFilterCoeff_calcCoeff_second_step after the first", Fit::kSecondStep),
      coefficients("GuidedFilterCoeff_calcCoeff_two_step", Fit::kTwoSteps),
      coefficients("GuidedFilterCoeff_calcCoeff_two_step_lite from block sums", Fit::kTwoStepsLite),
  };
}

/// An operation that reads its source and writes no image, as a row: the words it gives are hashed into every byte
/// of a UINT8 destination, which the operation itself neither reads nor writes. Unless `anySource`, the call needs
/// every pixel of the source, and a smaller one is refused.
using Reading = std::function<vtl_Status(R, S, std::vector<int32_t>&)>;
Row reader(const char* name, vtl_ImageFormat from, Reading read, bool anySource = true) {
  return {name,
          from,
          U8,
          [read](R r, D d, S s) {
            std::vector<int32_t> words;
            const vtl_Status status = read(r, s, words);
            if (status != VTL_STATUS_OK) return status;
            uint32_t hash = 2166136261u;
            for (const int32_t word : words) hash = (hash ^ static_cast<uint32_t>(word)) * 16777619u;
            const auto bytes = plane<uint8_t>(*d, 0);
            for (int y = 0; y < bytes.height; ++y) {
              for (int x = 0; x < bytes.width; ++x) bytes.row(y)[x] = static_cast<uint8_t>(hash >> (x % 4 * 8));
            }
            return status;
          },
          {.sharing = Sharing::kAny, .sizes = Sizes::kAny, .writesDestination = false, .takesSmallerSource = anySource},
          8,
          4};
}

/// The points of a list, as words, and the list let go.
vtl_Status pointsOf(vtl_FeatPntList& list, vtl_Status status, std::vector<int32_t>& words) {
  for (int i = 0; status == VTL_STATUS_OK && i < list.count; ++i) {
    const vtl_FeatPnt& point = list.points[i];
    words.insert(words.end(),
                 {point.cellLeft, point.cellTop, point.cellRight, point.cellBottom, point.x, point.y, point.strength});
  }
  vtl_destruct_FeatPntList(&list);
  return status;
}

std::vector<Row> otherImageRows() {
  const auto split = [](const char* name, auto function, int channel) {
    return Row{name,
               NV12,
               U8,
               [function, channel](R r, D d, S s) {
                 D channels[3] = {};
                 for (int i = 0, other = 0; i < 3; ++i) channels[i] = i == channel ? d : r.arg(other++);
                 return function(r.proc, channels[0], channels[1], channels[2], s);
               },
               // At least as large as the source.
               {.sizes = Sizes::kEither, .refusesSharing = false},
               0,
               0,
               {{.name = "other colour", .format = U8, .written = true},
                {.name = "third colour", .format = U8, .written = true, .seed = 4}}};
  };
  const auto enhance = [](const char* name, auto function, vtl_ImageFormat format) {
    return Row{name, format, format,
               [function](R, D d, S s) {
                 const vtl_Rect rect = {0, 0, d->width, d->height};
                 static uint32_t recip[256];
                 for (int i = 1; i < 256; ++i) recip[i] = (1u << 28) / i;
                 return function(d, s, kLut, kLut, kLut, recip, &rect, VTL_ENHANCE_FOLLOW_LUMA);
               },
               kFilter};
  };
  const auto fill = [](const char* name, vtl_ImageFormat format, Operation operation) {
    // The source stands in for the image that a fill lacks: it is not read.
    return Row{
        name, U8, format, std::move(operation), {.sharing = Sharing::kAny, .sizes = Sizes::kAny, .readsSource = false}};
  };
  return {
      split("ImageProc_split2rgb888 red", vtl_ImageProc_split2rgb888, 0),
      split("ImageProc_split2rgb888_yuv420semiplanar green", vtl_ImageProc_split2rgb888_yuv420semiplanar, 1),
      enhance("enhaceImage_Yuv420P", vtl_enhaceImage_Yuv420P, I420),
      enhance("enhaceImage_Yuv422I", vtl_enhaceImage_Yuv422I, YUYV),
      fill("ImageProc_clear NV12", NV12, [](R r, D d, S) { return vtl_ImageProc_clear(r.proc, d, 30, 40, 50); }),
      fill("ImageProc_clear INT32", I32, [](R r, D d, S) { return vtl_ImageProc_clear(r.proc, d, -300, 0, 0); }),
      fill("ImageProc_clearY UINT16", U16, [](R r, D d, S) { return vtl_ImageProc_clearY(r.proc, d, 300); }),
      fill("ImageProc_ImageFloat_clearY", F32,
           [](R r, D d, S) { return vtl_ImageProc_ImageFloat_clearY(r.proc, d, 2.5f); }),
      // The map over either frame is refused; a smaller map gets its corner.
      {"ImageFunc_diff",
       NV12,
       U8,
       [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_diff(r.pool, d, s, r.arg(0), nullptr); },
       kCovered,
       0,
       0,
       {{.name = "frame b", .format = NV12}}},
      {"ImageFunc_diff NV21",
       NV21,
       U8,
       [](R r, D d, S s) {
         const uint32_t weights[3] = {9000, 7000, 8192};
         return vtl_ImageStab4ImageFunc_diff(r.pool, d, s, r.arg(0), weights);
       },
       kCovered,
       0,
       0,
       {{.name = "frame b", .format = NV21}}},
      // The passes overwrite the source frame; the map, a byte for each block of 8 x 8 pixels, is the source here.
      {"Denoiser2_reduceNoise",
       U8,
       NV12,
       [](R r, D d, S s) {
         vtl_ImageStab4Denoiser2Params params = {};
         params.spike_noise_level = 20;
         params.y_nr_times = params.c_nr_times = 1;
         params.y_radius[0] = params.c_radius[0] = 2;
         params.y_points[0] = params.c_points[0] = 8;
         params.y_center_weight[0] = params.c_center_weight[0] = 4;
         params.y_level[0] = params.c_level[0] = 30;
         params.y_strength[0] = 64;
         params.saturation = 1100;
         return reduceNoise2(r, d, s, params);
       },
       // A smaller map repeats its last row and column.
       {.refusesSharing = false, .takesSmallerSource = true},
       8 * kWidth,
       8 * kHeight,
       {{.name = "source frame", .format = NV12, .written = true, .readFirst = true, .refusesSharing = false}}},
      // In place on the destination, with the map as the source.
      {"Denoiser_denoiseInplace",
       U8,
       NV12,
       [](R r, D d, S s) {
         const uint32_t modes[2] = {1, 3};
         const double levels[3] = {30, 20, 20};
         return vtl_ImageStab4Denoiser_denoiseInplace(r.queue, r.env, d, s, 40, modes, 2, 4, 1, levels);
       },
       {.sizes = Sizes::kSmaller, .readsDestination = true, .refusesSharing = false}},
      // In place on the destination; the source is not read.
      {"ImageStab4_deconv",
       U8,
       U8,
       [](R r, D d, S) {
         vtl_ImageStab4 engine = {};
         engine.env = r.env;
         engine.executor = r.pool;
         return vtl_ImageStab4_deconv(&engine, d, 1.0, 0.6);
       },
       {.sharing = Sharing::kAny, .sizes = Sizes::kAny, .readsDestination = true, .readsSource = false}},
      // The two halves of execute_two_step, one after the other.
      {"GuidedFilter_execute_first_step", U8, U8, [](R r, D d, S s) { return guided(r, d, s, 5); }, kGuided},
      reader("ImageFunc_evalBlur", U8,
             [](R r, S s, std::vector<int32_t>& words) {
               uint32_t score = 1;
               const vtl_Status status = vtl_ImageStab4ImageFunc_evalBlur(r.pool, r.env, &score, s, 1.0, 2.0);
               words.push_back(static_cast<int32_t>(score));
               return status;
             }),
      reader("FeatTrackerFeatPntList_calc", U8,
             [](R r, S s, std::vector<int32_t>& words) {
               vtl_FeatPntList list;
               vtl_construct_FeatPntList(&list, 32, r.env);
               return pointsOf(list, vtl_FeatTrackerFeatPntList_calc(&list, s, 32, 4, 1, 1 << 15, 4, r.pool), words);
             }),
      reader("calcFeatPntList", U8,
             [](R r, S s, std::vector<int32_t>& words) {
               vtl_FeatPntList list;
               vtl_construct_FeatPntList(&list, 32, r.env);
               return pointsOf(list, vtl_calcFeatPntList(&list, s, 32, 4, 1, 1 << 15, 4), words);
             }),
      // A response of the source's size, at every pixel; the cell reaches its last column and row.
      reader(
          "FeatPntList_addFeatPnt", I32,
          [](R r, S s, std::vector<int32_t>& words) {
            vtl_FeatPntList list;
            vtl_construct_FeatPntList(&list, 4, r.env);
            const vtl_Rect cell = {2, 2, kWidth, kHeight};
            // It returns the new count.
            const vtl_Status added = vtl_FeatPntList_addFeatPnt(&list, &cell, s, 1, 0, 1 << 15);
            words.push_back(static_cast<int32_t>(added));
            return pointsOf(list, (added & VTL_STATUS_FAILURE) ? added : VTL_STATUS_OK, words);
          },
          false),
      // A response at every second pixel of a cell whose samples fill it.
      reader(
          "FeatPntList_div", I32,
          [](R r, S s, std::vector<int32_t>& words) {
            vtl_FeatPntList list;
            vtl_construct_FeatPntList(&list, 8, r.env);
            vtl_FeatPnt whole = {0, 0, 2 * kWidth, 2 * kHeight, 3, 3};
            whole.strength = 200;
            vtl_FeatPntList_add(&list, &whole);
            return pointsOf(list, vtl_FeatPntList_div(&list, 0, s, 2, 1 << 15), words);
          },
          false),
  };
}

/// An operation that makes its destination an owned image.
struct OwnedRow {
  std::string name;
  vtl_ImageFormat srcFormat;
  vtl_ImageFormat dstFormat;  // the empty destination's, which some keep
  Operation operation;
  bool inPlace = false;                             // the destination may be the source
  std::optional<vtl_Status> status = std::nullopt;  // as a row's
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
      shrink("ImageUint8_toYUint8Shrink NV12", vtl_ImageUint8_toYUint8Shrink, NV12),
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
    "ImageFunc_blur_uint8",
    "ImageFunc_adaSharp5x5_uint8_withmap",
    "ImageFunc_gamma",
    "ImageFunc_updateImage NV12",
    "ImageFunc_renderAccum",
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

// ---- The table's reach

/// The exports that take an image and have no row, each with the reason. Every other export that takes an image has a
/// row above.
struct Unlisted {
  const char* name;
  const char* reason;
};

std::vector<Unlisted> unlisted() {
  const char* const descriptor =
      "makes or reads a descriptor, or a record's pointers: no pixel is read or written; each view, in every format, "
      "at every offset within a unit and at page ends, lies inside its parent (tests/image/every_format_test.cpp)";
  const char* const pointers = "stores the pointers in a task record and reads no pixel";
  const char* const record = "takes a caller's record or frame bytes: the records table in tests/api";
  const char* const trusting =
      "fills an image whose planes hold what it writes and refuses, with nothing written, any other format, a null "
      "plane or a pitch short of a row; every fill runs on every format at page ends "
      "(tests/image/every_format_test.cpp)";
  const char* const row = "filters one row of samples, not an image (tests/engine)";
  const char* const state =
      "reads an image into a matcher's, a tracker's or a detector's state and writes no image (tests/tracking, "
      "tests/mvecdetect)";
  const char* const step =
      "a step of a burst on an initialised engine, which keeps its frames or output from call to call (tests/engine, "
      "and the records table in tests/api)";
  return {
      {"vtl_construct_Image", descriptor},
      {"vtl_destruct_Image", descriptor},
      {"vtl_Image_init", descriptor},
      {"vtl_Image_initWithPitch", descriptor},
      {"vtl_Image_initSubImage", descriptor},
      {"vtl_Image_initSubImageY", descriptor},
      {"vtl_Image_initSubImageU", descriptor},
      {"vtl_Image_initSubImageV", descriptor},
      {"vtl_Image_initSubImageUV", descriptor},
      {"vtl_ImageRgb888_getRgbIndex", descriptor},
      {"vtl_IF_initImage", descriptor},
      {"vtl_IF_initImageEx", descriptor},
      {"vtl_IF_initImageData", descriptor},
      {"vtl_IF_isAvailableImageEx", descriptor},
      {"vtl_ImageProc_resizerImageUint8_setArgs", pointers},
      {"vtl_ImageProc_resizerImageUint16_setArgs", pointers},
      {"vtl_ImageProc_resizerImageUV_setArgs", pointers},
      {"vtl_ImageProc_resizerImageInt32_setArgs", pointers},
      {"vtl_ImageProc_resizerImageFloat_setArgs", pointers},
      {"vtl_ImageProc_shrinkaverageImageUint8_setArgs", pointers},
      {"vtl_ImageProc_shrinkaverageImageUint16_setArgs", pointers},
      {"vtl_ImageProc_shrinkaverageImageUV_setArgs", pointers},
      {"vtl_ImageProc_shrinkaverageImageInt32_setArgs", pointers},
      {"vantil_ImageStabilizer4_addImage", record},
      {"vantil_ImageStabilizer4_addImageEx", record},
      {"vantil_ImageStabilizer4_addImageEx_s", record},
      {"vantil_ImageStabilizer4_getResult", record},
      {"vantil_ImageStabilizer4_getResult_s", record},
      {"vantil_ImageStabilizer4_resizeImage", record},
      {"LINK_vantiltervane_addImage", record},
      {"_LINK_vantiltervane_addImage", record},
      {"_LINK_vantiltervane_addImage_s", record},
      {"LINK_vantiltervane_getResult", record},
      {"_LINK_vantiltervane_getResult", record},
      {"_LINK_vantiltervane_getResult_s", record},
      {"LINK_vantiltervane_getMergedImage", record},
      {"LINK_vantiltervane_processing", record},
      {"LINK_vantiltervane_enhanceImage", record},
      {"LINK_vantiltervane_resize", record},
      {"vtl_ImageUint8_clear", trusting},
      {"vtl_ImageUint16_clear", trusting},
      {"vtl_ImageInt16_clear", trusting},
      {"vtl_ImageInt32_clear", trusting},
      {"vtl_ImageFloat_clear", trusting},
      {"vtl_ImageRgb565_clear", trusting},
      {"vtl_ImageBayerUnpacked_clear", trusting},
      {"vtl_ImageUint88_clear", trusting},
      {"vtl_ImageRgb161616_clear", trusting},
      {"vtl_ImageYuv444Interleaved_clear_sub", trusting},
      {"vtl_ImageYuv422Interleaved_clear_sub", trusting},
      {"vtl_ImageRgb888_clear", trusting},
      {"vtl_ImageUint8888_clear", trusting},
      {"vtl_ImageYuv420Planar_clear", trusting},
      {"vtl_ImageYuv420Semiplanar_clear", trusting},
      {"vtl_ImageYuv422Planar_clear", trusting},
      {"vtl_ImageYuv422Semiplanar_clear", trusting},
      {"vtl_ImageYuv444Planar_clear", trusting},
      {"vtl_ImageStab4ImageFunc_filterRow7", row},
      {"vtl_ImageStab4ImageFunc_filterRow5", row},
      {"vtl_FeatTrackerBlockBM7x7_init", state},
      {"vtl_FeatTrackerBlockBM7x7_alignment", state},
      {"vtl_FeatTrackerBlockBM7x7_alignmentWithRel", state},
      {"vtl_FeatTrackerBlockICIA7x7_init", state},
      {"vtl_FeatTrackerBlockICIA7x7_alignment", state},
      {"vtl_FeatTrackerBlockHybrid_init", state},
      {"vtl_FeatTrackerBlockHybrid_init2", state},
      {"vtl_FeatTrackerBlockHybrid_alignment", state},
      {"vtl_FeatTrackerFPList_set", state},
      {"vtl_FeatTrackerFPList_updatePos", state},
      {"vtl_FeatTrackerFPList_updatePos2", state},
      {"vtl_FeatTracker_setBaseImage", state},
      {"vtl_FeatTracker_addImage", state},
      {"vtl_FeatTracker_setState", state},
      {"vtl_MvecDetectMulti_addImage", state},
      {"vtl_ImageStab4_setOutput", step},
      {"vtl_ImageStab4_prepareFrame", step},
      {"vtl_ImageStab4_setImage", step},
      {"vtl_ImageStab4_addImage", step},
      {"vtl_ImageStab4_merge", step},
      {"vtl_ImageStab4_setImage_s", step},
      {"vtl_ImageStab4_merge_s", step},
      {"vtl_ImageStab4_compose", step},
      {"vtl_GuidedFilter_execute_second_step",
       "works on the images of the call to execute_first_step before it: the row of that function runs both"},
  };
}

/// The text of a header without its comments and preprocessor lines.
std::string declarationsOf(const std::filesystem::path& header) {
  std::ifstream file(header);
  std::stringstream read;
  read << file.rdbuf();
  const std::string text = read.str();
  std::string code;
  bool lineStart = true;
  for (size_t i = 0; i < text.size();) {
    size_t next = i + 1;
    if (text.compare(i, 2, "//") == 0 || (lineStart && text[i] == '#')) {
      next = text.find('\n', i);
    } else if (text.compare(i, 2, "/*") == 0) {
      next = text.find("*/", i);
      next = next == std::string::npos ? next : next + 2;
      code += ' ';
    } else {
      code += text[i];
      if (text[i] == '\n')
        lineStart = true;
      else if (!std::isspace(static_cast<unsigned char>(text[i])))
        lineStart = false;
    }
    if (next == std::string::npos) break;
    i = next;
  }
  return code;
}

/// The records that carry a caller's images: structs of the public headers with a member that is an image, a pointer
/// to one or another such record, and that no export constructs (a context's own images are its state, not the
/// caller's). Function pointers do not count.
std::set<std::string> recordsHoldingImages(const std::vector<std::string>& headers) {
  // The code as words and single marks.
  const auto tokensOf = [](const std::string& code) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < code.size();) {
      const auto isWord = [&](size_t at) {
        return std::isalnum(static_cast<unsigned char>(code[at])) || code[at] == '_';
      };
      size_t next = i + 1;
      if (isWord(i)) {
        while (next < code.size() && isWord(next)) ++next;
      }
      if (!std::isspace(static_cast<unsigned char>(code[i]))) tokens.push_back(code.substr(i, next - i));
      i = next;
    }
    return tokens;
  };
  std::set<std::string> constructed;
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> bodies;  // each record, its members
  for (const std::string& code : headers) {
    const std::vector<std::string> tokens = tokensOf(code);
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
      if (tokens[i].starts_with("vtl_construct_") && tokens[i + 1] == "(")
        constructed.insert("vtl_" + tokens[i].substr(std::strlen("vtl_construct_")));
      if (tokens[i] != "struct" || tokens[i + 2] != "{") continue;
      std::vector<std::vector<std::string>> members(1);
      size_t j = i + 3;
      for (int depth = 1; j < tokens.size() && depth > 0; ++j) {
        depth += tokens[j] == "{" ? 1 : tokens[j] == "}" ? -1 : 0;
        if (tokens[j] == ";")
          members.emplace_back();
        else if (depth > 0)
          members.back().push_back(tokens[j]);
      }
      // Function pointers do not count.
      std::erase_if(members, [](const std::vector<std::string>& member) {
        return std::adjacent_find(member.begin(), member.end(), [](const std::string& a, const std::string& b) {
                 return a == "(" && b == "*";
               }) != member.end();
      });
      bodies.emplace_back(tokens[i + 1], members);
    }
  }
  std::set<std::string> holding = {"vtl_Image", "vantil_Image", "vantil_ImageEx"};
  for (bool grew = true; grew;) {  // records of records
    grew = false;
    for (const auto& [name, members] : bodies) {
      if (holding.count(name) || constructed.count(name)) continue;
      for (const std::vector<std::string>& member : members) {
        if (std::any_of(member.begin(), member.end(), [&](const std::string& word) { return holding.count(word); })) {
          holding.insert(name), grew = true;
          break;
        }
      }
    }
  }
  return holding;
}

/// The functions that the public headers export (VTL_API) and that take an image: a descriptor, a caller's record, a
/// record that carries images, or the bytes of a frame.
std::set<std::string> exportsTakingAnImage() {
  std::vector<std::string> headers;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VTL_PUBLIC_HEADERS)) {
    if (entry.path().extension() == ".h") headers.push_back(declarationsOf(entry.path()));
  }
  std::string records;
  for (const std::string& record : recordsHoldingImages(headers)) records += (records.empty() ? "" : "|") + record;
  const std::regex image(R"(\b()" + records + R"()\b|\buint8_t\s*(const\s*)?\*)");
  const std::regex name(R"((\w+)\s*$)");
  std::set<std::string> names;
  for (const std::string& code : headers) {
    for (size_t at = code.find("VTL_API"); at != std::string::npos; at = code.find("VTL_API", at + 1)) {
      const size_t end = code.find_first_of(";{", at);
      const std::string declaration = code.substr(at, end - at);
      const size_t open = declaration.find('('), close = declaration.rfind(')');
      std::smatch function;
      const std::string head = declaration.substr(0, open);
      if (open == std::string::npos || close < open || !std::regex_search(head, function, name)) continue;
      const std::string parameters = declaration.substr(open + 1, close - open - 1);
      if (std::regex_search(parameters, image)) names.insert(function[1]);
    }
  }
  return names;
}

/// The export that a row stands for: the first word of its name, whole or after one of these prefixes. It must name
/// exactly one export.
std::vector<std::string> exportsNamedBy(const std::string& row, const std::set<std::string>& exports) {
  const std::string word = row.substr(0, row.find(' '));
  std::vector<std::string> found;
  for (const char* prefix : {"", "vtl_", "vtl_ImageProc_", "vtl_ImageStab4", "vtl_ImageStab4Denoiser_"}) {
    if (exports.count(prefix + word)) found.push_back(prefix + word);
  }
  return found;
}

// A new export that takes an image fails here until it has a row or a reason.
TEST(Table, HasARowOrAReasonForEveryExportThatTakesAnImage) {
  const std::set<std::string> exports = exportsTakingAnImage();
  ASSERT_TRUE(exports.count("vtl_ImageProc_add") && exports.count("LINK_vantiltervane_resize") &&
              exports.count("vtl_ImageProc_blendImageWrapper") && exports.count("vtl_ImageStab4_compose"))
      << "the headers were not read from " << VTL_PUBLIC_HEADERS;

  std::vector<std::string> names;
  for (const Row& row : rows()) names.push_back(row.name);
  for (const OwnedRow& row : ownedRows()) names.push_back(row.name);
  std::map<std::string, int> rowsOf;
  for (const std::string& name : names) {
    const std::vector<std::string> found = exportsNamedBy(name, exports);
    EXPECT_EQ(found.size(), 1u) << "the row \"" << name << "\" names " << found.size() << " exports"
                                << (found.empty() ? "" : ", " + found[0] + " among them");
    if (found.size() == 1) ++rowsOf[found[0]];
  }

  std::set<std::string> reasoned;
  for (const Unlisted& entry : unlisted()) {
    EXPECT_TRUE(reasoned.insert(entry.name).second) << entry.name << " has two reasons";
    EXPECT_TRUE(exports.count(entry.name)) << entry.name << " has a reason but is no export that takes an image";
    EXPECT_FALSE(rowsOf.count(entry.name)) << entry.name << " has both a row and a reason";
  }
  std::string neither;
  int count = 0;
  for (const std::string& name : exports) {
    if (!rowsOf.count(name) && !reasoned.count(name)) neither += "\n  " + name, ++count;
  }
  EXPECT_EQ(count, 0) << "exports that take an image with neither a row nor a reason:" << neither;
  std::cout << exports.size() << " exports take an image: " << rowsOf.size() << " with rows, " << reasoned.size()
            << " with a reason\n";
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

// ---- The smallest sizes, and the ends of the parameters' ranges

/// The guided filter with the parameters given, the map of `execute_with_epsilon_map` the call's first other image.
vtl_Status guidedWith(R r, D d, S s, int kind, int32_t window, float eps, uint32_t shrink) {
  vtl_GuidedFilter filter;
  vtl_construct_GuidedFilter(&filter, r.env);
  vtl_GuidedFilterParam param;
  vtl_GuidedFilterParam_setDefault(&param);
  param.numShrink = shrink;
  vtl_Status status = vtl_GuidedFilter_init(&filter, s->width, s->height, &param);
  vtl_Image* src = const_cast<vtl_Image*>(s);
  if (status == VTL_STATUS_OK) vtl_GuidedFilter_setPel(&filter, r.queue);
  if (status == VTL_STATUS_OK) {
    status = kind == 0   ? vtl_GuidedFilter_execute(&filter, d, src, window, eps)
             : kind == 1 ? vtl_GuidedFilter_execute_square(&filter, d, src, window, eps)
             : kind == 2 ? vtl_GuidedFilter_execute_two_step(&filter, d, src, window, eps / 2, eps)
             : kind == 3 ? vtl_GuidedFilter_execute_with_epsilon_map(&filter, d, src, r.arg(0), window, eps)
                         : vtl_GuidedFilter_execute_two_step_lite(&filter, d, src, window, eps / 2, eps);
  }
  vtl_destruct_GuidedFilter(&filter);
  return status;
}

/// Whether each byte of `image` outside the pixels of `rect` is that of `before`: where a converter writes its
/// rectangle in its place, the bytes beside it keep what the destination held.
testing::AssertionResult keptBeside(const vtl_Image& image, const vtl_Image& before, const vtl_Rect& rect) {
  for (int i = 0; i < planeCount(image); ++i) {
    const PlaneLayout& layout = layoutOf(image.format).planes[i];
    const auto now = plane<const uint8_t>(image, i), was = plane<const uint8_t>(before, i);
    const int64_t left = layout.rowBytes(rect.left), right = layout.rowBytes(rect.right);
    const int64_t top = layout.rows(rect.top), bottom = layout.rows(rect.bottom);
    for (int y = 0; y < now.height; ++y) {
      for (int x = 0; x < now.width; ++x) {
        if ((y >= top && y < bottom && x >= left && x < right) || now.at(x, y) == was.at(x, y)) continue;
        return testing::AssertionFailure()
               << formatInfo(image.format).name << ", plane " << i << " at byte (" << x << ", " << y << "), beside {"
               << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}, was written";
      }
    }
  }
  return testing::AssertionSuccess();
}

std::string numbered(const char* name, double value) {
  std::ostringstream text;
  text << name << " " << value;
  return text.str();
}

/// Rows at the ends of the ranges that the headers give for parameters that the table's rows fix, and at the sizes
/// where those ends meet.
std::vector<Row> parameterEndRows() {
  std::vector<Row> table;
  // The status that the header gives for the row just added, where it gives one.
  const auto says = [&](std::optional<vtl_Status> status) { table.back().status = status; };
  constexpr vtl_Status OK = VTL_STATUS_OK, BAD_ARGUMENT = VTL_STATUS_BAD_ARGUMENT, UNSUPPORTED = VTL_STATUS_UNSUPPORTED;
  // The Gaussians: no blur, the last sigma of the small filters and the first past them, the chroma's own small
  // filters (half the luma's sigma) at both ends, sigmas past what a small image holds, one that no number of passes
  // adds up to, and none at all.
  for (const double sigma : {0.0, 1.8, 1.81, 3.6, 3.61, 6.0, 10.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -1.0}) {
    const auto pyramid = [sigma](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, sigma); };
    const auto wide = [sigma](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, sigma); };
    // The headers say nothing of a negative sigma or NaN. A pyramid refuses one that no passes add up to, and into
    // 4:2:2 one up to 3.6.
    const bool said = sigma >= 0;
    const std::optional<vtl_Status> pyramidStatus =
        !said ? std::nullopt : std::optional(std::isinf(sigma) ? BAD_ARGUMENT : OK);
    const std::optional<vtl_Status> into422 = said && sigma <= 3.6 ? BAD_ARGUMENT : pyramidStatus;
    const std::optional<vtl_Status> wideStatus = said && !std::isinf(sigma) ? std::optional(OK) : std::nullopt;
    table.push_back({numbered("pgaussBlur UINT8 sigma", sigma), U8, U8, pyramid});
    says(pyramidStatus);
    table.push_back({numbered("pgaussBlur NV12 sigma", sigma), NV12, NV12, pyramid});
    says(pyramidStatus);
    table.push_back({numbered("pgaussBlur NV21 from NV12 sigma", sigma), NV12, NV21, pyramid});
    says(pyramidStatus);
    table.push_back({numbered("pgaussBlur YUV422_SEMIPLANAR from NV12 sigma", sigma), NV12, NV16, pyramid});
    says(into422);
    table.push_back({numbered("pgaussBlur YVU422_SEMIPLANAR from NV12 sigma", sigma), NV12, NV61, pyramid});
    says(into422);
    table.push_back({numbered("pgaussBlur FLOAT sigma", sigma), F32, F32, pyramid});
    says(pyramidStatus);
    table.push_back({numbered("gaussBlur2 UINT8 sigma", sigma), U8, U8, wide});
    says(wideStatus);
    table.push_back({numbered("gaussBlur2 NV12 sigma", sigma), NV12, NV12, wide});
    says(wideStatus);
    table.push_back({numbered("gaussBlur2 UINT16 sigma", sigma), U16, U16, wide});
    says(wideStatus);
    table.push_back({numbered("gaussBlur2 RGB888 sigma", sigma), RGB, RGB, wide});
    says(wideStatus);
  }
  // From FLOAT into semiplanar 4:2:0 above the small filters: the chroma must come from the source alone.
  for (const vtl_ImageFormat format : {NV12, NV21}) {
    table.push_back({"pgaussBlur " + std::string(formatInfo(format).name) + " from FLOAT sigma 3", F32, format,
                     [](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, 3); }});
  }
  // NV12 blurred into NV12 from a taller source, with a destination side of 1.
  for (const double sigma : {6.0, 10.0}) {
    table.push_back({numbered("pgaussBlur NV12 40x1 from 40x24 sigma", sigma),
                     NV12,
                     NV12,
                     [sigma](R r, D d, S s) { return vtl_ImageProc_pgaussBlur(r.proc, d, s, sigma); },
                     {},
                     kWidth,
                     1});
    says(OK);
  }
  for (const double sigma : {0.0, 100.0}) {
    table.push_back({numbered("filterGaussianBlur7x7_uint8 sigma", sigma), U8, U8, [sigma](R r, D d, S s) {
                       return vtl_ImageProc_filterGaussianBlur7x7_uint8(r.proc, d, s, sigma);
                     }});
    says(OK);
    table.push_back({numbered("filterGaussianBlur3x3_uint16 sigma", sigma), U16, U16, [sigma](R r, D d, S s) {
                       return vtl_ImageProc_filterGaussianBlur3x3_uint16(r.proc, d, s, sigma);
                     }});
    says(OK);
    table.push_back({numbered("ImageFunc_blur_uint8 sigma", sigma), U8, U8, [sigma](R r, D d, S s) {
                       return vtl_ImageStab4ImageFunc_blur_uint8(r.pool, r.env, d, s, sigma);
                     }});
    says(OK);
  }
  // Box windows: the smallest, an even one, and one larger than any image here.
  for (const int32_t k : {0, 1, 2, 101}) {
    // boxBlur's window is at least 1; the others say nothing of a window of 0, and an even one acts as an odd one.
    table.push_back(
        {numbered("boxBlur k", k), U8, U8, [k](R r, D d, S s) { return vtl_ImageProc_boxBlur(r.proc, d, s, k); }});
    says(k >= 1 ? OK : BAD_ARGUMENT);
    table.push_back({numbered("boxBlur NV12 k", k), NV12, NV12,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxBlur(r.proc, d, s, k); }, lumaOnly({})});
    says(k >= 1 ? OK : BAD_ARGUMENT);
    const std::optional<vtl_Status> fromOne = k >= 1 ? std::optional(OK) : std::nullopt;
    table.push_back({numbered("boxBlur2 NV12 k", k), NV12, NV12,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, k); }});
    says(fromOne);
    table.push_back({numbered("boxBlur2 RGB888 k", k), RGB, RGB,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxBlur2(r.proc, d, s, k); }});
    says(fromOne);
    table.push_back({numbered("boxBlur2_pass1_uint8 k", k),
                     U8,
                     U16,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxBlur2_pass1_uint8(r.proc, d, s, k); },
                     {},
                     kHeight,
                     kWidth});
    says(fromOne);
    table.push_back({numbered("boxSum INT32 k", k), I32, I32,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxSum(r.proc, d, s, k); }});
    says(OK);
    table.push_back({numbered("boxSum2 FLOAT kx", k), F32, F32,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxSum2(r.proc, d, s, k, 1); }});
    says(OK);
    table.push_back({numbered("box_blur_u8 wx", k),
                     U8,
                     U8,
                     [k](R r, D d, S s) { return box_blur_u8(d, s, r.arg(0), r.arg(1), k, 101 - k, r.queue); },
                     {},
                     0,
                     0,
                     {temporary("tmp", U8, true), temporary("colSum", U16, true, 0, 1)}});
    says(OK);
    // The window sums take any radius.
    table.push_back({numbered("sum_hori_u8_to_u16 r", k), U8, U16,
                     [k](R r, D d, S s) { return sum_hori_u8_to_u16(d, s, k, r.queue); }});
    says(OK);
    table.push_back({numbered("sum_vert_u16_to_u32 r", k), U16, I32,
                     [k](R r, D d, S s) { return sum_vert_u16_to_u32(d, s, k, r.queue); }});
    says(OK);
    table.push_back({numbered("sum_sqre_u8_to_u16 r", k),
                     U8,
                     U16,
                     [k](R r, D d, S s) { return sum_sqre_u8_to_u16(d, s, r.arg(0), k, r.queue); },
                     {},
                     0,
                     0,
                     {temporary("tmp", U16, true)}});
    says(OK);
    table.push_back(
        {numbered("sum_diag_u8_to_u16 r", k), U8, U16, [k](R, D d, S s) { return sum_diag_u8_to_u16(d, s, k); }});
    says(OK);
    table.push_back(
        {numbered("sum_anti_u16_to_u32 r", k), U16, I32, [k](R, D d, S s) { return sum_anti_u16_to_u32(d, s, k); }});
    says(OK);
  }
  // From RGB888 into RGB161616 a box sum ends at 15.
  for (const int32_t k : {15, 16}) {
    table.push_back({numbered("boxSum RGB161616 from RGB888 k", k), RGB, RGB16,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxSum(r.proc, d, s, k); }});
    says(k <= 15 ? OK : BAD_ARGUMENT);
  }
  // The box blurs' windows at the ends of what their sums hold, and negative. A window of n acts as (n / 2) * 2 + 1
  // samples, each up to 255 or 65535: the 32-bit row sums of bytes hold 16,843,009 of them (255 * 16,843,009 =
  // 2^32 - 1), the 16-bit column sums of bytes 257 (255 * 257 = 65,535), and the 32-bit sums of 16-bit samples 65,537
  // each way (65,535 * 65,537 = 2^32 - 1). The next even window is the first past each.
  struct BoxWindow {
    const char* name;
    vtl_Status (*blur)(vtl_Image*, const vtl_Image*, vtl_Image*, vtl_Image*, int32_t, int32_t, vtl_Pel*);
    vtl_ImageFormat format, sums;
    int sumsWidth;
    int32_t rowsLimit, columnsLimit;
  };
  for (const BoxWindow& box : {BoxWindow{"box_blur_u8", box_blur_u8, U8, U16, 0, 16'843'009, 257},
                               {"box_blur_u88", box_blur_u88, U88, U16, 2 * kWidth, 16'843'009, 257},
                               {"box_blur_u16", box_blur_u16, U16, I32, 0, 65'537, 65'537}}) {
    for (const auto& window : {std::pair{box.rowsLimit, 1},
                               {box.rowsLimit + 1, 1},
                               {1, box.columnsLimit},
                               {1, box.columnsLimit + 1},
                               {-1, 1},
                               {1, -1}}) {
      const int32_t wx = window.first, wy = window.second;
      table.push_back(
          {std::string(box.name) + " wx " + std::to_string(wx) + " wy " + std::to_string(wy),
           box.format,
           box.format,
           [blur = box.blur, wx, wy](R r, D d, S s) { return blur(d, s, r.arg(0), r.arg(1), wx, wy, r.queue); },
           {},
           0,
           0,
           {temporary("tmp", box.format, true), temporary("colSum", box.sums, true, box.sumsWidth, 1)}});
      says(wx >= 0 && wy >= 0 && wx <= box.rowsLimit && wy <= box.columnsLimit ? OK : BAD_ARGUMENT);
    }
  }
  // The guided filter: a window that only copies, the largest and one past it, an epsilon that only copies, no shrink,
  // the most and one past it.
  struct Guided {
    int32_t window;
    float eps;
    uint32_t shrink;
  };
  for (const Guided& at : {Guided{1, 100, 1},
                           {2, 100, 1},
                           {VTL_GUIDED_FILTER_MAX_WINDOW, 100, 1},
                           {VTL_GUIDED_FILTER_MAX_WINDOW + 1, 100, 1},
                           {9, 0, 1},
                           {9, 100, 0},
                           {9, 100, 2},
                           {9, 100, 3}}) {
    const std::string where = " window " + std::to_string(at.window) + " eps " + std::to_string(int(at.eps)) +
                              " shrink " + std::to_string(at.shrink);
    const char* const names[] = {"GuidedFilter_execute", "GuidedFilter_execute_square", "GuidedFilter_execute_two_step",
                                 "GuidedFilter_execute_with_epsilon_map", "GuidedFilter_execute_two_step_lite"};
    for (int kind = 0; kind < 5; ++kind) {
      const std::string name = names[kind];
      Row row = {name + where, U8, U8,
                 [kind, at](R r, D d, S s) { return guidedWith(r, d, s, kind, at.window, at.eps, at.shrink); }};
      if (kind == 3) row.arguments = {stretched("epsilon map", false)};
      // A window up to 1 or no epsilon only copies; a window past the maximum is BAD_ARGUMENT, and so is the largest
      // where the lines of about 50 pixels are longer than the image is high; a shrink above 2 is UNSUPPORTED, and so
      // is the lite form without shrinking. The square's header names no height for its window.
      if (at.shrink > 2 || (kind == 4 && at.shrink == 0)) {
        row.status = UNSUPPORTED;
      } else if (at.window > VTL_GUIDED_FILTER_MAX_WINDOW) {
        row.status = BAD_ARGUMENT;
      } else if (at.window < VTL_GUIDED_FILTER_MAX_WINDOW) {
        row.status = OK;
      } else if (kind != 1) {
        row.status = BAD_ARGUMENT;
      }
      if (kind == 2 && at.shrink == 0) {
        // Without shrinking, the smoothed guide replaces the source's rectangle: the call gets a copy, which it may
        // write. After a refusal the copy must still be the source's pixels, and gets back what it held.
        row.arguments = {temporary("copy of the source", U8, true)};
        row.operation = [at](R r, D d, S s) {
          const TestImage held(*r.arg(0), 0);
          vtl_Status status = vtl_Image_copy(r.arg(0), s);
          if (status == VTL_STATUS_OK) status = guidedWith(r, d, r.arg(0), 2, at.window, at.eps, at.shrink);
          if (status != VTL_STATUS_OK && samePixels(*r.arg(0), *s)) {
            EXPECT_OK(vtl_Image_copy(r.arg(0), &held));
          }
          return status;
        };
      }
      table.push_back(std::move(row));
    }
    table.push_back({"GuidedFilter_execute NV12" + where, NV12, NV12,
                     [at](R r, D d, S s) { return guidedWith(r, d, s, 0, at.window, at.eps, at.shrink); },
                     firstPlanes({})});
    says(at.shrink > 2 ? UNSUPPORTED : at.window >= VTL_GUIDED_FILTER_MAX_WINDOW ? BAD_ARGUMENT : OK);
  }
  // The coefficients on a grid of the images' size, at the table's window and at the ends of the windows' range.
  for (const int32_t window : {0, 1, 101}) {
    const std::string of = window ? " window " + std::to_string(window) : "";
    for (const auto& [fit, name] : std::initializer_list<std::pair<Fit, const char*>>{
             {Fit::kLines, "GuidedFilterCoeff_calcCoeff"},
             {Fit::kEpsilonMap, "GuidedFilterCoeff_calcCoeff_with_epsilon_map"},
             {Fit::kSquares, "GuidedFilterCoeff_calcCoeff_square from block sums"},
             {Fit::kFirstStep, "GuidedFilterCoeff_calcCoeff_first_step"},
             {Fit::kSecondStep, "GuidedFilterCoeff_calcCoeff_second_step after the first"},
             {Fit::kTwoSteps, "GuidedFilterCoeff_calcCoeff_two_step"},
             {Fit::kTwoStepsLite, "GuidedFilterCoeff_calcCoeff_two_step_lite from block sums"}}) {
      table.push_back(coefficients((name + (" on the images' grid" + of)).c_str(), fit,
                                   {.window = window, .gridOfDestination = true}));
      // Lines of (window >> 1) | 1 points: a grid of 24 rows is lower than one of 51. The squares' header names no
      // height for theirs.
      says(window < 101 ? std::optional(OK) : fit == Fit::kSquares ? std::nullopt : std::optional(BAD_ARGUMENT));
    }
  }
  for (const float eps1 : {50.0f, 100.0f}) {
    table.push_back(
        coefficients(numbered("GuidedFilterCoeff_calcCoeff_two_step_lite on the images' grid eps", eps1).c_str(),
                     Fit::kTwoStepsLite, {.eps1 = eps1, .eps2 = eps1, .gridOfDestination = true}));
    says(OK);
  }
  // Shifts modulo 32 either way; a range of the samples themselves, or of one value.
  for (const int32_t count : {-33, -31, 0, 31, 32}) {
    table.push_back({numbered("n_shift UINT16 from NV12 by", count), NV12, U16,
                     [count](R r, D d, S s) { return vtl_ImageProc_n_shift(r.proc, d, s, count); }});
    says(OK);
  }
  for (const float high : {-100.0f, 100.0f}) {
    table.push_back({numbered("ImageFloat_toUint8 from 100 to", high), F32, U8,
                     [high](R r, D d, S s) { return vtl_ImageProc_ImageFloat_toUint8(r.proc, d, s, 100, high); }});
    says(OK);
  }
  // The denoisers: a mode of 0, the last and one past it; a level of 0, the last that counts and one past it.
  for (const uint32_t mode : {0u, 4u, 5u}) {
    table.push_back(
        {numbered("denoiseYPEL NV12 mode", mode),
         NV12,
         NV12,
         [mode](R r, D d, S s) { return vtl_ImageStab4Denoiser_denoiseYPEL(r.queue, d, s, r.arg(0), mode, 4, 40); },
         lumaOnly({}),
         0,
         0,
         {image("map", U8)}});
    says(OK);  // a mode above 4 is mode 4
  }
  for (const double level : {0.0, 255.0, 256.0}) {
    table.push_back(
        {numbered("removeSpikePEL level", level),
         U8,
         U8,
         [level](R r, D d, S s) { return vtl_ImageStab4Denoiser_removeSpikePEL(r.queue, d, s, r.arg(0), level); },
         {},
         0,
         0,
         {image("map", U8)}});
    says(OK);  // only the low 8 bits count
  }
  // The tracker's shrink at a ratio of 1 and of a whole source side, over the whole source, and at a fraction.
  for (const int32_t ratio : {1 << 15, 3 << 14, 40 << 15}) {
    const auto reduce = [ratio](R r, D d, S s) {
      const vtl_Rect roi = {0, 0, s->width, s->height};
      return vtl_FeatTrackerUtil_shrinkImage(d, s, &roi, ratio, r.pool);
    };
    const int side = std::max(1, kWidth * 32768 / ratio), rows = std::max(1, kHeight * 32768 / ratio);
    table.push_back(
        {numbered("FeatTrackerUtil_shrinkImage NV12 at the ratio", ratio / 32768.0), NV12, U8, reduce, {}, side, rows});
    says(ratio == 40 << 15 ? BAD_ARGUMENT : OK);  // cells of 40 x 40 pixels leave a source of 24 rows
    // A whole ratio of a source without a luma plane makes the destination anew: an owned image, not this table's.
    if (ratio % 32768 == 0) continue;
    table.push_back(
        {numbered("FeatTrackerUtil_shrinkImage YUYV at the ratio", ratio / 32768.0), YUYV, U8, reduce, {}, side, rows});
    says(OK);
  }
  // A table's length: up to 32 writes nothing, up to 256 counts, and past it is refused.
  for (const int32_t length : {0, 32, 33, 256, 257}) {
    table.push_back({numbered("table length", length), U8, U8,
                     [length](R r, D d, S s) { return vtl_ImageProc_table(r.proc, d, s, kLut, length); }});
    says(length <= 256 ? OK : BAD_ARGUMENT);
  }
  // An unsharp mask's amount, held to 16 signed bits.
  for (const int32_t amount : {-32768, 0, 32767, 40000}) {
    table.push_back({numbered("filterSharpen NV12 amount", amount), NV12, NV12,
                     [amount](R r, D d, S s) { return vtl_ImageProc_filterSharpen(r.proc, d, s, amount); },
                     lumaOnly({})});
    says(OK);
  }
  // The engine's sharpening with no amount, no blur and all of the difference taken for noise.
  struct Sharpening {
    double sigma, amount, coring;
  };
  for (const Sharpening at : {Sharpening{0, 300, 2}, {1, 0, 2}, {1, 300, 255}}) {
    table.push_back({"ImageFunc_adaSharp5x5_uint8_withmap sigma " + std::to_string(int(at.sigma)) + " amount " +
                         std::to_string(int(at.amount)) + " coring " + std::to_string(int(at.coring)),
                     U8,
                     U8,
                     [at](R r, D d, S s) {
                       return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap(r.pool, r.env, d, s, r.arg(0), at.sigma,
                                                                                2, at.amount, at.coring);
                     },
                     {},
                     0,
                     0,
                     {image("map", U8)}});
    says(OK);
  }
  // The in-place denoiser: no spike pass, no passes, a negative count, the most and one past it, a centre weight of 0.
  struct InPlace {
    int32_t spike, yPasses, uvPasses, centre;
  };
  for (const InPlace& at : {InPlace{0, 2, 1, 4},
                            {40, -1, -1, 4},
                            {40, 0, 0, 0},
                            {40, 2, VTL_DENOISER_MAX_PASSES + 1, 4},
                            {40, VTL_DENOISER_MAX_PASSES + 1, 1, 4}}) {
    table.push_back({"Denoiser_denoiseInplace spike " + std::to_string(at.spike) + " passes " +
                         std::to_string(at.yPasses) + " and " + std::to_string(at.uvPasses) + " centre " +
                         std::to_string(at.centre),
                     U8,
                     NV12,
                     [at](R r, D d, S s) {
                       static const uint32_t modes[VTL_DENOISER_MAX_PASSES + 1] = {1, 3};
                       const double levels[3] = {255, 0, 255};
                       return vtl_ImageStab4Denoiser_denoiseInplace(r.queue, r.env, d, s, at.spike, modes, at.yPasses,
                                                                    at.centre, at.uvPasses, levels);
                     },
                     {.readsDestination = true}});
    // A negative count is none; one above the most is BAD_ARGUMENT.
    says(at.yPasses > VTL_DENOISER_MAX_PASSES || at.uvPasses > VTL_DENOISER_MAX_PASSES ? BAD_ARGUMENT : OK);
  }
  // The second denoiser: each radius, count of points and number of passes at the ends of its range and past them,
  // the last pass of a kind the one out of range, so that a pass before it could already have run. The frames are of
  // the table's size, the map of a byte for each block of 8 x 8 pixels.
  struct Second {
    const char* name;
    void (*set)(vtl_ImageStab4Denoiser2Params&);
    vtl_Status status = VTL_STATUS_OK;  // radii of 0 to 21, points a multiple of 4 up to 24, passes up to the most
  };
  const Second seconds[] = {
      {"no passes", [](vtl_ImageStab4Denoiser2Params& p) { p.y_nr_times = p.c_nr_times = 0; }},
      {"radius 0 and 21", [](vtl_ImageStab4Denoiser2Params& p) { p.y_radius[1] = 0, p.c_radius[1] = 21; }},
      {"luma radius 22", [](vtl_ImageStab4Denoiser2Params& p) { p.y_radius[1] = 22; }, BAD_ARGUMENT},
      {"chroma radius 22", [](vtl_ImageStab4Denoiser2Params& p) { p.c_radius[1] = 22; }, BAD_ARGUMENT},
      {"luma radius -1", [](vtl_ImageStab4Denoiser2Params& p) { p.y_radius[1] = -1; }, BAD_ARGUMENT},
      {"points 0 and 24", [](vtl_ImageStab4Denoiser2Params& p) { p.y_points[1] = 0, p.c_points[1] = 24; }},
      {"luma points 28", [](vtl_ImageStab4Denoiser2Params& p) { p.y_points[1] = 28; }, BAD_ARGUMENT},
      {"chroma points 6", [](vtl_ImageStab4Denoiser2Params& p) { p.c_points[1] = 6; }, BAD_ARGUMENT},
      {"the most passes",
       [](vtl_ImageStab4Denoiser2Params& p) { p.y_nr_times = p.c_nr_times = VTL_DENOISER2_MAX_PASSES; }},
      {"a luma pass too many", [](vtl_ImageStab4Denoiser2Params& p) { p.y_nr_times = VTL_DENOISER2_MAX_PASSES + 1; },
       BAD_ARGUMENT},
      {"a chroma pass too many", [](vtl_ImageStab4Denoiser2Params& p) { p.c_nr_times = VTL_DENOISER2_MAX_PASSES + 1; },
       BAD_ARGUMENT},
      {"levels 0 and 255, strength 0 and 128",
       [](vtl_ImageStab4Denoiser2Params& p) {
         p.y_level[0] = 0, p.y_level[1] = 255, p.c_level[1] = 255, p.y_strength[0] = 0, p.y_strength[1] = 128;
       }},
      {"sharpened, no saturation",
       [](vtl_ImageStab4Denoiser2Params& p) {
         p.sharpness = 100, p.sharpness_sigma1 = 1, p.sharpness_sigma2 = 2, p.sharpness_coring = 2, p.saturation = 0;
       }},
  };
  for (const Second& second : seconds) {
    table.push_back(
        {std::string("Denoiser2_reduceNoise ") + second.name,
         U8,
         NV12,
         [set = second.set](R r, D d, S s) {
           vtl_ImageStab4Denoiser2Params params = {};
           params.spike_noise_level = 20;
           params.y_nr_times = params.c_nr_times = 2;
           for (int i = 0; i < VTL_DENOISER2_MAX_PASSES; ++i) {
             params.y_radius[i] = params.c_radius[i] = 2;
             params.y_points[i] = params.c_points[i] = 8;
             params.y_center_weight[i] = params.c_center_weight[i] = 4;
             params.y_level[i] = params.c_level[i] = 30;
             params.y_strength[i] = 64;
           }
           params.saturation = 1100;
           set(params);
           return reduceNoise2(r, d, s, params);
         },
         {},
         kWidth,
         kHeight,
         {{.name = "source frame", .format = NV12, .written = true, .readFirst = true, .refusesSharing = false}},
         kWidth / 8,
         kHeight / 8});
    says(second.status);
  }
  // Maps at the ends of what a homography may be: all to one point, far outside, mirrored, through the horizon, a
  // last term of 0 and one that is not finite.
  struct Motion {
    const char* name;
    std::array<double, 9> m;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Motion motions[] = {
      {"to one point", {0, 0, 3, 0, 0, 2, 0, 0, 1}},
      {"far outside", {1, 0, 1e9, 0, 1, -1e9, 0, 0, 1}},
      {"mirrored", {-1, 0, 39, 0, -1, 23, 0, 0, 1}},
      {"through the horizon", {1, 0, 0, 0, 1, 0, 0.05, 0.05, -1}},
      {"with a last term of 0", {1, 0, 0, 0, 1, 0, 0.01, 0, 0}},
      {"not finite", {nan, 0, inf, 0, 1, 0, 0, 0, 1}},
  };
  for (const Motion& motion : motions) {
    const auto m = motion.m;
    const std::string by = std::string(" ") + motion.name;
    const size_t first = table.size();
    table.push_back(
        {"render NV12" + by, NV12, NV12, [m](R r, D d, S s) { return vtl_ImageProc_render(r.proc, d, s, m.data()); }});
    table.push_back(
        {"render INT32" + by, I32, I32, [m](R r, D d, S s) { return vtl_ImageProc_render(r.proc, d, s, m.data()); }});
    table.push_back({"render_wParam RGB888" + by, RGB, RGB, [m](R r, D d, S s) {
                       const vtl_ImageProcRenderParam param = {1, 1, 1, 0};
                       return vtl_ImageProc_render_wParam(r.proc, &param, d, s, m.data());
                     }});
    table.push_back({"ImageFunc_render NV12" + by, NV12, NV12,
                     [m](R r, D d, S s) { return vtl_ImageStab4ImageFunc_render(r.queue, r.env, d, s, m.data()); }});
    table.push_back({"ImageFunc_accumWithLuminanceCorrection" + by, NV12, NV12, [m](R r, D d, S s) {
                       return vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(r.pool, r.env, d, s, nullptr,
                                                                                   nullptr, m.data());
                     }});
    for (const auto& accum : {std::pair{"ImageFunc_renderAccum", &vtl_ImageStab4ImageFunc_renderAccum},
                              std::pair{"ImageFunc_renderAccum2", &vtl_ImageStab4ImageFunc_renderAccum2}}) {
      const auto blend = accum.second;
      table.push_back({accum.first + by,
                       NV12,
                       NV12,
                       [m, blend](R r, D d, S s) { return blend(r.queue, r.env, d, s, m.data(), r.arg(0)); },
                       readingDst({}),
                       0,
                       0,
                       {stretched("ratio map")}});
    }
    // No map is refused: where it leads nowhere, the destination keeps or blackens its pixels. A map that is not
    // finite the headers do not name.
    const bool finite = std::all_of(m.begin(), m.end(), [](double term) { return std::isfinite(term); });
    for (size_t i = first; i < table.size(); ++i) table[i].status = finite ? std::optional(OK) : std::nullopt;
  }
  // From RGB888 a box sum of two sides ends at 25 each.
  for (const int32_t k : {25, 26}) {
    table.push_back({numbered("boxSum2 RGB161616 from RGB888 kx", k), RGB, RGB16,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxSum2(r.proc, d, s, k, 1); }});
    says(k <= 25 ? OK : BAD_ARGUMENT);
    table.push_back({numbered("boxSum2 RGB161616 from RGB888 ky", k), RGB, RGB16,
                     [k](R r, D d, S s) { return vtl_ImageProc_boxSum2(r.proc, d, s, 1, k); }});
    says(k <= 25 ? OK : BAD_ARGUMENT);
  }
  // Enhancement that only copies, whose curve is a slope, and whose shares of black and white are none and all.
  struct Enhancing {
    int32_t gamma;
    uint8_t low, high;
  };
  for (const Enhancing at : {Enhancing{0, 2, 98}, {1, 2, 98}, {120, 0, 100}, {120, 100, 0}, {120, 255, 255}}) {
    const std::string where =
        " gamma " + std::to_string(at.gamma) + " shares " + std::to_string(at.low) + " and " + std::to_string(at.high);
    for (const vtl_ImageFormat format : {NV12, YUYV}) {
      table.push_back({"enhanceImage_process " + std::string(format == NV12 ? "NV12" : "YUYV") + where, format, format,
                       [at](R r, D d, S s) {
                         const vtl_ImageProcEnhanceParam param = {100,   100,   100,    at.gamma, 1 << 15,
                                                                  30000, 36000, at.low, at.high};
                         return vtl_ImageProc_enhanceImage_process(r.proc, d, s, &param);
                       }});
      says(OK);
    }
  }
  // The guided filter on a part of the image: a pixel, the last one, a row, a column, a sliver at the right edge that
  // is widened to whole blocks, and all but the border; each with the most shrinking and with none.
  const vtl_Rect parts[] = {{0, 0, 1, 1},  {39, 23, 40, 24}, {0, 0, 40, 1},
                            {0, 0, 1, 24}, {37, 0, 40, 24},  {1, 1, 39, 23}};
  for (const vtl_Rect& part : parts) {
    for (const uint32_t shrink : {0u, 2u}) {
      const std::string where = " on {" + std::to_string(part.left) + ", " + std::to_string(part.top) + ", " +
                                std::to_string(part.right) + ", " + std::to_string(part.bottom) + "} shrink " +
                                std::to_string(shrink);
      table.push_back({"GuidedFilter_execute" + where, U8, U8, [part, shrink](R r, D d, S s) {
                         vtl_GuidedFilter filter;
                         vtl_construct_GuidedFilter(&filter, r.env);
                         vtl_GuidedFilterParam param;
                         vtl_GuidedFilterParam_setDefault(&param);
                         param.numShrink = shrink;
                         vtl_Status status = vtl_GuidedFilter_init(&filter, s->width, s->height, &param);
                         if (status == VTL_STATUS_OK) vtl_GuidedFilter_setPel(&filter, r.queue);
                         if (status == VTL_STATUS_OK) status = vtl_GuidedFilter_setRect(&filter, &part);
                         if (status == VTL_STATUS_OK)
                           status = vtl_GuidedFilter_execute(&filter, d, const_cast<D>(s), 9, 100);
                         vtl_destruct_GuidedFilter(&filter);
                         return status;
                       }});
    }
  }
  // Corner points: no point, one, more than the image holds; the least border, one under it and one past the image;
  // a window other than 4.
  struct Corners {
    int32_t max, border, window;
  };
  for (const Corners at :
       {Corners{0, 4, 4}, {1, 4, 4}, {1000, 4, 4}, {32, 2, 4}, {32, 1, 4}, {32, 40, 4}, {32, 4, 3}}) {
    const std::string where = " max " + std::to_string(at.max) + " border " + std::to_string(at.border) + " window " +
                              std::to_string(at.window);
    for (const int32_t subdivide : {0, 1}) {
      table.push_back(
          reader(("calcFeatPntList" + where + (subdivide ? " subdivided" : "")).c_str(), U8,
                 [at, subdivide](R r, S s, std::vector<int32_t>& words) {
                   vtl_FeatPntList list;
                   vtl_construct_FeatPntList(&list, std::max(at.max, 1), r.env);
                   return pointsOf(
                       list, vtl_calcFeatPntList(&list, s, at.max, at.border, subdivide, 1 << 15, at.window), words);
                 }));
      // Its border and window are those of vtl_calcFeatImage: at least 2, and 4. The tracker's list says nothing.
      says(at.border >= 2 && at.window == 4 ? OK : BAD_ARGUMENT);
      table.push_back(reader(("FeatTrackerFeatPntList_calc" + where + (subdivide ? " subdivided" : "")).c_str(), U8,
                             [at, subdivide](R r, S s, std::vector<int32_t>& words) {
                               vtl_FeatPntList list;
                               vtl_construct_FeatPntList(&list, std::max(at.max, 1), r.env);
                               return pointsOf(list,
                                               vtl_FeatTrackerFeatPntList_calc(&list, s, at.max, at.border, subdivide,
                                                                               1 << 15, at.window, r.pool),
                                               words);
                             }));
    }
  }
  // A response's point in a cell of one sample, the last one, the whole response, at a step of 1 and of more than the
  // response, weak points rejected.
  const vtl_Rect cells[] = {{0, 0, 1, 1}, {39, 23, 40, 24}, {0, 0, 40, 24}};
  for (const vtl_Rect& cell : cells) {
    for (const int32_t step : {1, 64}) {
      table.push_back(
          reader(("FeatPntList_addFeatPnt in {" + std::to_string(cell.left) + ", " + std::to_string(cell.top) + ", " +
                  std::to_string(cell.right) + ", " + std::to_string(cell.bottom) + "} step " + std::to_string(step))
                     .c_str(),
                 I32, [cell, step](R r, S s, std::vector<int32_t>& words) {
                   vtl_FeatPntList list;
                   vtl_construct_FeatPntList(&list, 4, r.env);
                   const vtl_Status added = vtl_FeatPntList_addFeatPnt(&list, &cell, s, step, 1, 1 << 15);
                   words.push_back(static_cast<int32_t>(added));
                   return pointsOf(list, (added & VTL_STATUS_FAILURE) ? added : VTL_STATUS_OK, words);
                 }));
    }
  }
  for (const int32_t step : {1, 12, 13}) {
    table.push_back(reader(numbered("FeatPntList_div of the whole response step", step).c_str(), I32,
                           [step](R r, S s, std::vector<int32_t>& words) {
                             vtl_FeatPntList list;
                             vtl_construct_FeatPntList(&list, 8, r.env);
                             vtl_FeatPnt whole = {0, 0, s->width, s->height, 3, 3};
                             whole.strength = 200;
                             vtl_FeatPntList_add(&list, &whole);
                             return pointsOf(list, vtl_FeatPntList_div(&list, 0, s, step, 1 << 15), words);
                           }));
  }
  // Converters of a rectangle in its place: a pixel at an odd place and at the last, a column off the left edge, each
  // moved to whole chroma samples unless it ends at the destination's edge.
  const vtl_Rect rects[] = {{0, 0, 1, 1}, {3, 1, 4, 2}, {39, 23, 40, 24}, {1, 0, 40, 24}};
  struct RectConversion {
    const char* name;
    RectConverter convert;
    vtl_ImageFormat from, to;
    bool inItsPlace = true;  // else the rectangle goes to the destination's top left corner
  };
  const RectConversion conversions[] = {
      {"ImageRgb888_toYuv420Semiplanar_withRect", vtl_ImageRgb888_toYuv420Semiplanar_withRect, RGB, NV12},
      {"ImageRgb888_toYuv420Planar_withRect", vtl_ImageRgb888_toYuv420Planar_withRect, RGB, I420},
      {"ImageRgb888_toYuv422Interleaved_withRect", vtl_ImageRgb888_toYuv422Interleaved_withRect, RGB, YUYV, false},
      {"ImageRgb888_toYuv422Semiplanar_withRect", vtl_ImageRgb888_toYuv422Semiplanar_withRect, RGB, NV16},
      {"ImageRgb888_toRgb565_withRect", vtl_ImageRgb888_toRgb565_withRect, RGB, RGB565},
      {"ImageYuv420Semiplanar_toRgb888_withRect", vtl_ImageYuv420Semiplanar_toRgb888_withRect, NV12, RGB},
      {"ImageYuv420Planar_toRgb888_withRect", vtl_ImageYuv420Planar_toRgb888_withRect, I420, RGB},
      {"ImageYvu420Semiplanar_toUint8888_withRect", vtl_ImageYvu420Semiplanar_toUint8888_withRect, NV21, RGBA},
      {"Image_conv_toYuv420Semiplanar_withRect", vtl_Image_conv_toYuv420Semiplanar_withRect, RGB, NV12},
  };
  for (const RectConversion& conversion : conversions) {
    for (const vtl_Rect& rect : rects) {
      table.push_back({std::string(conversion.name) + " in {" + std::to_string(rect.left) + ", " +
                           std::to_string(rect.top) + ", " + std::to_string(rect.right) + ", " +
                           std::to_string(rect.bottom) + "}",
                       conversion.from, conversion.to,
                       [convert = conversion.convert, inItsPlace = conversion.inItsPlace, rect](R, D d, S s) {
                         const TestImage before(*d, 0);
                         vtl_Rect moved = rect;
                         const vtl_Status status = convert(d, s, &moved);
                         const vtl_Rect corner = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
                         if (status == VTL_STATUS_OK) {
                           EXPECT_TRUE(keptBeside(*d, before, inItsPlace ? moved : corner));
                         }
                         return status;
                       }});
      says(OK);  // each rectangle lies inside both images
    }
  }
  // A shrink from a side of 1 into a larger destination, and into one larger from a larger source.
  const auto shrink = [](R r, D d, S s) { return vtl_ImageProc_shrinkImage(r.proc, d, s); };
  // A semiplanar source with a side of 1 has no chroma to fill a larger destination's.
  table.push_back({"shrinkImage NV12 11x1 into 43x19", NV12, NV12, shrink, {}, 43, 19, {}, 11, 1});
  says(VTL_STATUS_FAILURE);
  table.push_back({"shrinkImage NV12 1x92 into 35x89", NV12, NV12, shrink, {}, 35, 89, {}, 1, 92});
  says(VTL_STATUS_FAILURE);
  table.push_back({"shrinkImage UINT8 8x8 into 12x12", U8, U8, shrink, {}, 12, 12, {}, 8, 8});
  says(OK);
  return table;
}

/// A size that a row gives beside its source's, for a source side of `side` in place of the row's `rowSide`: scaled
/// alike, rounded up, and at least 1.
int scaledSide(int given, int side, int rowSide) { return std::max(1, (given * side + rowSide - 1) / rowSide); }

/// The sides, of the source, that every row is run at besides its own: a square of 1, 2 and 3 pixels, a line each way,
/// and two rows.
constexpr std::pair<int, int> kSmallSides[] = {{1, 1}, {2, 2}, {3, 3}, {11, 1}, {1, 11}, {12, 2}};

class SmallSizes : public testing::TestWithParam<Row> {};

/// Whether the row's header says that a 4:2:0 destination with a side of 1 gets no chroma: the Gaussians' and the
/// shrink's.
bool leavesChromaAtASideOf1(const Row& row) {
  const vtl_ImageFormat format = row.dstFormat;
  if (format != NV12 && format != NV21 && format != I420) return false;
  for (const std::string operation : {"gaussBlur2 ", "pgaussBlur ", "shrinkImage "}) {
    if (row.name.starts_with(operation)) return true;
  }
  return false;
}

// Every row at its own size and at the smallest ones, with each plane against a page that cannot be read: a refusal
// writes nothing, and a success gives the same bytes on every layout, with and without workers. The destination and
// the other images that a row sizes beside the source are scaled alike, a transposing row's sides exchanged. Rows whose
// operation fixes a rectangle, points or a grid of the table's size (partialCopy, the tracker's shrinks and point
// lists, render_with4Points, the coefficients) are refused at the small sizes, which tries only that refusal; the rows
// at the parameters' ends give the coefficients and the tracker's shrink a grid and a rectangle of the images' size.
TEST_P(SmallSizes, TakeOrRefuseThemWithNothingElseWritten) {
  const Row& row = GetParam();
  const int rowDstWidth = row.dstWidth ? row.dstWidth : row.srcWidth;
  const int rowDstHeight = row.dstHeight ? row.dstHeight : row.srcHeight;
  // The other images follow the destination as the row sizes them beside its own.
  const auto run = [&](int width, int height, int dstWidth, int dstHeight) {
    std::vector<Shape> args;
    for (const Argument& argument : row.arguments) {
      args.push_back({argument.width ? scaledSide(argument.width, dstWidth, rowDstWidth) : dstWidth,
                      argument.height ? scaledSide(argument.height, dstHeight, rowDstHeight) : dstHeight,
                      argument.format, argument.written, argument.readFirst});
    }
    // Where no chroma is written, it keeps every byte.
    const unsigned written =
        (dstWidth == 1 || dstHeight == 1) && leavesChromaAtASideOf1(row) ? 1u : row.rules.writtenPlanes;
    return expectSoundAtEdges(row.operation, {dstWidth, dstHeight, row.dstFormat}, {width, height, row.srcFormat}, args,
                              written, row.rules.readsDestination ? ReadsDestination::kYes : ReadsDestination::kNo);
  };
  const bool transposes =
      row.dstWidth == row.srcHeight && row.dstHeight == row.srcWidth && row.dstWidth != row.dstHeight;
  const vtl_Status status = run(row.srcWidth, row.srcHeight, rowDstWidth, rowDstHeight);
  if (row.status) {
    EXPECT_EQ(status, *row.status) << "the status that the header gives";
  }
  for (const auto& [width, height] : kSmallSides) {
    if (transposes) {
      run(width, height, height, width);
    } else {
      run(width, height, row.dstWidth ? scaledSide(row.dstWidth, width, row.srcWidth) : width,
          row.dstHeight ? scaledSide(row.dstHeight, height, row.srcHeight) : height);
    }
    // Where another destination size may be taken, a small source into the row's own destination, and the row's own
    // source into a small destination.
    if (row.rules.sizes == Sizes::kOne) continue;
    run(width, height, rowDstWidth, rowDstHeight);
    run(row.srcWidth, row.srcHeight, width, height);
  }
}

/// The table, and the rows at the ends of the parameters' ranges.
std::vector<Row> withParameterEnds(std::vector<Row> table) {
  for (Row& row : parameterEndRows()) table.push_back(std::move(row));
  return table;
}

INSTANTIATE_TEST_SUITE_P(Table, SmallSizes, testing::ValuesIn(withParameterEnds(rows())), nameOf<Row>);

/// The owned destinations' rows at the ends of their factors' range: the smallest, one under it, and one larger than
/// any source here.
std::vector<OwnedRow> withOwnedParameterEnds(std::vector<OwnedRow> table) {
  // The corner response at a step of 1 and of more than the image, the least border, one under it and one past the
  // image, and a window other than 4.
  struct Response {
    int32_t step, border, window;
  };
  for (const Response at : {Response{1, 2, 4}, {64, 2, 4}, {2, 1, 4}, {2, 60, 4}, {2, 2, 3}}) {
    table.push_back({"calcFeatImage step " + std::to_string(at.step) + " border " + std::to_string(at.border) +
                         " window " + std::to_string(at.window),
                     U8, I32, [at](R, D d, S s) { return vtl_calcFeatImage(d, s, at.step, at.border, at.window); }});
    // The window must be 4 and the border at least 2.
    table.back().status = at.window == 4 && at.border >= 2 ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }
  // A factor under 1 is BAD_ARGUMENT; one of 64 leaves no whole cell in the rows' rectangle of 38 x 22 pixels.
  for (const int32_t factor : {0, 1, 64}) {
    const std::string by = " by " + std::to_string(factor);
    const size_t first = table.size();
    table.push_back(shrink(("Image_toYUint8Shrink NV12" + by).c_str(), vtl_Image_toYUint8Shrink, NV12, factor));
    table.push_back(shrink(("ImageBayer10M8L2Packed_toYUint8Shrink" + by).c_str(),
                           vtl_ImageBayer10M8L2Packed_toYUint8Shrink, PACKED10, factor));
    table.push_back(shrink(("ImageYuv422Interleaved_toYUint8Shrink" + by).c_str(),
                           vtl_ImageYuv422Interleaved_toYUint8Shrink, YUYV, factor));
    table.push_back(shrink(("ImageRgb888_toYUint8Shrink" + by).c_str(), vtl_ImageRgb888_toYUint8Shrink, RGB, factor));
    for (size_t i = first; i < table.size(); ++i) {
      table[i].status = factor < 1 ? VTL_STATUS_BAD_ARGUMENT : factor > 22 ? VTL_STATUS_OUT_OF_MEMORY : VTL_STATUS_OK;
    }
  }
  return table;
}

class OwnedSmallSizes : public testing::TestWithParam<OwnedRow> {};

// Every owned destination's row at the table's size and at the smallest ones, from a source against a page that cannot
// be read: a refusal makes no destination, and a success gives the same pixels every time.
TEST_P(OwnedSmallSizes, TakeOrRefuseThemWithNothingElseWritten) {
  const OwnedRow& row = GetParam();
  const vtl_Status status = expectOwnedSoundAtEdges(row.operation, {kWidth, kHeight, row.srcFormat}, row.dstFormat);
  if (row.status) {
    EXPECT_EQ(status, *row.status) << "the status that the header gives";
  }
  for (const auto& [width, height] : kSmallSides)
    expectOwnedSoundAtEdges(row.operation, {width, height, row.srcFormat}, row.dstFormat);
}

INSTANTIATE_TEST_SUITE_P(Table, OwnedSmallSizes, testing::ValuesIn(withOwnedParameterEnds(ownedRows())),
                         nameOf<OwnedRow>);

/// The images of a row at its own size: the destination, the source and the other images, sized as the row gives them.
struct RowShapes {
  Shape dst, src;
  std::vector<Shape> args;
};

RowShapes shapesOf(const Row& row) {
  const int dstWidth = row.dstWidth ? row.dstWidth : row.srcWidth;
  const int dstHeight = row.dstHeight ? row.dstHeight : row.srcHeight;
  RowShapes shapes = {{dstWidth, dstHeight, row.dstFormat}, {row.srcWidth, row.srcHeight, row.srcFormat}};
  for (const Argument& argument : row.arguments) {
    shapes.args.push_back({argument.width ? argument.width : dstWidth, argument.height ? argument.height : dstHeight,
                           argument.format, argument.written});
  }
  return shapes;
}

class ShortPitches : public testing::TestWithParam<Row> {};

/// The table, and the fills that split into bands on the pool besides: to black, and bytes.
std::vector<Row> withBandedFills(std::vector<Row> table) {
  const Rules fill = {.sharing = Sharing::kAny, .sizes = Sizes::kAny, .readsSource = false};
  table.push_back({"ImageProc_clear NV12 to black", U8, NV12,
                   [](R r, D d, S) { return vtl_ImageProc_clear(r.proc, d, 0, 128, 128); }, fill});
  table.push_back(
      {"ImageProc_clearY UINT8", U8, U8, [](R r, D d, S) { return vtl_ImageProc_clearY(r.proc, d, 77); }, fill});
  return table;
}

// Every image of every row with rows that overlap, at a pitch of 0, 1 or one byte short of a row, downward and
// upward: the same status with and without workers, and a refusal writes nothing. Such rows hold no image, so a call
// that would write them refuses them; one that only reads them may take them. Again at a height of 5, where the
// last of the bands of 4 rows has one row, which needs no pitch; the other images follow as the small sizes scale them.
TEST_P(ShortPitches, GiveOneStatusAndRefuseWithNothingWritten) {
  const Row& row = GetParam();
  const RowShapes shapes = shapesOf(row);
  expectShortPitches(row.operation, shapes.dst, shapes.src, shapes.args, row.rules, true);
  constexpr int kLow = 5;
  RowShapes low = shapes;
  low.src.height = kLow;
  low.dst.height = row.dstHeight ? scaledSide(row.dstHeight, kLow, row.srcHeight) : kLow;
  for (size_t k = 0; k < low.args.size(); ++k) {
    const int given = row.arguments[k].height;
    low.args[k].height = given ? scaledSide(given, low.dst.height, shapes.dst.height) : low.dst.height;
  }
  expectShortPitches(row.operation, low.dst, low.src, low.args, row.rules, true);
}

INSTANTIATE_TEST_SUITE_P(Table, ShortPitches, testing::ValuesIn(withBandedFills(withOddSides(rows()))), nameOf<Row>);

class OtherFormats : public testing::TestWithParam<Row> {};

// Every image of every row as a descriptor of each other layout of planes, at its size, each plane against a page
// that cannot be read: a call that takes a format on trust keeps inside the planes that the descriptor's own format
// lays out, and a refusal writes nothing.
TEST_P(OtherFormats, KeepInsideTheirPlanesOrAreRefused) {
  const Row& row = GetParam();
  const RowShapes shapes = shapesOf(row);
  expectOtherFormatsKept(row.operation, shapes.dst, shapes.src, shapes.args, row.rules);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherFormats, testing::ValuesIn(withOddSides(rows())), nameOf<Row>);

class OwnedShortPitches : public testing::TestWithParam<OwnedRow> {};

// The source of every owned destination's row with rows that overlap: a refusal makes no destination and writes
// nothing, and a success gives the same pixels every time.
TEST_P(OwnedShortPitches, GiveOneStatusAndRefuseWithNothingMade) {
  const OwnedRow& row = GetParam();
  expectOwnedShortPitches(row.operation, {kWidth, kHeight, row.srcFormat}, row.dstFormat);
}

INSTANTIATE_TEST_SUITE_P(Table, OwnedShortPitches, testing::ValuesIn(ownedRows()), nameOf<OwnedRow>);

class OwnedOtherFormats : public testing::TestWithParam<OwnedRow> {};

// The source of every owned destination's row as a descriptor of each other layout of planes: nothing outside its
// planes is read, and a refusal makes no destination.
TEST_P(OwnedOtherFormats, KeepInsideTheirPlanesOrAreRefused) {
  const OwnedRow& row = GetParam();
  expectOwnedOtherFormatsKept(row.operation, {kWidth, kHeight, row.srcFormat}, row.dstFormat);
}

INSTANTIATE_TEST_SUITE_P(Table, OwnedOtherFormats, testing::ValuesIn(ownedRows()), nameOf<OwnedRow>);

TEST(OtherFormats, HaveEveryLayoutOfPlanes) {
  for (int format = 0; format < VTL_FORMAT_COUNT; ++format) {
    const FormatLayout& layout = layoutOf(static_cast<vtl_ImageFormat>(format));
    const auto others = otherFormats();
    EXPECT_TRUE(std::any_of(others.begin(), others.end(), [&](vtl_ImageFormat other) {
      const FormatLayout& stand = layoutOf(other);
      for (int i = 0; i < 3; ++i) {
        const PlaneLayout &a = layout.planes[i], &b = stand.planes[i];
        if (a.bytesPerUnit != b.bytesPerUnit || a.log2Width != b.log2Width || a.log2Height != b.log2Height ||
            a.bytesPerSample != b.bytesPerSample)
          return false;
      }
      return true;
    })) << formatInfo(static_cast<vtl_ImageFormat>(format)).name;
  }
}

}  // namespace
}  // namespace vtl::test
