// How far a base image, or the last detection, can be trusted. All measures are taken on the work images; one with
// pixels but a null plane counts as missing.
#pragma once

#include "vantil/mvecdetect/detector.h"

/// Differences are in Q8, and count half: images that differ by 2 grey levels everywhere give 256.
typedef struct vtl_MvecDetectYDiff {
  int32_t mean;
  int32_t worstBlock;  ///< the largest mean of a block of 12 x 12 pixels
  int32_t reserved;    ///< 0
} vtl_MvecDetectYDiff;

/// `featSpread`, or VTL_MVEC_UNMEASURED without a base and an input of the same size.
VTL_API uint32_t vtl_MvecDetect_calcFeatSum(const vtl_MvecDetect* md);

/// The sum of the weights that the base's features had in the last detection; VTL_MVEC_UNMEASURED before begin.
VTL_API uint32_t vtl_MvecDetect_calcFeatRelSum(const vtl_MvecDetect* md);

/// The worst difference between the base and the aligned input, in grey levels times `strengthScale`, among the blocks
/// of 4 x 4 pixels around every fourth pixel of `rect`. Blocks at an edge do not count. 0 without both images.
VTL_API uint32_t vtl_MvecDetect_calcDiff(const vtl_MvecDetect* md, const vtl_Rect* rect);

/// How much the base's texture favours one of four directions: about 256 if it has none, far more for stripes, and 0
/// without a base.
VTL_API uint32_t vtl_MvecDetect_calcHighFreq(const vtl_MvecDetect* md);

/// The difference between the base and the aligned input; what has moved out of the image counts as equal. BAD_STATE,
/// with `out` zeroed, without a base and an input of the same size.
VTL_API vtl_Status vtl_MvecDetect_calcYDiff(const vtl_MvecDetect* md, vtl_MvecDetectYDiff* out);
