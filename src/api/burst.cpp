// The calls that take frames in and give the result out.
#include <algorithm>

#include "api/context.h"
#include "api/image_records.h"
#include "base/try.h"
#include "engine/frames.h"
#include "platform/log.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/imageproc/resize.h"

namespace vtl {
namespace {

void traceApi(int point) { logTrace(TraceArea::kBurstApi, point); }

/// Runs the work of an admitted call, unless the burst is spoiled already, and remembers its failure.
template <class Work>
vtl_Status attempt(Context& context, Work work) {
  if (context.failure) return context.failure;
  const vtl_Status status = work();
  if (VTL_FAILED(status)) context.failure = status;
  return status;
}

/// How a record may lie on the frames added before it. A batch keeps its frames until the result: the merge writes
/// over its base, and the finishing writes the output while it reads the base. So there a frame may share no byte with
/// another, and the output none with a frame other than in place. Frame by frame, each frame is merged in its call.
enum class Among { kNone, kFramesAsFrame, kFramesAsOutput };

/// Whether `image` lies on the frames added so far in a way that `among` rules out.
bool clashes(const Context& context, const vtl_Image& image, Among among) {
  if (among == Among::kNone) return false;
  for (int slot = 0; slot < context.addedCount; ++slot) {
    const vtl_Image& frame = context.inputImage[slot];
    if (among == Among::kFramesAsFrame ? shareBytes(image, image.format, frame, frame.format)
                                       : meetOtherThanInPlace(image, frame))
      return true;
  }
  return false;
}

/// Whether the finishing would write the output over the base frame that it reads, other than in place: the base is
/// the merge's target without automatic scaling. After a reset, the output of the last result may lie on this burst's
/// frames.
bool writesOverItsBase(const Context& context) {
  for (int slot = 0; slot < context.addedCount; ++slot) {
    const vtl_Image& frame = context.inputImage[slot];
    if (context.engine.target == &frame && meetOtherThanInPlace(context.outputImage, frame)) return true;
  }
  return false;
}

/// Makes `image` wrap the caller's record, if that fits the burst and does not clash with the frames `among`. The
/// first frame fixes the burst's format.
vtl_Status wrap(Context& context, vtl_Image& image, const vantil_ImageEx& record, Among among) {
  vtl_Image wrapped = {.env = &context.env};
  VTL_TRY(vtl_IF_initImageEx(&wrapped, &record, context.settings.format));
  if (!fitsBurst(context.engine, &wrapped) || planesMeet(wrapped)) return VTL_STATUS_BAD_ARGUMENT;
  if (context.addedCount > 0 && wrapped.format != context.inputImage[0].format) return VTL_STATUS_BAD_ARGUMENT;
  if (clashes(context, wrapped, among)) return VTL_STATUS_BAD_ARGUMENT;
  image = wrapped;
  return VTL_STATUS_OK;
}

/// Wraps a frame into the next slot, applies the input curve, and passes it on to `intake(frame, slot)`.
template <class Intake>
vtl_Status addFrame(Context& context, const vantil_ImageEx& record, Among among, Intake intake) {
  const int slot = context.addedCount;
  if (slot >= context.frames) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Image* frame = &context.inputImage[slot];
  VTL_TRY(wrap(context, *frame, record, among));
  ++context.addedCount;
  context.state |= kFrameAdded;

  return attempt(context, [&] {
    if (const vtl_ImageStab4Params& params = context.userParams; params.gain > 0) {
      const double curve[] = {params.gain, params.gamma, params.gamma_offset};
      VTL_TRY(vtl_ImageStab4ImageFunc_gamma(&context.executor, frame, frame, curve));
    }
    return intake(frame, slot);
  });
}

vtl_Status admitBatchResult(const Handle* handle) {
  VTL_TRY(admit(handle, kFrameAdded, kResultMade));
  if (hasMergedFrames(*handle->context)) return VTL_STATUS_BAD_STATE;
  return handle->context->settings.mergeNumber < 1 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
}

/// Orders, aligns and merges the frames that were added. `reached` hears of each step's end.
template <class Reached>
vtl_Status mergeBatch(Context& context, int32_t& base, Reached reached) {
  vtl_ImageStab4* engine = &context.engine;
  int32_t order[kMaxFrames];
  VTL_TRY(vtl_ImageStab4_getRecommendedOrder(engine, order, nullptr));
  base = order[0];
  reached(691);
  VTL_TRY(vtl_ImageStab4_solve(engine, base));
  reached(693);
  VTL_TRY(vtl_ImageStab4_merge(engine, context.inputImage, order,
                               std::min(context.settings.mergeNumber, context.addedCount)));
  reached(707);
  return VTL_STATUS_OK;
}

/// Few frames leave more noise, so the caller may ask for other strengths then. Returns the flag, or 0.
vtl_Status applyBlurCondition(Context& context) {
  const Settings& settings = context.settings;
  if (context.engine.mergedCount > settings.numberImageThreshold) return VTL_STATUS_OK;
  vtl_ImageStab4Params& params = context.engine.params;
  params.y_nr_level = truncateTo(params.y_nr_level * settings.nrLevelRatio);
  params.sharpness = truncateTo(params.sharpness * settings.sharpnessRatio);
  return VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED;
}

/// The road to a result: `merge`, then the blur condition, then `finish` into the caller's output.
template <class Merge, class Finish>
vtl_Status makeResult(Context& context, const vantil_ImageEx& out, Among among, Merge merge, Finish finish) {
  VTL_TRY(wrap(context, context.outputImage, out, among));
  context.state |= kResultMade;
  return attempt(context, [&] {
    vtl_ImageStab4& engine = context.engine;
    VTL_TRY(vtl_ImageStab4_setOutput(&engine, &context.outputImage));
    VTL_TRY(merge());
    const vtl_Status flag = applyBlurCondition(context);
    logMessage("real merge num = %d, nr_level = %d, sharpness = %d\n", engine.mergedCount, engine.params.y_nr_level,
               engine.params.sharpness);
    VTL_TRY(finish());
    return flag;
  });
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vantil_ImageStabilizer4_addImage(Handle* handle, const vantil_Image* frame) {
  if (!frame) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle));
  const vantil_ImageEx pitched = withTightPitches(*frame, handle->context->settings.format);
  return vantil_ImageStabilizer4_addImageEx(handle, &pitched);
}

vtl_Status vantil_ImageStabilizer4_addImageEx(Handle* handle, const vantil_ImageEx* frame) {
  if (!frame) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kStarted, kResultMade));
  Context& context = *handle->context;
  if (hasMergedFrames(context)) return VTL_STATUS_BAD_STATE;
  return addFrame(context, *frame, Among::kFramesAsFrame, [&](const vtl_Image* image, int slot) {
    return vtl_ImageStab4_setImage(&context.engine, image, slot);
  });
}

vtl_Status vantil_ImageStabilizer4_addImageEx_s(Handle* handle, const vantil_ImageEx* frame) {
  if (!frame) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kStarted, kResultMade));
  Context& context = *handle->context;
  vtl_ImageStab4* engine = &context.engine;
  if (engine->setCount > 0 && !hasMergedFrames(context)) return VTL_STATUS_BAD_STATE;
  return addFrame(context, *frame, Among::kNone, [&](const vtl_Image* image, int slot) {
    VTL_TRY(vtl_ImageStab4_setImage_s(engine, image, slot));
    VTL_TRY(vtl_ImageStab4_solve_s(engine, 0));
    return vtl_ImageStab4_merge_s(engine, context.inputImage, nullptr,
                                  std::min(context.settings.mergeNumber, context.frames));
  });
}

vtl_Status vantil_ImageStabilizer4_getResult(Handle* handle, const vantil_ImageEx* out) {
  if (!out) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admitBatchResult(handle));
  Context& context = *handle->context;
  const auto merge = [&] { return mergeBatch(context, context.baseId, traceApi); };
  return makeResult(context, *out, Among::kFramesAsOutput, merge, [&] {
    VTL_TRY(vtl_ImageStab4_noiseReduction(&context.engine));
    traceApi(733);
    return VTL_STATUS_OK;
  });
}

vtl_Status vantil_ImageStabilizer4_getResult_s(Handle* handle, const vantil_ImageEx* out) {
  if (!out) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kFrameAdded, kResultMade));
  Context& context = *handle->context;
  if (!context.engine.target && !context.failure) return VTL_STATUS_BAD_STATE;
  const auto mergedAlready = [] { return VTL_STATUS_OK; };
  return makeResult(context, *out, Among::kNone, mergedAlready, [&] {
    traceApi(2138);
    VTL_TRY(vtl_ImageStab4_noiseReduction(&context.engine));
    traceApi(2140);
    VTL_TRY(vtl_ImageStab4_autoscale(&context.engine));
    traceApi(2143);
    return VTL_STATUS_OK;
  });
}

vtl_Status vantil_ImageStabilizer4_merge(Handle* handle) {
  VTL_TRY(admitBatchResult(handle));
  Context& context = *handle->context;
  context.state |= kResultMade;
  return attempt(context, [&] {
    int32_t base;
    VTL_TRY(mergeBatch(context, base, [](int) {}));
    applyBlurCondition(context);
    char text[VTL_IMAGESTAB4_DEBUG_TEXT_SIZE];
    VTL_TRY(vtl_ImageStab4_getDebugInfo(&context.engine, text));
    logMessage("%s\n", text);
    return VTL_STATUS_OK;
  });
}

vtl_Status vantil_ImageStabilizer4_enhance(Handle* handle) {
  VTL_TRY(admit(handle, kFrameAdded | kResultMade));
  Context& context = *handle->context;
  if (!context.outputImage.plane0) return VTL_STATUS_BAD_STATE;
  if (writesOverItsBase(context)) return VTL_STATUS_BAD_ARGUMENT;
  return attempt(context, [&] { return vtl_ImageStab4_noiseReduction(&context.engine); });
}

vtl_Status vantil_ImageStabilizer4_getMergeStatus(Handle* handle, uint32_t* status, int32_t index) {
  VTL_TRY(admit(handle));
  if (!status || !isSlot(index) || index > handle->context->settings.mergeNumber) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kResultMade));
  *status = handle->context->engine.mergeStatus[index];
  return VTL_STATUS_OK;
}

vtl_Status vantil_ImageStabilizer4_resizeImage(Handle* handle, const vantil_ImageEx* dst, const vantil_ImageEx* src,
                                               const char* formatName) {
  if (!formatName) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle));
  Context& context = *handle->context;
  const vtl_ImageFormat format = vtl_Image_getImageFormat(formatName);
  vtl_Image to = {.env = &context.env}, from = to;
  VTL_TRY(vtl_IF_initImageEx(&to, dst, format));
  VTL_TRY(vtl_IF_initImageEx(&from, src, format));
  if (!hasWholeRows(to) || !hasWholeRows(from)) return VTL_STATUS_BAD_ARGUMENT;
  return vtl_ImageProc_resizeImage(&context.imageProc, &to, &from);
}
