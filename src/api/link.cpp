#include "vantil/api/link.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "api/context.h"
#include "api/debug_dump.h"
#include "api/image_records.h"
#include "base/spin_lock.h"
#include "base/try.h"
#include "image/format_table.h"
#include "image/plane.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace vtl {
namespace {

using Params = LINK_vantiltervane_Params;

static_assert(offsetof(Params, number_merge) == 16 && offsetof(Params, y_nr_times) == 24 &&
              offsetof(Params, gain) == 40 && offsetof(Params, stride) == 60 &&
              offsetof(Params, nr_level_ratio) == 80 && offsetof(Params, obc) == 96 &&
              offsetof(Params, y_nr_level) == 112 && offsetof(Params, nr_weights) == 144);

constexpr char kNv21[] = "YVU420_SEMIPLANAR";
constexpr int kFrameByFrame = 1;

timespec wallClock() {
  timespec now = {};
  readWallClock(now);
  return now;
}

/// What names the dumps of frame-by-frame bursts. All handles of the process share it.
class DumpSeries {
 public:
  void restart() {
    const ScopedSpinLock lock(lockWord_);
    clock_ = wallClock();
    counter_ = 0;
  }
  timespec clock() {
    const ScopedSpinLock lock(lockWord_);
    return clock_;
  }
  int takeIndex() {
    const ScopedSpinLock lock(lockWord_);
    return static_cast<int>(counter_++);
  }

 private:
  uint32_t lockWord_ = 0;
  timespec clock_ = {};
  uint32_t counter_ = 0;
};

constinit DumpSeries dumpSeries;

/// This layer's gate, for a call with one pointer argument.
vtl_Status check(const Handle* handle, const void* argument) {
  if (!handle) return VTL_STATUS_BAD_ARGUMENT;
  if (!handle->context) return VTL_STATUS_BAD_STATE;
  return argument ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

vtl_Status logged(const char* call, vtl_Status status) {
  logMessage("%s = %d", call, static_cast<int>(status));
  return status;
}

/// The chroma plane stays null where the geometry is impossible, and the burst API then refuses the record.
vantil_ImageEx recordOf(const uint8_t* buffer, int width, int height, BufferLayout layout) {
  auto* luma = const_cast<uint8_t*>(buffer);
  const int64_t offset = int64_t{layout.stride} * height + layout.padding;
  return {width, height, {luma, offset >= 0 ? luma + offset : nullptr}, {layout.stride, layout.stride}};
}

vantil_ImageEx recordOf(const uint8_t* buffer, const Context& context, BufferLayout layout) {
  return recordOf(buffer, context.width, context.height, layout);
}

/// Whether each plane's rows fit the stride, and the chroma plane begins after the last byte of the luma plane. A
/// negative padding may thus take back no more than the last luma row leaves unused of its stride.
bool keepsPlanesApart(int width, int height, BufferLayout layout) {
  const FormatLayout& nv21 = layoutOf(VTL_FORMAT_YVU420_SEMIPLANAR);
  const int64_t lumaRow = nv21.planes[0].rowBytes(width), chromaRow = nv21.planes[1].rowBytes(width);
  const int64_t stride = layout.stride;
  return stride >= std::max(lumaRow, chromaRow) && stride * height + layout.padding >= stride * (height - 1) + lumaRow;
}

/// The image that a buffer holds in an NV21 geometry, unless start would refuse that geometry.
bool imageOf(const uint8_t* buffer, int width, int height, BufferLayout layout, vtl_Image& image) {
  if (!buffer || !keepsPlanesApart(width, height, layout)) return false;
  const vantil_ImageEx record = recordOf(buffer, width, height, layout);
  image = {};
  return vtl_IF_initImageEx(&image, &record, VTL_FORMAT_YVU420_SEMIPLANAR) == VTL_STATUS_OK;
}

/// Whether the output of a burst in one call would lie on its frames in a way that the burst API refuses only once
/// it has begun: `apart` says whether the frames must also keep apart from one another, as in a batch. The burst takes
/// the output over a frame only in place. A null frame is refused by its own step while the others go on, so the
/// frames after it count too. A geometry or a count that start refuses is left to start.
bool liesOnTheFrames(const uint8_t* const* frames, const uint8_t* out, const Params& params, bool apart) {
  const int width = params.width, height = params.height;
  vtl_Image output, inputs[kMaxFrames];
  if (!isBurstLength(params.number_image) ||
      !imageOf(out, width, height, {params.out_stride, params.out_padding}, output))
    return false;
  int count = 0;
  for (int i = 0; i < params.number_image; ++i) {
    if (!frames[i]) continue;
    vtl_Image& frame = inputs[count++];
    if (!imageOf(frames[i], width, height, {params.stride, params.padding}, frame)) return false;
    if (meetOtherThanInPlace(output, frame)) return true;
    for (int j = 0; apart && j < count - 1; ++j) {
      if (shareBytes(frame, VTL_FORMAT_YVU420_SEMIPLANAR, inputs[j], VTL_FORMAT_YVU420_SEMIPLANAR)) return true;
    }
  }
  return false;
}

/// Makes the result with `getResult`, between two trace points, then logs it and dumps it under `time`.
vtl_Status deliver(const char* call, Handle* handle, uint8_t* out,
                   decltype(vantil_ImageStabilizer4_getResult) getResult, int tracePoint, timespec time) {
  const Context& context = *handle->context;
  const vantil_ImageEx record = recordOf(out, context, context.out);
  logTrace(TraceArea::kLink, tracePoint);
  const vtl_Status status = getResult(handle, &record);
  logTrace(TraceArea::kLink, tracePoint + 2);

  logged(call, status);
  logMessage("accum_num = %d", context.engine.mergedCount);
  logMessage("large_move_ratio_thres = %d", context.userParams.large_move_ratio_thres);
  logMessage("large_ghost_area = %d", context.userParams.large_ghost_area);
  if (context.outputImage.plane0 == out) dumpOutput(context, time);  // the burst API has accepted its geometry
  return status;
}

void logSettings(const Params& params, const Settings& settings) {
  constexpr char kCall[] = "set_internal_parameter";
  logMessage("%s params->number_merge %d", kCall, params.number_merge);
  logMessage("%s params->obc %01f", kCall, params.obc);
  logMessage("%s params->y_nr_level %01f", kCall, params.y_nr_level);
  logMessage("%s params->c_nr_level %01f", kCall, params.c_nr_level);
  logMessage("%s params->y_nr_times %d", kCall, params.y_nr_times);
  logMessage("%s params->c_nr_times %d", kCall, params.c_nr_times);
  logMessage("%s params->gain %d", kCall, params.gain);
  logMessage("%s params->gamma %d", kCall, params.gamma);
  logMessage("%s params->sharpness %d", kCall, params.sharpness);
  logMessage("%s params->contrast %d", kCall, params.contrast);
  const int last = params.number_image;
  logMessage("%s params->nr_weights %f, %f", kCall, params.nr_weights[0],
             last >= 0 && last < kSettableNoiseLevels ? settings.nrWeights[last] : 0.0f);
}

/// Whether the buffer that this layer took at initialize holds a burst of this size and length.
bool fitsBuffer(const Context& context, int width, int height, int frames) {
  return !context.ownerBuffer ||
         vantil_ImageStabilizer4_getBufferSize(width, height, frames, kNv21) <= context.ownerBytes;
}

/// What start sets before the burst API may refuse it: the geometry, the mode, and the settings with what they map to.
auto setByStart(Context& context) {
  return std::tie(context.settings, context.userParams, context.frames, context.width, context.height, context.in,
                  context.out, context.sequential);
}

vtl_Status start(Handle* handle, const Params& params) {
  VTL_TRY(admit(handle, kInitialized, kStarted));
  Context& context = *handle->context;
  if (!isBurstLength(params.number_image) || !isFrameSize(params.width, params.height) ||
      !fitsBuffer(context, params.width, params.height, params.number_image) ||
      !keepsPlanesApart(params.width, params.height, {params.stride, params.padding}) ||
      !keepsPlanesApart(params.width, params.height, {params.out_stride, params.out_padding}))
    return VTL_STATUS_BAD_ARGUMENT;

  // A start that fails leaves the handle as it was.
  const auto before = std::apply([](const auto&... field) { return std::tuple(field...); }, setByStart(context));
  const auto undoneUnlessOk = [&](vtl_Status status) {
    if (status != VTL_STATUS_OK) setByStart(context) = before;
    return status;
  };
  context.width = params.width;
  context.height = params.height;
  context.in = {params.stride, params.padding};
  context.out = {params.out_stride, params.out_padding};
  context.sequential = params.add_mode == kFrameByFrame;
  logMessage("%s params->add_mode %d", "LINK_vantiltervane_start", context.sequential);
  VTL_TRY(undoneUnlessOk(set_internal_parameter(handle, &params)));
  return undoneUnlessOk(vantil_ImageStabilizer4_startEx(handle, params.number_image));
}

/// Of the record, only the frame count counts: the burst keeps the size of start.
vtl_Status reset(Handle* handle, const Params& params) {
  VTL_TRY(admit(handle, kStarted));
  Context& context = *handle->context;
  if (!isBurstLength(params.number_image) || !fitsBuffer(context, context.width, context.height, params.number_image))
    return VTL_STATUS_BAD_ARGUMENT;
  context.frames = params.number_image;
  VTL_TRY(set_internal_parameter(handle, &params));
  return vantil_ImageStabilizer4_reset(handle);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

const char* LINK_vantiltervane_getVersion() { return vantil_ImageStabilizer4_getVersion(); }

vtl_Status set_internal_parameter(Handle* handle, const Params* params) {
  VTL_TRY(check(handle, params));
  // A setter that refuses its value keeps the one before, and the others go on.
  vantil_ImageStabilizer4_setImageFormat(handle, kNv21);
  vantil_ImageStabilizer4_setNumberOfMergeImages(handle, params->number_merge);
  vantil_ImageStabilizer4_setObjBlurCorrectionLevel_internal(handle, params->obc);
  vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(handle, params->y_nr_level);
  vantil_ImageStabilizer4_setBlurConditionParams(handle, params->number_image_threshold, params->nr_level_ratio,
                                                 params->sharpness_ratio);
  vantil_ImageStabilizer4_setChromaNoiseReductionLevel_internal(handle, params->c_nr_level);
  vantil_ImageStabilizer4_setLumaNoiseReductionTimes_internal(handle, params->y_nr_times);
  vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(handle, params->c_nr_times);
  vantil_ImageStabilizer4_setGain(handle, params->gain);
  vantil_ImageStabilizer4_setGamma(handle, params->gamma);
  vantil_ImageStabilizer4_setSharpnessEnhanceLevel(handle, params->sharpness);
  vantil_ImageStabilizer4_setAutoScaling(handle, params->number_merge != 1);
  vantil_ImageStabilizer4_setAutoSorting(handle, params->add_mode != kFrameByFrame);
  vantil_ImageStabilizer4_setContrast(handle, params->contrast);
  vantil_ImageStabilizer4_setNoiseReductionLevels(handle, params->nr_weights, params->number_image);
  logSettings(*params, handle->context->settings);
  return vantil_ImageStabilizer4_setInternalParameter(handle);
}

vtl_Status LINK_vantiltervane_initialize(Handle* handle, const Params* params) {
  if (!handle || !params) return VTL_STATUS_BAD_ARGUMENT;
  logMessage("%s", LINK_vantiltervane_getVersion());
  const uint32_t size =
      vantil_ImageStabilizer4_getBufferSize(params->width, params->height, params->number_image, kNv21);
  void* buffer = size <= INT32_MAX ? std::malloc(size) : nullptr;
  if (!buffer) return VTL_STATUS_OUT_OF_MEMORY;
  const vtl_Status status =
      vantil_ImageStabilizer4_initialize(handle, buffer, static_cast<int32_t>(size), params->width, params->height);
  if (status != VTL_STATUS_OK) {
    std::free(buffer);
    return status;
  }

  Context& context = *handle->context;
  context.ownerBuffer = buffer;
  context.ownerBytes = size;
  context.settings.mergeNumber = 0;
  context.mergeMode = true;
  dumpSeries.restart();
  return logged(__func__, VTL_STATUS_OK);
}

vtl_Status LINK_vantiltervane_start(Handle* handle, const Params* params) {
  VTL_TRY(check(handle, params));
  logMessage("%s", __func__);
  const vtl_Status status = start(handle, *params);
  const Context& context = *handle->context;
  logMessage("%s = %d, w,h=%d, %d, stride=%d, padding=%d", __func__, static_cast<int>(status), context.width,
             context.height, context.in.stride, context.in.padding);
  return status;
}

vtl_Status LINK_vantiltervane_addImage(Handle* handle, uint8_t* frame) {
  VTL_TRY(check(handle, frame));
  return (handle->context->sequential ? _LINK_vantiltervane_addImage_s : _LINK_vantiltervane_addImage)(handle, frame);
}

vtl_Status _LINK_vantiltervane_addImage(Handle* handle, uint8_t* frame) {
  VTL_TRY(check(handle, frame));
  const vantil_ImageEx record = recordOf(frame, *handle->context, handle->context->in);
  return logged(__func__, vantil_ImageStabilizer4_addImageEx(handle, &record));
}

vtl_Status _LINK_vantiltervane_addImage_s(Handle* handle, uint8_t* frame) {
  VTL_TRY(check(handle, frame));
  const Context& context = *handle->context;
  const vantil_ImageEx record = recordOf(frame, context, context.in);
  const int index = dumpSeries.takeIndex();
  vtl_Image image = {};
  vtl_IF_initImageEx(&image, &record, VTL_FORMAT_YVU420_SEMIPLANAR);
  if (hasWholeRows(image)) dumpInput(context, image, dumpSeries.clock(), index);
  return logged(__func__, vantil_ImageStabilizer4_addImageEx_s(handle, &record));
}

vtl_Status LINK_vantiltervane_getResult(Handle* handle, uint8_t* out) {
  VTL_TRY(check(handle, out));
  return (handle->context->sequential ? _LINK_vantiltervane_getResult_s : _LINK_vantiltervane_getResult)(handle, out);
}

vtl_Status _LINK_vantiltervane_getResult(Handle* handle, uint8_t* out) {
  VTL_TRY(check(handle, out));
  const Context& context = *handle->context;
  const timespec now = wallClock();
  // The frames handed in, even after a failure; once merged, they may be gone.
  const int waiting = hasMergedFrames(context) || (context.state & kResultMade) ? 0 : context.addedCount;
  for (int slot = 0; slot < waiting; ++slot) dumpInput(context, context.inputImage[slot], now, slot);
  return deliver(__func__, handle, out, vantil_ImageStabilizer4_getResult, 247, now);
}

vtl_Status _LINK_vantiltervane_getResult_s(Handle* handle, uint8_t* out) {
  VTL_TRY(check(handle, out));
  return deliver(__func__, handle, out, vantil_ImageStabilizer4_getResult_s, 284, dumpSeries.clock());
}

vtl_Status LINK_vantiltervane_getMergedImage(Handle* handle, uint8_t* out) {
  VTL_TRY(check(handle, out));
  handle->context->mergeMode = true;
  return logged(__func__, LINK_vantiltervane_getResult(handle, out));
}

uint32_t LINK_vantiltervane_getMergedNumbers(Handle* handle) {
  VTL_TRY(admit(handle));
  return handle->context->engine.mergedCount;
}

vtl_Status LINK_vantiltervane_reset(Handle* handle, const Params* params) {
  VTL_TRY(check(handle, params));
  return logged(__func__, reset(handle, *params));
}

vtl_Status LINK_vantiltervane_resetParameter(Handle* handle, const Params* params) {
  VTL_TRY(check(handle, params));
  Context& context = *handle->context;
  if (params->number_image != context.frames || params->width != context.width || params->height != context.height)
    return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(set_internal_parameter(handle, params));
  context.engine.params = context.userParams;
  return logged(__func__, VTL_STATUS_OK);
}

vtl_Status LINK_vantiltervane_finalize(Handle* handle) {
  return logged(__func__, vantil_ImageStabilizer4_finalize(handle));
}

vtl_Status LINK_vantiltervane_processing(const uint8_t* const* frames, uint8_t* out, const Params* params) {
  // Without an output the burst could only fail, after the gain had changed the frames.
  if (!frames || !out || !params) return VTL_STATUS_BAD_ARGUMENT;
  // Frame by frame, each frame is merged before the next comes and the output is written last.
  const bool batch = params->add_mode != kFrameByFrame;
  if (batch && liesOnTheFrames(frames, out, *params, /*apart=*/true)) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Status all = VTL_STATUS_OK;
  const auto report = [&](const char* call, vtl_Status status) {
    all |= status;
    if (all != VTL_STATUS_OK) std::printf("%s %d\n", call, static_cast<int>(all));
  };

  Handle handle = {};
  report("LINK_vantiltervane_initialize", LINK_vantiltervane_initialize(&handle, params));
  if (handle.context) handle.context->mergeMode = false;
  report("LINK_vantiltervane_start", LINK_vantiltervane_start(&handle, params));
  for (int i = 0; i < params->number_image; ++i) {
    report("LINK_vantiltervane_addImage", LINK_vantiltervane_addImage(&handle, const_cast<uint8_t*>(frames[i])));
  }
  all |= LINK_vantiltervane_getResult(&handle, out);
  report("LINK_vantiltervane_finalize", LINK_vantiltervane_finalize(&handle));
  return all;
}

vtl_Status LINK_vantiltervane_enhanceImage(uint8_t* out, const uint8_t* in, Params* params) {
  if (!out || !in || !params || params->number_image != 1 || params->number_merge != 1) return VTL_STATUS_BAD_ARGUMENT;
  if (liesOnTheFrames(&in, out, *params, /*apart=*/false)) return VTL_STATUS_BAD_ARGUMENT;
  params->y_nr_times = params->c_nr_times = 0;
  params->obc = params->y_nr_level = params->c_nr_level = 0.0;
  return logged(__func__, LINK_vantiltervane_processing(&in, out, params));
}

vtl_Status LINK_vantiltervane_resize(Handle* handle, const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                     int32_t srcHeight, int32_t srcStride, int32_t srcPadding, int32_t dstWidth,
                                     int32_t dstHeight, int32_t dstStride, int32_t dstPadding) {
  if (!src || !dst) return VTL_STATUS_BAD_ARGUMENT;
  if (!keepsPlanesApart(srcWidth, srcHeight, {srcStride, srcPadding}) ||
      !keepsPlanesApart(dstWidth, dstHeight, {dstStride, dstPadding}))
    return VTL_STATUS_BAD_ARGUMENT;
  const vantil_ImageEx from = recordOf(src, srcWidth, srcHeight, {srcStride, srcPadding});
  const vantil_ImageEx to = recordOf(dst, dstWidth, dstHeight, {dstStride, dstPadding});
  return vantil_ImageStabilizer4_resizeImage(handle, &to, &from, kNv21);
}
