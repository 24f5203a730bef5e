// The device integration layer: the burst API for a camera service, driven by one record.
//
//   initialize, start, addImage for each frame, getResult, then reset for another burst or finalize
//
// It allocates the work buffer itself, logs what it applies and, when two system properties ask for it, dumps the
// frames and settings. Every image is NV21 in one buffer: `height` luma rows `stride` bytes apart, then `padding`
// bytes, then the chroma rows. A null pointer is BAD_ARGUMENT, and a handle without a context BAD_STATE; the other
// statuses are those of the burst API.
#pragma once

#include "vantil/api/image_stabilizer.h"

/// A setting outside its range is dropped by itself, and the one before it stays.
typedef struct LINK_vantiltervane_Params {
  int32_t add_mode;  ///< 1: frame by frame; anything else: a batch
  int32_t width;
  int32_t height;
  int32_t number_image;  ///< the frames of the burst, 1 to 20
  int32_t number_merge;  ///< how many of them to merge; unless it is 1, the result is cropped and scaled back
  int32_t reserved0;
  int32_t y_nr_times;  ///< only reported
  int32_t c_nr_times;  ///< chroma passes
  int32_t reserved1[2];
  int32_t gain;       ///< of the input curve, 0 to 1000 in hundredths
  int32_t gamma;      ///< likewise; both 100 for no curve, both 0 to keep the present one, which at first is none
  int32_t contrast;   ///< 0 to 2000
  int32_t sharpness;  ///< 0 to 10000
  int32_t reserved2;
  int32_t stride;  ///< of the frames
  int32_t padding;
  int32_t out_stride;  ///< of the output
  int32_t out_padding;
  uint32_t number_image_threshold;  ///< these three are the blur condition
  double nr_level_ratio;
  double sharpness_ratio;
  double obc;  ///< how strictly moving objects are kept out; 0.5 is usual
  double reserved3;
  double y_nr_level;  ///< 0 to 1000
  double c_nr_level;
  double reserved4[2];
  float nr_weights[11];  ///< the noise left where that many frames were merged
} LINK_vantiltervane_Params;

/// The library's version, as a static text.
VTL_API const char* LINK_vantiltervane_getVersion(void);

/// Allocates a work buffer for the record's size and frame count, and builds a context in it. OUT_OF_MEMORY if the
/// buffer cannot be had.
VTL_API vtl_Status LINK_vantiltervane_initialize(vantil_ImageStabilizer4* handle,
                                                 const LINK_vantiltervane_Params* params);

/// Takes the mode, the geometry and the settings from the record, and starts the burst. BAD_ARGUMENT for a frame count
/// outside 1 to 20, a size under 640 x 480, a burst that needs a larger work buffer than initialize took, or an input
/// or output geometry in which rows or planes would overlap: a stride below a row (the width, rounded up to even for
/// the chroma), or a padding below width - stride, which puts the chroma over the last luma row. A start that fails
/// leaves the handle's settings, geometry and mode as they were.
VTL_API vtl_Status LINK_vantiltervane_start(vantil_ImageStabilizer4* handle, const LINK_vantiltervane_Params* params);

/// Hands in a frame. In a batch it must stay until the result is made, and a frame that shares a byte with one handed
/// in before is BAD_ARGUMENT. Its pixels may be changed.
VTL_API vtl_Status LINK_vantiltervane_addImage(vantil_ImageStabilizer4* handle, uint8_t* frame);

/// Writes the finished picture; a success may carry the blur condition's flag. The two are the same. In a batch, an
/// output that shares a byte with a frame is BAD_ARGUMENT, unless it has the frame's pointer, stride and padding.
VTL_API vtl_Status LINK_vantiltervane_getResult(vantil_ImageStabilizer4* handle, uint8_t* out);
VTL_API vtl_Status LINK_vantiltervane_getMergedImage(vantil_ImageStabilizer4* handle, uint8_t* out);

/// The forms for a batch and for frame by frame, between which addImage and getResult choose.
VTL_API vtl_Status _LINK_vantiltervane_addImage(vantil_ImageStabilizer4* handle, uint8_t* frame);
VTL_API vtl_Status _LINK_vantiltervane_addImage_s(vantil_ImageStabilizer4* handle, uint8_t* frame);
VTL_API vtl_Status _LINK_vantiltervane_getResult(vantil_ImageStabilizer4* handle, uint8_t* out);
VTL_API vtl_Status _LINK_vantiltervane_getResult_s(vantil_ImageStabilizer4* handle, uint8_t* out);

/// How many frames went into the last result, or BAD_ARGUMENT without a context.
VTL_API uint32_t LINK_vantiltervane_getMergedNumbers(vantil_ImageStabilizer4* handle);

/// Prepares another burst with the record's frame count and settings. The mode and geometry stay. BAD_ARGUMENT, as
/// for start, if the burst would need a larger work buffer.
VTL_API vtl_Status LINK_vantiltervane_reset(vantil_ImageStabilizer4* handle, const LINK_vantiltervane_Params* params);

/// Applies the record's settings to the rest of this burst. BAD_ARGUMENT if its size or frame count is another.
VTL_API vtl_Status LINK_vantiltervane_resetParameter(vantil_ImageStabilizer4* handle,
                                                     const LINK_vantiltervane_Params* params);

/// Stops the threads, frees the work buffer and empties the handle. BAD_ARGUMENT without a context.
VTL_API vtl_Status LINK_vantiltervane_finalize(vantil_ImageStabilizer4* handle);

/// A whole burst in one call. Returns the OR of all its steps' statuses, and prints it to standard output after each
/// step once it is not 0. Despite the `const`, a gain, or a batch that merges one frame, writes to the frames. A batch
/// whose frames share a byte with one another, or whose output shares one with a frame other than with its pointer,
/// stride and padding, is BAD_ARGUMENT before any step, with nothing written; so is a null `out`, in either mode. A
/// null frame fails its own step, and the other frames are still merged, so the frames after it count here too.
VTL_API vtl_Status LINK_vantiltervane_processing(const uint8_t* const* frames, uint8_t* out,
                                                 const LINK_vantiltervane_Params* params);

/// Applies the gain, gamma, sharpness and contrast to one frame, which a gain changes too. `number_image` and
/// `number_merge` must be 1; the record's five noise and `obc` fields are set to 0. `out` may be `in` with the same
/// stride and padding; any other `out` that shares a byte with `in`, a null one or a null `in` is BAD_ARGUMENT, with
/// nothing written and the record as it was.
VTL_API vtl_Status LINK_vantiltervane_enhanceImage(uint8_t* out, const uint8_t* in, LINK_vantiltervane_Params* params);

/// A bilinear resize. BAD_ARGUMENT without a context, or for a geometry of either image that start refuses. At one size
/// it copies each plane that is not in place: a chroma elsewhere beside a luma in place is copied.
VTL_API vtl_Status LINK_vantiltervane_resize(vantil_ImageStabilizer4* handle, const uint8_t* src, uint8_t* dst,
                                             int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t srcPadding,
                                             int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                                             int32_t dstPadding);

/// Only maps the record onto the burst API's settings, as start and reset do.
VTL_API vtl_Status set_internal_parameter(vantil_ImageStabilizer4* handle, const LINK_vantiltervane_Params* params);
