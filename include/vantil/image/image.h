// The image descriptor. It either owns one heap block, with the planes back to back, or wraps planes of somebody else.
#pragma once

#include "vantil/base/env.h"
#include "vantil/image/format.h"

/// `right` and `bottom` are exclusive.
typedef struct vtl_Rect {
  int32_t left, top, right, bottom;
} vtl_Rect;

typedef struct vtl_Image {
  int32_t width;
  int32_t height;
  vtl_ImageFormat format;
  uint32_t external;  ///< 1 if the planes belong to the caller or a parent image, 0 if they are owned
  uint8_t* plane0;    ///< null without pixel memory
  uint8_t* plane1;    ///< U, or the chroma pairs; null if the format has no such plane
  uint8_t* plane2;    ///< V
  int32_t pitch0;     ///< bytes from one row to the next
  int32_t pitch1;
  int32_t pitch2;
  vtl_Env* env;  ///< where owned pixels come from
} vtl_Image;

/// A caller's planes. The format's number of planes decides which member is read, and nothing beyond it is.
typedef union vtl_ImagePlanes {
  struct {
    void* plane0;
    int32_t pitch0;
  } one;
  struct {
    void *plane0, *plane1;
    int32_t pitch0, pitch1;
  } two;
  struct {
    void *plane0, *plane1, *plane2;
    int32_t pitch0, pitch1, pitch2;
  } three;
} vtl_ImagePlanes;

/// An empty descriptor on `env`. BAD_ARGUMENT for a null image.
VTL_API vtl_Status vtl_construct_Image(vtl_Image* img, vtl_Env* env);

/// Releases owned pixels and zeroes the descriptor, `env` included. BAD_ARGUMENT for a null image.
VTL_API vtl_Status vtl_destruct_Image(vtl_Image* img);

/// Wraps `planes`, which must outlive the use of the image, or with null `planes` takes pixels of undefined content
/// from the heap. A block that the image owned is kept if it has the right size, and released otherwise.
/// BAD_ARGUMENT, with the image unchanged, for a negative side, an unknown format, or a plane whose address or pitch is
/// not a whole number of its samples: of 2 bytes for RGB565, the unpacked and 16-bit mosaics, UINT16, INT16 and
/// RGB161616, of 4 for INT32, FLOAT and LAB (planes of bytes take any address and pitch). After OUT_OF_MEMORY the image
/// is empty.
VTL_API vtl_Status vtl_Image_initWithPitch(vtl_Image* img, int32_t width, int32_t height, const vtl_ImagePlanes* planes,
                                           vtl_ImageFormat format);

/// The same with tight pitches. `data` is null, the pixels of a one-plane format, or an array of the plane pointers
/// of any other; a plane of words at an address between two is BAD_ARGUMENT, as above.
VTL_API vtl_Status vtl_Image_init(vtl_Image* img, int32_t width, int32_t height, void* data, vtl_ImageFormat format);

/// The byte positions within a pixel of an RGB888 or BGR888 image. Any other stores zeros and is UNSUPPORTED.
VTL_API vtl_Status vtl_ImageRgb888_getRgbIndex(const vtl_Image* img, int32_t* r, int32_t* g, int32_t* b);
