// The records in which a caller hands over frames, and conversions between them and image descriptors.
//
// The format is never part of a record. Planar formats use all three planes, semiplanar ones the first two, and all
// others only the first.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

struct vtl_Image;

/// An image with tight rows; those of a subsampled format are rounded up to an even width.
typedef struct vantil_Image {
  int32_t width;
  int32_t height;
  void* planes[3];
} vantil_Image;

/// An image with a pitch for each plane, in bytes.
typedef struct vantil_ImageEx {
  int32_t width;
  int32_t height;
  void* planes[3];
  int32_t pitches[3];
} vantil_ImageEx;

/// Makes a constructed descriptor wrap the record's planes. `format` is a vtl_ImageFormat. BAD_ARGUMENT for a null
/// pointer, a negative side, an unknown format, or a plane of words whose address or pitch is not a whole number of
/// its samples (see vtl_Image_initWithPitch; planes of bytes take any).
VTL_API vtl_Status vtl_IF_initImage(struct vtl_Image* image, const vantil_Image* record, uint32_t format);
VTL_API vtl_Status vtl_IF_initImageEx(struct vtl_Image* image, const vantil_ImageEx* record, uint32_t format);

/// The reverse. The pointers that the image's format does not use are left as they are.
VTL_API vtl_Status vtl_IF_initImageData(vantil_Image* record, const struct vtl_Image* image);

/// The bytes of all planes of a tight image, and of its first, second (U or UV) and third plane. 0 for a negative
/// side or an unknown name.
VTL_API uint32_t vtl_IF_getImageSize(int32_t width, int32_t height, const char* formatName);
VTL_API uint32_t vtl_IF_getImageSizeY(int32_t width, int32_t height, const char* formatName);
VTL_API uint32_t vtl_IF_getImageSizeU(int32_t width, int32_t height, const char* formatName);
VTL_API uint32_t vtl_IF_getImageSizeUV(int32_t width, int32_t height, const char* formatName);
VTL_API uint32_t vtl_IF_getImageSizeV(int32_t width, int32_t height, const char* formatName);

/// Always 1: tight rows are always usable.
VTL_API int32_t vtl_IF_isAvailableImage(void);

/// 0 for a null record, and for a planar or semiplanar 4:2:2 or 4:2:0 image of odd width with a pitch under the tight
/// one; else 1. It does not look at the pitches of an even width.
VTL_API int32_t vtl_IF_isAvailableImageEx(const vantil_ImageEx* record, uint32_t format);

/// The largest of 23 common picture sizes that has no more pixels, from 0 (7680 x 4320) to 22 (128 x 96); 23 below
/// them all and 24 above.
VTL_API int32_t vtl_IF_getDisplayMode(int32_t width, int32_t height);

/// The pixels of a display mode from 0 to 22, or 0.
VTL_API int32_t vtl_IF_getPixelSize(int32_t mode);
