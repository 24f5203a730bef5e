// What lies behind a handle, at the start of the work buffer.
#pragma once

#include "vantil/api/image_stabilizer.h"
#include "vantil/concurrent/pel.h"
#include "vantil/engine/steps.h"

namespace vtl {

constexpr int kMaxFrames = VANTIL_IMAGESTABILIZER4_MAX_FRAMES;
constexpr int kSettableNoiseLevels = 11;

/// Bits that add up as a burst goes on.
enum vantil_ImageStabilizer4State : uint32_t { kInitialized = 1, kStarted = 2, kFrameAdded = 4, kResultMade = 8 };

/// The values of the settings calls. Those without a default here start from the engine's.
struct Settings {
  int32_t autoScaling = 0;
  int32_t autoSorting;
  double obc;
  double cNrLevel;
  int32_t yNrTimes = 0;
  int32_t cNrTimes;
  int32_t spikeNoiseLevel = 0;
  int32_t saturation;
  int32_t gain;  // in hundredths
  int32_t gamma;
  int32_t sharpness;
  double sharpnessSigma1;
  double sharpnessSigma2;
  int32_t contrast = 0;
  int32_t yNrLevel;
  int32_t nrMode;
  float nrWeights[VTL_IMAGESTAB4_SLOTS + 1] = {0, 700, 170, 70, 30, 10, 5, 5, 5, 5, 5};
  int32_t numberImageThreshold = 0;
  double nrLevelRatio = 1;
  double sharpnessRatio = 1;
  int32_t obcLevel = -1;  // -1: unset
  int32_t lumaLevel = -1;
  int32_t chromaLevel = -1;

  // These take effect without setInternalParameter.
  vtl_ImageFormat format = VTL_FORMAT_YVU420_SEMIPLANAR;
  int32_t mergeNumber = kMaxFrames + 1;
  uint32_t threads = 8;
  uint32_t cpuMask = 0;
  bool cpuMaskGiven = false;  // ever
};

/// How an NV21 image lies in one buffer of the integration layer.
struct BufferLayout {
  int32_t stride;
  int32_t padding;
};

}  // namespace vtl

struct vantil_ImageStabilizer4Context {
  vtl_Env env;
  void* ownerBuffer;    // the work buffer, if the integration layer allocated it
  uint32_t ownerBytes;  // and its size
  vtl_ImageStab4 engine;
  vtl_ImageStab4Params userParams;  // what the engine gets at start and reset
  vtl::Settings settings;
  vtl_Image inputImage[vtl::kMaxFrames];
  vtl_Image outputImage;
  int32_t frames;  // announced; 0 before start
  int32_t width, height;
  int32_t addedCount;
  int32_t baseId;
  vtl_Status failure;  // what spoiled this burst, if anything
  vtl_ParallelExecutor executor;
  vtl_Pel pel;
  vtl_ImageProc imageProc;
  uint32_t state;

  // The integration layer's.
  vtl::BufferLayout in, out;
  bool mergeMode;  // false in the one-call driver, whose dumps are named otherwise
  bool sequential;
};

namespace vtl {

using Handle = vantil_ImageStabilizer4;
using Context = vantil_ImageStabilizer4Context;

constexpr bool isBurstLength(int frames) { return frames >= 1 && frames <= kMaxFrames; }

/// The core setting's count: the pool's threads, and the queue's workers with the caller among them.
constexpr bool isThreadCount(uint32_t threads) { return threads >= 1 && threads <= VTL_PEL_MAX_WORKERS; }

constexpr bool isFrameSize(int width, int height) {
  return width >= 480 && height >= 480 && (width >= 640 || height >= 640);
}

/// Whether the merge has begun. Before a result that means frame by frame, and rules out the batch's calls.
inline bool hasMergedFrames(const Context& context) { return context.engine.composeCount > 0; }

/// The gate of every call: a context whose state has all `required` bits and no `forbidden` one.
inline vtl_Status admit(const Handle* handle, uint32_t required = 0, uint32_t forbidden = 0) {
  if (!handle || !handle->context) return VTL_STATUS_BAD_ARGUMENT;
  const uint32_t state = handle->context->state;
  return (state & required) == required && (state & forbidden) == 0 ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE;
}

}  // namespace vtl
