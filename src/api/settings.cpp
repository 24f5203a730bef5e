// The settings calls only store values. setInternalParameter maps them onto the engine's parameters.
#include <algorithm>

#include "api/context.h"
#include "base/fixed_point.h"
#include "base/try.h"
#include "image/format_table.h"
#include "vantil/engine/denoise/denoiser.h"

namespace vtl {
namespace {

// Last index of the four tables below, which hold eight entries each. The level setters let
// nothing higher through and `mapLevels` indexes without a check of its own, so this bound and the
// table lengths must change together.
constexpr uint32_t kHighestLevel = 7;
constexpr double kObcOfLevel[] = {0.0, 0.4, 0.8, 1.2, 1.5, 2.0, 3.0, 5.0};
constexpr int32_t kLumaStrengthOfLevel[] = {0, 8, 16, 50, 80, 100, 150, 200};
// Read as a pair with the pass counts below: chroma levels 4 and 5 share the strength 4.0 and
// differ only in running 1 or 2 passes.
constexpr double kChromaStrengthOfLevel[] = {0.0, 1.0, 2.0, 3.0, 4.0, 4.0, 8.0, 16.0};
constexpr int32_t kChromaPassesOfLevel[] = {0, 1, 1, 1, 1, 2, 2, 3};

// `inRange` is worked out by the caller, but the handle is judged first, so a refused handle is
// reported even when the value is out of range too. A refusal leaves the stored value alone.
template <class Member, class Value>
vtl_Status set(Handle* handle, Member Settings::*member, Value value, bool inRange = true) {
  VTL_TRY(admit(handle, kInitialized));
  if (!inRange) return VTL_STATUS_BAD_ARGUMENT;
  handle->context->settings.*member = static_cast<Member>(value);
  return VTL_STATUS_OK;
}

// `*value` is written only on success, so a caller's variable keeps its content when the handle is
// refused.
template <class Member, class Value>
vtl_Status get(Handle* handle, Member Settings::*member, Value* value) {
  if (!value) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kInitialized));
  *value = static_cast<Value>(handle->context->settings.*member);
  return VTL_STATUS_OK;
}

/// Defines the setter and the getter of a stored setting. The setter takes a `value` for which `inRange` holds.
#define VTL_SETTING(Name, member, Type, value, inRange)                       \
  vtl_Status vantil_ImageStabilizer4_set##Name(Handle* handle, Type value) {  \
    return set(handle, &Settings::member, value, inRange);                    \
  }                                                                           \
  vtl_Status vantil_ImageStabilizer4_get##Name(Handle* handle, Type* value) { \
    return get(handle, &Settings::member, value);                             \
  }

// With both settings at 0 the three curve fields keep what they hold. Otherwise percentages become
// factors: gain 150 with gamma 100 gives 1.5 and 1.0.
void mapInputCurve(const Settings& settings, vtl_ImageStab4Params& params) {
  if (settings.gain == 0 && settings.gamma == 0) return;
  // Only the pair 100 and 100 counts as identity and is passed on as -1.0 instead of 1.0. If just
  // one of them is 100, it stays the plain factor 1.0.
  const bool isIdentity = settings.gain == 100 && settings.gamma == 100;
  params.gain = isIdentity ? -1.0 : settings.gain / 100.0;
  params.gamma = isIdentity ? -1.0 : settings.gamma / 100.0;
  params.gamma_offset = 0.0;
}

// A negative level means that none was chosen, and the directly set value stands. A chosen one
// replaces it: chroma level 5 gives strength 4.0 and 2 passes, whatever `cNrLevel` and `cNrTimes`
// say.
void mapLevels(const Settings& settings, vtl_ImageStab4Params& params) {
  if (settings.obcLevel >= 0) params.obc = kObcOfLevel[settings.obcLevel];
  if (settings.lumaLevel >= 0) {
    // A luma level brings only a strength, so the pass count stored in `yNrTimes` is dropped for
    // 0.
    params.y_nr_times = 0;
    params.y_nr_level = kLumaStrengthOfLevel[settings.lumaLevel];
  }
  if (settings.chromaLevel >= 0) {
    params.c_nr_level = kChromaStrengthOfLevel[settings.chromaLevel];
    params.c_nr_times = kChromaPassesOfLevel[settings.chromaLevel];
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// Stored settings take effect only through this call, so it has to follow the setters, as it does
// at the end of `set_internal_parameter`. It fills `userParams`;
// `LINK_vantiltervane_resetParameter` then copies those to the engine itself.
vtl_Status vantil_ImageStabilizer4_setInternalParameter(Handle* handle) {
  VTL_TRY(admit(handle));
  Context& context = *handle->context;
  const Settings& settings = context.settings;
  vtl_ImageStab4Params& params = context.userParams;

  params.auto_scaling = settings.autoScaling;
  params.auto_sorting = settings.autoSorting;
  params.in_place_merge = 0;
  params.obc = settings.obc;
  params.y_nr_strength = 0.0;
  params.y_nr_level = settings.yNrLevel;
  params.y_nr_times = settings.yNrTimes;
  params.c_nr_level = settings.cNrLevel;
  params.c_nr_times = settings.cNrTimes;
  params.nr_mode = settings.nrMode;
  params.spike_noise_level = settings.spikeNoiseLevel;
  params.saturation = settings.saturation;
  params.sharpness = settings.sharpness;
  params.sharpness_sigma1 = settings.sharpnessSigma1;
  params.sharpness_sigma2 = settings.sharpnessSigma2;
  params.contrast = settings.contrast;
  // For any other merge number both ratios are left as they are, not set back.
  if (settings.mergeNumber == 1) params.noise_level_4ghost_ratio = params.sharpness_min_ratio = 1.0;
  mapInputCurve(settings, params);
  // Must come after the plain assignments above, since a chosen level overwrites what they wrote.
  mapLevels(settings, params);

  if (context.frames == 0) return VTL_STATUS_OK;  // start will build the noise table, once the count is known
  // The table depends on the frame count, which is why `reset` stores the new `frames` before it
  // maps the settings.
  return vtl_ImageStab4_setEpsilonValues(&context.engine, settings.nrWeights, context.frames);
}

vtl_Status vantil_ImageStabilizer4_setImageFormat(Handle* handle, const char* formatName) {
  VTL_TRY(admit(handle, kInitialized));
  if (!formatName) return VTL_STATUS_BAD_ARGUMENT;
  const vtl_ImageFormat format = vtl_Image_getImageFormat(formatName);
  // A name that yields no semiplanar 4:2:0 format is refused, and the format stored before stays.
  return isSemiplanar420(format) ? set(handle, &Settings::format, format) : VTL_STATUS_UNSUPPORTED;
}

// Answers with the format of the output image, not with the one that `setImageFormat` stored.
vtl_Status vantil_ImageStabilizer4_getImageFormat(Handle* handle, char* formatName, uint32_t size) {
  if (!formatName) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kInitialized));
  // `copy` returns the number of characters written, which is where the terminator goes. A size of
  // 4 leaves three characters and the terminator, still with an OK status. The test for 0 keeps
  // `size - 1` from wrapping around.
  if (size > 0) formatName[formatInfo(handle->context->outputImage.format).name.copy(formatName, size - 1)] = '\0';
  return VTL_STATUS_OK;
}

vtl_Status vantil_ImageStabilizer4_setCoreSetting(Handle* handle, uint32_t threads, uint32_t cpuMask) {
  VTL_TRY(set(handle, &Settings::threads, threads));
  // A mask of 0 is stored below but does not clear a flag that an earlier mask has set.
  if (cpuMask != 0) VTL_TRY(set(handle, &Settings::cpuMaskGiven, true));
  return set(handle, &Settings::cpuMask, cpuMask);
}

vtl_Status vantil_ImageStabilizer4_getCoreSetting(Handle* handle, uint32_t* threads, uint32_t* cpuMask) {
  // Checked ahead of the first `get`, so that a null `cpuMask` fails before `threads` is written.
  if (!cpuMask) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(get(handle, &Settings::threads, threads));
  return get(handle, &Settings::cpuMask, cpuMask);
}

vtl_Status vantil_ImageStabilizer4_setBlurConditionParams(Handle* handle, uint32_t numberImageThreshold,
                                                          double nrLevelRatio, double sharpnessRatio) {
  VTL_TRY(set(handle, &Settings::numberImageThreshold, numberImageThreshold));
  VTL_TRY(set(handle, &Settings::nrLevelRatio, nrLevelRatio));
  return set(handle, &Settings::sharpnessRatio, sharpnessRatio);
}

// The count is ignored: `levels` must hold `kSettableNoiseLevels` values even for a shorter burst.
// They are copied, so the array need not outlive the call.
vtl_Status vantil_ImageStabilizer4_setNoiseReductionLevels(Handle* handle, const float* levels, int32_t) {
  if (!levels) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(admit(handle, kInitialized));
  std::copy_n(levels, kSettableNoiseLevels, handle->context->settings.nrWeights);
  return VTL_STATUS_OK;
}

vtl_Status vantil_ImageStabilizer4_setSharpnessEnhanceSigma_internal(Handle* handle, double sigma1, double sigma2) {
  VTL_TRY(set(handle, &Settings::sharpnessSigma1, sigma1));
  return set(handle, &Settings::sharpnessSigma2, sigma2);
}

vtl_Status vantil_ImageStabilizer4_getSharpnessEnhanceSigma_internal(Handle* handle, double* sigma1, double* sigma2) {
  if (!sigma2) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(get(handle, &Settings::sharpnessSigma1, sigma1));
  return get(handle, &Settings::sharpnessSigma2, sigma2);
}

VTL_SETTING(NumberOfMergeImages, mergeNumber, uint32_t, count, true)

vtl_Status vantil_ImageStabilizer4_setAutoScaling(Handle* handle, int32_t on) {
  // Any nonzero `on` is stored as true, so the getter answers 0 or 1.
  return set(handle, &Settings::autoScaling, on != 0);
}

vtl_Status vantil_ImageStabilizer4_getAutoScaling(Handle* handle, uint32_t* on) {
  return get(handle, &Settings::autoScaling, on);
}

vtl_Status vantil_ImageStabilizer4_setAutoSorting(Handle* handle, int32_t on) {
  // The link layer turns sorting off for frame-by-frame bursts, where `add_mode` is 1.
  return set(handle, &Settings::autoSorting, on != 0);
}

vtl_Status vantil_ImageStabilizer4_getAutoSorting(Handle* handle, uint32_t* on) {
  return get(handle, &Settings::autoSorting, on);
}

// The levels are unsigned here, so a caller's -1 arrives as 4294967295 and is refused. Once a
// level is set, these setters can change it but not return it to the negative "none chosen".
VTL_SETTING(ObjBlurCorrectionLevel, obcLevel, uint32_t, level, level <= kHighestLevel)
VTL_SETTING(LumaNoiseReductionLevel, lumaLevel, uint32_t, level, level <= kHighestLevel)
VTL_SETTING(ChromaNoiseReductionLevel, chromaLevel, uint32_t, level, level <= kHighestLevel)
VTL_SETTING(SaturationLevel, saturation, uint32_t, saturation, saturation <= 4096)
VTL_SETTING(Gain, gain, uint32_t, gain, gain <= 1000)
VTL_SETTING(Gamma, gamma, uint32_t, gamma, gamma <= 1000)
VTL_SETTING(Contrast, contrast, uint32_t, contrast, contrast <= 2000)
VTL_SETTING(SharpnessEnhanceLevel, sharpness, uint32_t, sharpness, sharpness <= 10000)

vtl_Status vantil_ImageStabilizer4_setNRmode(Handle* handle, uint32_t mode) {
  return set(handle, &Settings::nrMode, mode);
}

// The `_internal` values count only while the matching level is unset. The luma range test also
// refuses NaN, for which both comparisons are false.
VTL_SETTING(ObjBlurCorrectionLevel_internal, obc, double, obc, true)
VTL_SETTING(LumaNoiseReductionLevel_internal, yNrLevel, double, level, level >= 0 && level <= 1000)
VTL_SETTING(LumaNoiseReductionTimes_internal, yNrTimes, uint32_t, times, true)
VTL_SETTING(ChromaNoiseReductionLevel_internal, cNrLevel, double, level, true)
// The denoiser reads the count as signed, and runs no pass for a negative one.
VTL_SETTING(ChromaNoiseReductionTimes_internal, cNrTimes, uint32_t, times,
            static_cast<int32_t>(times) <= VTL_DENOISER_MAX_PASSES)
VTL_SETTING(RemoveSpikeNoiseLevel_internal, spikeNoiseLevel, uint32_t, level, true)
