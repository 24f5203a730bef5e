// Views of part of an image, and copies.
//
// A view is a constructed descriptor that is made to point into its parent, which must outlive it. The rectangle is
// always in the parent's pixels. In each plane the view starts at the unit that holds the rectangle's first pixel, as
// chroma rounds down at odd positions: the pixel pair of interleaved 4:2:2, the group of 4 pixels of packed 10-bit
// Bayer. Its rows then hold whole units, and a view lies inside its parent. A rectangle that leaves the parent,
// a parent without the planes that the view needs, or one whose planes of words do not start on a whole word (as
// vtl_Image_initWithPitch takes them), is BAD_ARGUMENT; a format without such a view is UNSUPPORTED. A view in the
// parent's format needs every plane of it; a view of one plane needs that plane and plane 0, whatever the others hold.
#pragma once

#include "vantil/image/image.h"

/// A view in the parent's format.
VTL_API vtl_Status vtl_Image_initSubImage(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y, int32_t width,
                                          int32_t height);

/// The luma of a planar, semiplanar or UINT8 image, as UINT8.
VTL_API vtl_Status vtl_Image_initSubImageY(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height);

/// A chroma plane of a planar image, as UINT8. Subsampled sides are halved, rounding down.
VTL_API vtl_Status vtl_Image_initSubImageU(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height);
VTL_API vtl_Status vtl_Image_initSubImageV(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height);

/// The chroma pairs of a semiplanar image, as UINT88. Subsampled sides are halved, rounding down.
VTL_API vtl_Status vtl_Image_initSubImageUV(vtl_Image* view, const vtl_Image* parent, int32_t x, int32_t y,
                                            int32_t width, int32_t height);

/// Copies the pixels, and no padding. A destination that owns its pixels takes the source's size and format; an
/// external one must have them already. Images that share plane 0 are left alone, and those that share other bytes are
/// BAD_ARGUMENT, as is an empty source, or one with pixels but a null plane even where the destination's plane 0 is
/// null too, an image whose rows overlap, as a pitch shorter than a row makes them, and a destination that owns a
/// block that holds a byte of the source, which is left as it was.
VTL_API vtl_Status vtl_Image_copy(vtl_Image* dst, const vtl_Image* src);

/// Copies `srcRect` to (dstX, dstY) of an image of the same format. BAD_ARGUMENT unless both rectangles lie inside
/// their images, start on a whole chroma sample and have rows that run downward, as views must, or if they share bytes
/// other than as the same pixels. BAD_ARGUMENT too, with nothing written, for a width that is not a whole number of
/// the units of plane 0 (pixel pairs of interleaved 4:2:2, groups of 4 of packed 10-bit Bayer) unless the destination's
/// rectangle ends at the right edge of its image, so that no byte of a pixel outside it is written; chroma shared with
/// a pixel outside is copied with the rectangle's own. An empty rectangle, or a shared plane 0 that is not null, copies
/// nothing.
VTL_API vtl_Status vtl_Image_partialCopy(vtl_Image* dst, const vtl_Image* src, int32_t dstX, int32_t dstY,
                                         const vtl_Rect* srcRect);
