// The burst API: merges a hand-held burst of frames into one cleaner still.
//
//   getBufferSize, initialize, settings, start,
//   addImage or addImageEx for each frame, then getResult      (or addImageEx_s for each frame, then getResult_s)
//   reset for another burst, or finalize
//
// All memory comes from the caller's work buffer. Frames and the output are YUV 4:2:0 semiplanar. Every call returns
// when its work is done, and one thread at a time may use a handle.
//
// A null pointer or a handle without a context is BAD_ARGUMENT; then a call out of order is BAD_STATE; then a value
// out of range is BAD_ARGUMENT, as is an image of another size or format than the burst's, with a null plane, with a
// pitch shorter than its row, or with two planes that share a byte. A refused call changes nothing. Any other failure
// spoils the burst: its later calls return the same status until a reset. Test a status with VTL_FAILED.
#pragma once

#include "vantil/api/image_records.h"

/// Set in the status of a result when so few frames were merged that the blur condition applied. Not a failure.
#define VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED 0x100u

#define VANTIL_IMAGESTABILIZER4_MAX_FRAMES 20

typedef struct vantil_ImageStabilizer4 {
  struct vantil_ImageStabilizer4Context* context;  ///< inside the work buffer; null when there is none
} vantil_ImageStabilizer4;

// ---- Life cycle

/// The library's version, as a static text.
VTL_API const char* vantil_ImageStabilizer4_getVersion(void);

/// The bytes of work buffer that are enough for any settings; 0xFFFFFFFF, which initialize refuses, for a huge size.
VTL_API uint32_t vantil_ImageStabilizer4_getBufferSize(int32_t width, int32_t height, int32_t frames,
                                                       const char* formatName);

/// Builds a context with the default settings in `buffer`, which may have any alignment and must stay until finalize.
/// Frames are at least 640 x 480, in either orientation. SYSTEM_FAILURE if the buffer cannot even hold the context.
VTL_API vtl_Status vantil_ImageStabilizer4_initialize(vantil_ImageStabilizer4* handle, void* buffer, int32_t size,
                                                      int32_t width, int32_t height);

/// Starts the threads and prepares a burst of 1 to 20 frames with the present settings. After a failure the handle is
/// not started, none of its threads is left running, and the call can be made again. The two forms are the same.
VTL_API vtl_Status vantil_ImageStabilizer4_start(vantil_ImageStabilizer4* handle, int32_t frames);
VTL_API vtl_Status vantil_ImageStabilizer4_startEx(vantil_ImageStabilizer4* handle, int32_t frames);

/// Prepares another burst of the same size and frame count. It takes the settings as of the last start or
/// setInternalParameter.
VTL_API vtl_Status vantil_ImageStabilizer4_reset(vantil_ImageStabilizer4* handle);

/// Stops the threads and empties the handle. The work buffer is then the caller's again.
VTL_API vtl_Status vantil_ImageStabilizer4_finalize(vantil_ImageStabilizer4* handle);

// ---- A batch: the sharpest frame becomes the base

/// Hands in a frame, whose pixels must stay until the result is made. With a gain set they are changed in place.
/// BAD_ARGUMENT once all announced frames are in, and for a frame that shares a byte with one added before: the merge
/// writes over its base while it reads the others, so one frame may not come twice.
VTL_API vtl_Status vantil_ImageStabilizer4_addImage(vantil_ImageStabilizer4* handle, const vantil_Image* frame);
VTL_API vtl_Status vantil_ImageStabilizer4_addImageEx(vantil_ImageStabilizer4* handle, const vantil_ImageEx* frame);

/// Merges the frames that were added and writes the finished picture to `out`. Without automatic scaling the base
/// frame's pixels are overwritten too. BAD_ARGUMENT if the number of frames to merge is under 1, and for an output
/// that shares a byte with a frame, unless it lies exactly on that frame: the same planes at the same pitches. The
/// calling thread takes part in the work, and once it has waited on the burst's kernel queue it is free to run on all
/// CPUs, whatever its affinity was before. So a getResult that ran leaves it free, and a refused one leaves its
/// affinity as it was; but one that fails partway, as for want of memory, may already have let it go. getResult_s,
/// addImageEx_s, merge and enhance wait on the queue too, and the same holds for them.
VTL_API vtl_Status vantil_ImageStabilizer4_getResult(vantil_ImageStabilizer4* handle, const vantil_ImageEx* out);

/// The first half of getResult: merges, and logs a line about each frame.
VTL_API vtl_Status vantil_ImageStabilizer4_merge(vantil_ImageStabilizer4* handle);

/// The second half: finishes the merge into the output of the handle's last getResult, which must still exist, as must
/// the base frame without automatic scaling. BAD_STATE if there has been no getResult; BAD_ARGUMENT if that output now
/// shares a byte with the base frame of the merge, other than lying exactly on it.
VTL_API vtl_Status vantil_ImageStabilizer4_enhance(vantil_ImageStabilizer4* handle);

// ---- Frame by frame: the first frame is the base. A burst takes either these calls or those of a batch

/// Merges a frame at once; its pixels are not needed afterwards, so it may lie on a frame before it. With a gain set
/// they are changed in place.
VTL_API vtl_Status vantil_ImageStabilizer4_addImageEx_s(vantil_ImageStabilizer4* handle, const vantil_ImageEx* frame);

/// Writes the finished picture to `out`. As with getResult, a success may carry the blur condition's flag.
VTL_API vtl_Status vantil_ImageStabilizer4_getResult_s(vantil_ImageStabilizer4* handle, const vantil_ImageEx* out);

// ---- Beside a burst

/// What became of frame `index`, once there is a result: 0 merged, 1 could not be aligned, 3 left out for a large
/// moving object, 4 beyond the number to merge. `index` goes up to the number of frames to merge, inclusive.
VTL_API vtl_Status vantil_ImageStabilizer4_getMergeStatus(vantil_ImageStabilizer4* handle, uint32_t* status,
                                                          int32_t index);

/// A bilinear resize between two images of the named format, in any state; on the burst's threads once started. At one
/// size it copies each plane that is not in place, as vtl_ImageProc_resizeImage does.
VTL_API vtl_Status vantil_ImageStabilizer4_resizeImage(vantil_ImageStabilizer4* handle, const vantil_ImageEx* dst,
                                                       const vantil_ImageEx* src, const char* formatName);

// ---- Settings, with their defaults in brackets

/// Makes the settings count for the next reset; the input curve and the noise levels count at once. Start does this by
/// itself. The format, the number of frames to merge and the blur condition need no such call.
VTL_API vtl_Status vantil_ImageStabilizer4_setInternalParameter(vantil_ImageStabilizer4* handle);

/// "YUV420_SEMIPLANAR" (NV12) or ["YVU420_SEMIPLANAR"] (NV21); any other name is UNSUPPORTED. The getter writes at
/// most `size` bytes of the name of the last output's format, which is "NONE" before the first result.
VTL_API vtl_Status vantil_ImageStabilizer4_setImageFormat(vantil_ImageStabilizer4* handle, const char* formatName);
VTL_API vtl_Status vantil_ImageStabilizer4_getImageFormat(vantil_ImageStabilizer4* handle, char* formatName,
                                                          uint32_t size);

/// The threads [8], of which start accepts 1 to 17, and the CPUs that they are pinned to [0: the first ones]. Only
/// start reads them.
VTL_API vtl_Status vantil_ImageStabilizer4_setCoreSetting(vantil_ImageStabilizer4* handle, uint32_t threads,
                                                          uint32_t cpuMask);
VTL_API vtl_Status vantil_ImageStabilizer4_getCoreSetting(vantil_ImageStabilizer4* handle, uint32_t* threads,
                                                          uint32_t* cpuMask);

/// How many of the sharpest frames a batch merges [21]. Start lowers it to the frame count. Once a handle has been set
/// up to merge a single frame, it sharpens thinly merged areas in full from then on.
VTL_API vtl_Status vantil_ImageStabilizer4_setNumberOfMergeImages(vantil_ImageStabilizer4* handle, uint32_t count);
VTL_API vtl_Status vantil_ImageStabilizer4_getNumberOfMergeImages(vantil_ImageStabilizer4* handle, uint32_t* count);

/// Whether the result is cropped to what all frames cover and scaled back to full size [0].
VTL_API vtl_Status vantil_ImageStabilizer4_setAutoScaling(vantil_ImageStabilizer4* handle, int32_t on);
VTL_API vtl_Status vantil_ImageStabilizer4_getAutoScaling(vantil_ImageStabilizer4* handle, uint32_t* on);

/// Whether a batch is ordered by sharpness [1], or taken as it came.
VTL_API vtl_Status vantil_ImageStabilizer4_setAutoSorting(vantil_ImageStabilizer4* handle, int32_t on);
VTL_API vtl_Status vantil_ImageStabilizer4_getAutoSorting(vantil_ImageStabilizer4* handle, uint32_t* on);

/// Levels from 0 to 7 [unset, read as 0xFFFFFFFF]: how strictly moving objects are kept out, and how strongly luma and
/// chroma are denoised. Once set, a level wins over the raw values below.
VTL_API vtl_Status vantil_ImageStabilizer4_setObjBlurCorrectionLevel(vantil_ImageStabilizer4* handle, uint32_t level);
VTL_API vtl_Status vantil_ImageStabilizer4_getObjBlurCorrectionLevel(vantil_ImageStabilizer4* handle, uint32_t* level);
VTL_API vtl_Status vantil_ImageStabilizer4_setLumaNoiseReductionLevel(vantil_ImageStabilizer4* handle, uint32_t level);
VTL_API vtl_Status vantil_ImageStabilizer4_getLumaNoiseReductionLevel(vantil_ImageStabilizer4* handle, uint32_t* level);
VTL_API vtl_Status vantil_ImageStabilizer4_setChromaNoiseReductionLevel(vantil_ImageStabilizer4* handle,
                                                                        uint32_t level);
VTL_API vtl_Status vantil_ImageStabilizer4_getChromaNoiseReductionLevel(vantil_ImageStabilizer4* handle,
                                                                        uint32_t* level);

/// 0 to 4096, in 1/1024 [1024].
VTL_API vtl_Status vantil_ImageStabilizer4_setSaturationLevel(vantil_ImageStabilizer4* handle, uint32_t saturation);
VTL_API vtl_Status vantil_ImageStabilizer4_getSaturationLevel(vantil_ImageStabilizer4* handle, uint32_t* saturation);

/// A curve on every frame, both 0 to 1000 in hundredths [-390 and -130]. Set both. It is off while the gain is not
/// above 0, or both are 100; but both 0 keeps whatever curve the handle has applied before.
VTL_API vtl_Status vantil_ImageStabilizer4_setGain(vantil_ImageStabilizer4* handle, uint32_t gain);
VTL_API vtl_Status vantil_ImageStabilizer4_getGain(vantil_ImageStabilizer4* handle, uint32_t* gain);
VTL_API vtl_Status vantil_ImageStabilizer4_setGamma(vantil_ImageStabilizer4* handle, uint32_t gamma);
VTL_API vtl_Status vantil_ImageStabilizer4_getGamma(vantil_ImageStabilizer4* handle, uint32_t* gamma);

/// Local contrast, 0 to 2000 in 1/1024 [0].
VTL_API vtl_Status vantil_ImageStabilizer4_setContrast(vantil_ImageStabilizer4* handle, uint32_t contrast);
VTL_API vtl_Status vantil_ImageStabilizer4_getContrast(vantil_ImageStabilizer4* handle, uint32_t* contrast);

/// 0 to 10000, in 1/256 [900].
VTL_API vtl_Status vantil_ImageStabilizer4_setSharpnessEnhanceLevel(vantil_ImageStabilizer4* handle,
                                                                    uint32_t sharpness);
VTL_API vtl_Status vantil_ImageStabilizer4_getSharpnessEnhanceLevel(vantil_ImageStabilizer4* handle,
                                                                    uint32_t* sharpness);

/// The blur condition: if at most `numberImageThreshold` frames [0] were merged, the luma noise reduction and the
/// sharpness are multiplied by these ratios [1, 1].
VTL_API vtl_Status vantil_ImageStabilizer4_setBlurConditionParams(vantil_ImageStabilizer4* handle,
                                                                  uint32_t numberImageThreshold, double nrLevelRatio,
                                                                  double sharpnessRatio);

/// Eleven values: `levels[i]` is the noise left where i frames were merged, on any scale
/// [0, 700, 170, 70, 30, 10, 5, 5, 5, 5, 5]. `count` is not read.
VTL_API vtl_Status vantil_ImageStabilizer4_setNoiseReductionLevels(vantil_ImageStabilizer4* handle, const float* levels,
                                                                   int32_t count);

/// Added to the number of frames that stands for the least noise, so more denoises more [0].
VTL_API vtl_Status vantil_ImageStabilizer4_setNRmode(vantil_ImageStabilizer4* handle, uint32_t mode);

// ---- Raw settings, in the engine's units

/// How fast a pixel's weight falls with its difference from the base [0.5]; 0 takes the plain mean.
VTL_API vtl_Status vantil_ImageStabilizer4_setObjBlurCorrectionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                              double obc);
VTL_API vtl_Status vantil_ImageStabilizer4_getObjBlurCorrectionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                              double* obc);

/// The strength of the luma filter, 0 to 1000 and truncated [0].
VTL_API vtl_Status vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                               double level);
VTL_API vtl_Status vantil_ImageStabilizer4_getLumaNoiseReductionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                               double* level);

/// Stored and reported in debug dumps, but without effect on the picture [0].
VTL_API vtl_Status vantil_ImageStabilizer4_setLumaNoiseReductionTimes_internal(vantil_ImageStabilizer4* handle,
                                                                               uint32_t times);
VTL_API vtl_Status vantil_ImageStabilizer4_getLumaNoiseReductionTimes_internal(vantil_ImageStabilizer4* handle,
                                                                               uint32_t* times);

/// The strength [4] and the number [0] of the chroma passes: at most 1024, and none for a number that is negative as
/// an int32_t.
VTL_API vtl_Status vantil_ImageStabilizer4_setChromaNoiseReductionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                                 double level);
VTL_API vtl_Status vantil_ImageStabilizer4_getChromaNoiseReductionLevel_internal(vantil_ImageStabilizer4* handle,
                                                                                 double* level);
VTL_API vtl_Status vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(vantil_ImageStabilizer4* handle,
                                                                                 uint32_t times);
VTL_API vtl_Status vantil_ImageStabilizer4_getChromaNoiseReductionTimes_internal(vantil_ImageStabilizer4* handle,
                                                                                 uint32_t* times);

/// The strength of the removal of single bright or dark pixels [0]; its low 8 bits count.
VTL_API vtl_Status vantil_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(vantil_ImageStabilizer4* handle,
                                                                             uint32_t level);
VTL_API vtl_Status vantil_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal(vantil_ImageStabilizer4* handle,
                                                                             uint32_t* level);

/// The narrow and the wide Gaussian of the sharpening [0.2, 0.6].
VTL_API vtl_Status vantil_ImageStabilizer4_setSharpnessEnhanceSigma_internal(vantil_ImageStabilizer4* handle,
                                                                             double sigma1, double sigma2);
VTL_API vtl_Status vantil_ImageStabilizer4_getSharpnessEnhanceSigma_internal(vantil_ImageStabilizer4* handle,
                                                                             double* sigma1, double* sigma2);
