// Drawing an image through a homography.
//
// The map `m` is nine doubles, row by row, that take a destination pixel (x, y) to the source position
// ((m0 x + m1 y + m2) / D, (m3 x + m4 y + m5) / D) with D = m6 x + m7 y + m8. Whole positions lie on pixels.
//
// Only the corners of 128 x 128 tiles are mapped exactly; positions between them are interpolated. A tile stays
// untouched if a corner lies behind the camera or further out than 32768 pixels, and so does a row that the map
// mirrors. The destination has the source's kind of sample, and chroma only if the source has; a pair that does not is
// refused like an unsupported source. Images that share a byte are BAD_ARGUMENT.
//
// Chroma from the source's last two columns and rows counts as outside, even under the identity.
#pragma once

#include "vantil/imageproc/context.h"

/// Each flag is on when it is not 0.
typedef struct vtl_ImageProcRenderParam {
  uint32_t zeroFill;        ///< pixels from outside the source become 0, and their chroma 128; else they stay
  uint32_t bilinear;        ///< else the pixel at the floor of the position is taken, as it always is at the border
  uint32_t chromaBilinear;  ///< the same for chroma
  uint32_t bilinearOnly;    ///< 8-bit luma that is not interpolated counts as outside
} vtl_ImageProcRenderParam;

/// Interpolates and fills, from a UINT8, INT32 or semiplanar 4:2:0 source. FAILURE for any other; BAD_ARGUMENT for
/// images of INT32 whose rows do not start on a whole sample.
VTL_API vtl_Status vtl_ImageProc_render(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, const double m[9]);

/// The same with the caller's settings. It also draws RGB888, on the calling thread and without regard to the settings:
/// each pixel is mapped exactly and interpolated, or stays if that takes a pixel from outside the source.
VTL_API vtl_Status vtl_ImageProc_render_wParam(vtl_ImageProc* self, const vtl_ImageProcRenderParam* param,
                                               vtl_Image* dst, const vtl_Image* src, const double m[9]);

/// Draws a quadrilateral of the source into a rectangle, as one tile of vtl_ImageProc_render that is clipped to `dst`.
/// Corners are in Q15 and in the order top left, bottom left, top right, bottom right; the rectangle's last is not
/// used. UINT16 is drawn too. Any other format returns 0x80000004, although no memory is involved; rows of words that
/// do not start on a whole word are BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageProc_render_with4Points(vtl_ImageProc* self, vtl_Image* dst, const int32_t dstX[4],
                                                    const int32_t dstY[4], const vtl_Image* src, const int32_t srcX[4],
                                                    const int32_t srcY[4]);
