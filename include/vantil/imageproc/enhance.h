// Tone and colour enhancement of YUV images: luma goes through a curve, and chroma follows the luma's gain.
#pragma once

#include "vantil/imageproc/context.h"

typedef struct vtl_ImageProcEnhanceParam {
  int32_t p0, p1, p2;  ///< all 100, with `gamma` 0: the image is only copied. They have no other effect.
  int32_t gamma;       ///< in hundredths: the curve's exponent is 100 / gamma. Under 1, `ySlope` replaces the curve.
  int32_t ySlope;      ///< Q15 gain of luma
  int32_t uSlope, vSlope;  ///< Q15 gains of the distance from grey
  uint8_t lowPercent;      ///< the share of the luma samples that the curve makes black
  uint8_t highPercent;     ///< the share that lies at or below its white point
} vtl_ImageProcEnhanceParam;

/// Enhances interleaved 4:2:2, or planar or semiplanar 4:2:0. UNSUPPORTED for another source and for a destination of
/// another family than the source's; BAD_ARGUMENT for unequal sizes, and for images that share a byte other than in
/// place. Pixels of luma 0 lose their colour.
VTL_API vtl_Status vtl_ImageProc_enhanceImage_process(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src,
                                                      const vtl_ImageProcEnhanceParam* param);

typedef int32_t vtl_EnhanceMode;
enum {
  VTL_ENHANCE_COPY = 0,         ///< as does any value not named here; the tables are not read
  VTL_ENHANCE_FOLLOW_LUMA = 1,  ///< the tables, and then chroma times the luma gain of its first pixel
  VTL_ENHANCE_TABLES_ONLY = 2,  ///< each component through its table; `recip` is not read
};

/// The same with the caller's tables, for the whole rows from `rect->top` to `rect->bottom`, on the calling thread.
/// Each table has 256 entries; `recip[i]` is 2^28 / i. A row of 4:2:0 chroma goes with the first of its two luma rows.
/// The source is read in the destination's format. UNSUPPORTED for a destination of another family than the function's;
/// BAD_ARGUMENT for rows or columns that an image lacks or holds on rows that overlap, for an image with pixels and a
/// null plane of its own format, and for images that share a byte other than in place.
VTL_API vtl_Status vtl_enhaceImage_Yuv422I(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY,
                                           const uint8_t* lutU, const uint8_t* lutV, const uint32_t* recip,
                                           const vtl_Rect* rect, vtl_EnhanceMode mode);
VTL_API vtl_Status vtl_enhaceImage_Yuv420P(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY,
                                           const uint8_t* lutU, const uint8_t* lutV, const uint32_t* recip,
                                           const vtl_Rect* rect, vtl_EnhanceMode mode);
VTL_API vtl_Status vtl_enhaceImage_Yuv420SP(vtl_Image* dst, const vtl_Image* src, const uint8_t* lutY,
                                            const uint8_t* lutU, const uint8_t* lutV, const uint32_t* recip,
                                            const vtl_Rect* rect, vtl_EnhanceMode mode);
