// A handle from initialize to finalize.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "api/context.h"
#include "base/fixed_point.h"
#include "base/try.h"

namespace vtl {
namespace {

constexpr int kPoolSlots = 64;  // threads and tasks alike

static_assert(sizeof(Context) < 4 << 20, "the engine's buffer size sets this much aside");

// Takes from the engine's defaults the fields that have none in Settings; the others keep theirs.
// Gain and gamma become whole hundredths, so 1.25 is stored as 125.
Settings initialSettings(const vtl_ImageStab4Params& defaults) {
  return {
      .autoSorting = defaults.auto_sorting,
      .obc = defaults.obc,
      .cNrLevel = defaults.c_nr_level,
      .cNrTimes = defaults.c_nr_times,
      .saturation = defaults.saturation,
      .gain = truncateTo(100 * defaults.gain),
      .gamma = truncateTo(100 * defaults.gamma),
      .sharpness = defaults.sharpness,
      .sharpnessSigma1 = defaults.sharpness_sigma1,
      .sharpnessSigma2 = defaults.sharpness_sigma2,
      .yNrLevel = defaults.y_nr_level,
      .nrMode = defaults.nr_mode,
  };
}

// The environment must stand before this, as each member is given a pointer to it. The image
// processor comes last because it is tied to the executor. No thread starts here; that waits for
// startThreads.
vtl_Status constructMembers(Context& context) {
  vtl_Env* env = &context.env;
  for (vtl_Image& input : context.inputImage) vtl_construct_Image(&input, env);
  vtl_construct_Image(&context.outputImage, env);
  VTL_TRY(vtl_construct_ImageStab4(&context.engine, env));
  VTL_TRY(vtl_construct_ParallelExecutor(&context.executor, env));
  VTL_TRY(vtl_construct_Pel(&context.pel, env));
  VTL_TRY(vtl_construct_ImageProc(&context.imageProc, env));
  return vtl_ImageProc_setParallelExecutor(&context.imageProc, &context.executor);
}

vtl_Status startThreads(Context& context) {
  const Settings& settings = context.settings;
  // The queue goes first: it refuses more threads than it can hold, before the pool has started any.
  context.pel.params.workers = static_cast<int32_t>(settings.threads);
  context.pel.params.pinWorkers = 1;
  context.pel.params.cpuMask = settings.cpuMask;
  VTL_TRY(vtl_Pel_init(&context.pel));

  context.executor.requestedThreads = static_cast<int32_t>(settings.threads);
  context.executor.callerParticipates = 0;
  // The queue pins its workers in any case, the pool only once a mask was given. The flag is
  // needed because a mask of 0 is also the untouched default.
  context.executor.pinWorkers = settings.cpuMaskGiven;
  context.executor.cpuMask = settings.cpuMask;
  return vtl_ParallelExecutor_init(&context.executor, kPoolSlots, kPoolSlots);
}

/// Joins what startThreads started. The pool and the queue keep their settings, for the next start.
vtl_Status stopThreads(Context& context) {
  // The bitwise OR runs both calls, so a failure of one does not keep the other from being
  // recycled. The language leaves their order open, so neither may count on being first.
  return vtl_ParallelExecutor_recycle(&context.executor) | vtl_Pel_recycle(&context.pel);
}

/// Makes the engine anew, but for its noise table.
vtl_Status beginBurst(Context& context) {
  vtl_ImageStab4& engine = context.engine;
  // A copy, not a reference: the table lies inside the engine that the next line destroys.
  const auto noiseTable = std::to_array(engine.noiseTable);
  vtl_destruct_ImageStab4(&engine);
  vtl_construct_ImageStab4(&engine, &context.env);
  std::copy(noiseTable.begin(), noiseTable.end(), engine.noiseTable);

  context.addedCount = 0;
  // The threads belong to the context and outlive the engine, so the new engine has to be tied to
  // them again before its init.
  vtl_ImageStab4_setParallelExecutor(&engine, &context.executor);
  engine.pel = &context.pel;
  // Starting from userParams also undoes the blur condition, which scaled the old engine's levels
  // for one result only.
  VTL_TRY(vtl_ImageStab4_init(&engine, context.width, context.height, context.frames, &context.userParams));
  return vtl_ImageStab4_clean(&engine);
}

/// Starts the threads and makes the engine ready for `frames` frames with the present settings.
vtl_Status startBurst(Handle* handle, int32_t frames) {
  Context& context = *handle->context;
  VTL_TRY(startThreads(context));
  // The count and the parameters must be in place before beginBurst, which reads both from the
  // context.
  context.frames = frames;
  // The merge cannot take more frames than are announced: with 5 frames, a setting of 8 becomes 5
  // and a setting of 3 stays.
  context.settings.mergeNumber = std::min(context.settings.mergeNumber, frames);
  VTL_TRY(vantil_ImageStabilizer4_setInternalParameter(handle));
  return beginBurst(context);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

const char* vantil_ImageStabilizer4_getVersion() { return "Vantil Tervane forQVD Ver.4.5.5 2019/01/28 log"; }

uint32_t vantil_ImageStabilizer4_getBufferSize(int32_t width, int32_t height, int32_t frames, const char* formatName) {
  constexpr int64_t kLargeArea = 15872256;  // each pixel beyond it gets a byte more
  // A negative product counts as 0. The sums are done in 64 bits and capped only at the end, so a
  // huge request yields the largest size instead of a small wrapped one.
  const int64_t area = saturate<uint32_t>(int64_t{width} * height);
  const int64_t engine =
      vtl_ImageStab4_getBufferSize(width, height, frames, vtl_Image_getImageFormat(formatName), nullptr);
  const int64_t operations = vtl_ImageProc_getBufferSize(width, height, VTL_FORMAT_YVU420_SEMIPLANAR);
  // For 5000x4000 the area terms are 40000000 + (20000000 - 15872256) = 44127744 bytes; at
  // 4000x3000 the last term is 0.
  return saturate<uint32_t>(engine + operations + 2 * area + std::max<int64_t>(area - kLargeArea, 0));
}

vtl_Status vantil_ImageStabilizer4_initialize(Handle* handle, void* buffer, int32_t size, int32_t width,
                                              int32_t height) {
  if (!handle || !buffer || size < 1 || !isFrameSize(width, height)) return VTL_STATUS_BAD_ARGUMENT;
  // Set again only at the very end, so after a failure in between, admit refuses the handle.
  handle->context = nullptr;

  size_t room = size;
  // Moves `buffer` up to the context's alignment and takes the skipped bytes off `room`. It yields
  // null if the context does not fit.
  if (!std::align(alignof(Context), sizeof(Context), buffer, room)) return VTL_STATUS_SYSTEM_FAILURE;
  // Zeroing also leaves ownerBuffer null, so finalize frees nothing unless an owner is entered
  // later. The room behind the context becomes the environment's memory.
  Context& context = *static_cast<Context*>(std::memset(buffer, 0, sizeof(Context)));
  if (VTL_FAILED(vtl_construct_Env(&context.env, &context + 1, static_cast<uint32_t>(room - sizeof(Context))))) {
    return VTL_STATUS_SYSTEM_FAILURE;
  }

  VTL_TRY(constructMembers(context));
  vtl_ImageStab4Params_setDefault(&context.userParams, width, height);
  context.settings = initialSettings(context.userParams);
  context.width = width;
  context.height = height;
  context.state = kInitialized;
  handle->context = &context;
  return VTL_STATUS_OK;
}

vtl_Status vantil_ImageStabilizer4_start(Handle* handle, int32_t frames) {
  VTL_TRY(admit(handle, kInitialized, kStarted));
  Context& context = *handle->context;
  if (!isBurstLength(frames) || !isThreadCount(context.settings.threads)) return VTL_STATUS_BAD_ARGUMENT;

  const vtl_Status status = startBurst(handle, frames);
  // This also runs when startThreads itself failed halfway. The state is still without kStarted,
  // so the caller may change a setting and start again.
  if (status != VTL_STATUS_OK) return status | stopThreads(context);  // a failed start leaves no thread running
  context.state |= kStarted;
  return VTL_STATUS_OK;
}

vtl_Status vantil_ImageStabilizer4_startEx(Handle* handle, int32_t frames) {
  return vantil_ImageStabilizer4_start(handle, frames);
}

vtl_Status vantil_ImageStabilizer4_reset(Handle* handle) {
  VTL_TRY(admit(handle, kStarted));
  Context& context = *handle->context;
  // Drops the bits for added frames and a made result, which opens the burst calls again. The
  // threads keep running.
  context.state = kInitialized | kStarted;
  // Assigned, not ORed, so that the last burst's failure is forgotten. A failure of the reset
  // itself is kept and spoils the new burst.
  context.failure = beginBurst(context);
  // The new engine has no output yet, while the context still wraps the last one; this lets
  // enhance run without another getResult.
  context.failure |= vtl_ImageStab4_setOutput(&context.engine, &context.outputImage);
  return context.failure;
}

// The image processor and the engine go before the queue and the executor that they use, and the
// environment goes last because all of them were built on it.
vtl_Status vantil_ImageStabilizer4_finalize(Handle* handle) {
  VTL_TRY(admit(handle, kInitialized));
  Context& context = *handle->context;

  // The input and output descriptors only wrap the caller's pixels. What a member fails to release shows in the heap.
  vtl_destruct_ImageProc(&context.imageProc);
  vtl_destruct_ImageStab4(&context.engine);
  vtl_destruct_Pel(&context.pel);
  vtl_destruct_ParallelExecutor(&context.executor);
  if (vtl_destruct_Env(&context.env) != VTL_STATUS_OK) return VTL_STATUS_SYSTEM_FAILURE;

  // Read before the context is wiped. The context lies inside this buffer, so the free must come
  // after the last access to it; for a buffer that the caller brought, the pointer is null and
  // free does nothing.
  void* ownerBuffer = context.ownerBuffer;
  std::memset(static_cast<void*>(&context), 0, sizeof context);
  handle->context = nullptr;
  std::free(ownerBuffer);
  return VTL_STATUS_OK;
}
