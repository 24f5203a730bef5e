// The block-matching motion detector: measures the motion that carries a base frame into each later frame.
//
// It sees a frame as a work image: the luma of `cropRect`, reduced by the caller. The coarsest level of that image's
// pyramid is searched as a whole. On each finer one, blocks around the base's features are matched and a model is
// fitted to them.
//
//   vtl_construct_MvecDetect(&md, env);
//   md.model = ...;                                 // settings are plain fields
//   k = vtl_MvecDetect_setInputImageParam(&md, 320, width, height);
//   vtl_MvecDetect_setResoParam(&md, 30, 256, 16, 2, 25);
//   vtl_MvecDetect_begin(&md);
//   vtl_Image_toYUint8Shrink(&md.inputImages[0], frame, &md.cropRect, k);  // for each frame; the first is the base
//   vtl_MvecDetect_detectMvec(&md, NULL, NULL);
//   vtl_MvecDetect_end(&md);
//
// A null detector is BAD_ARGUMENT, and a call out of order BAD_STATE. Everything runs on the caller's thread.
#pragma once

#include "vantil/motion/pair_fitter.h"
#include "vantil/motion/pair_ops.h"
#include "vantil/tracking/feature_points.h"

/// The motions of the rolling shutter are vtl_MvecRolling, those of all other models vtl_Mvec6F32.
typedef int32_t vtl_MvecDetectModel;
enum {
  VTL_MVEC_MODEL_NONE = 0,  ///< every fit gives the identity
  VTL_MVEC_MODEL_TRANSLATION = 2,
  VTL_MVEC_MODEL_RIGID = 3,   ///< rotation and translation
  VTL_MVEC_MODEL_SCALE = -3,  ///< uniform scale and translation
  VTL_MVEC_MODEL_SIMILARITY = 4,
  VTL_MVEC_MODEL_AFFINE = 6,
  VTL_MVEC_MODEL_ROLLING_SHUTTER = 7
};

typedef uint32_t vtl_MvecDetectImageSet;
enum { VTL_MVEC_SET_INPUT = 0, VTL_MVEC_SET_BASE = 1, VTL_MVEC_SET_REFERENCE = 2 };

enum {
  VTL_MVEC_MAX_LEVELS = 16,
  VTL_MVEC_UNMEASURED = 65535  ///< in place of a measure that cannot be taken yet
};

/// Settings have their default in brackets. The model and the sizes must not change between begin and end.
typedef struct vtl_MvecDetect {
  int32_t featWindow;  ///< [4] of the corner response, which knows no other
  /// [15] or 4, 5 or 7; with any other side every block matches its prediction. Features, which a pyramid of two
  /// levels or more has, are found at least `blockSize` / 2 from the edges; under 2 finding them is BAD_ARGUMENT:
  /// setBaseImage, so the first detectMvec, and a detectMvec with `refMvec`.
  int32_t blockSize;
  vtl_MvecDetectModel model;  ///< [AFFINE]
  int32_t minPoints;          ///< [4] a fit needs more matches than this
  int32_t normalize;          ///< [1] bring every work image to the same mean and deviation
  int32_t subdivide;          ///< [1] see vtl_calcFeatPntList
  int32_t strengthScale;      ///< [32768] Q15, of calcDiff and, if above 1, of the features' strengths
  int32_t minShrinkFactor;    ///< [2]

  int32_t workWidth, workHeight;
  vtl_Rect cropRect;  ///< the part of the frame that the work image shows
  int32_t levelNum;
  int32_t pointNum[VTL_MVEC_MAX_LEVELS];      ///< the most features; a level with 0 is searched as a whole
  int32_t searchRadius[VTL_MVEC_MAX_LEVELS];  ///< in pixels of the level
  int32_t spreadThreshold;                    ///< [0] with a `featSpread` under this, only a shift is measured

  vtl_Mvec6F32 result;  ///< a copy of `outMvec`, except for the rolling shutter
  void* outMvec;        ///< from the base to the last frame that was detected, in pixels of the frame
  void* curMvec;        ///< the motion being refined; after a detection, in pixels of the work image

  // Each of these has an entry for each level.
  vtl_Image* baseImages;
  vtl_FeatPntList* baseLists;
  vtl_Image* refImages;  ///< the caller writes level 0, if it has a second reference
  vtl_FeatPntList* refLists;
  vtl_Image* inputImages;  ///< the caller writes level 0

  int32_t featSpread;  ///< large if the base has strong features far apart
  vtl_LsmOps lsmOps;
  struct {
    vtl_Lsm2 translation;
    vtl_Lsm3R rigid;
    vtl_Lsm3S scale;
    vtl_Lsm4 similarity;
    vtl_Lsm6 affine;
    vtl_LsmRolling rollingShutter;
  } lsmStates;
  vtl_MvecOps mvecOps;
  vtl_Env* heap;
} vtl_MvecDetect;

/// Writes the defaults. Allocates nothing, and has no destructor but vtl_MvecDetect_end.
VTL_API vtl_Status vtl_construct_MvecDetect(vtl_MvecDetect* md, vtl_Env* heap);

/// Sets a work size whose longer side is at most `targetSide`, and the centred `cropRect`. Returns the whole factor by
/// which to reduce the one to the other. An argument under 1 leaves an empty work size.
VTL_API int32_t vtl_MvecDetect_setInputImageParam(vtl_MvecDetect* md, int32_t targetSide, int32_t frameWidth,
                                                  int32_t frameHeight);

/// Adds levels until the shorter side is at most `minSide`. Level 0 gets `maxPoints`, each further one half as many
/// but at least `minPointNum`, and all are searched within `radius`. The last has no points, and a radius of
/// `coarsePercent` of its mean side. Returns 0xFFFFFFFF, and changes nothing, without a work size.
VTL_API vtl_Status vtl_MvecDetect_setResoParam(vtl_MvecDetect* md, int32_t minSide, int32_t maxPoints,
                                               int32_t minPointNum, int32_t radius, int32_t coarsePercent);

/// Creates the motions, as the identity, and the empty levels. BAD_STATE if begun already or without sizes, and
/// UNSUPPORTED for an unknown model. A failure leaves nothing allocated.
VTL_API vtl_Status vtl_MvecDetect_begin(vtl_MvecDetect* md);

/// Releases everything and keeps the settings, ready for another begin.
VTL_API vtl_Status vtl_MvecDetect_end(vtl_MvecDetect* md);

/// Measures the motion into `inputImages[0]`, a UINT8 image of the work size (or else BAD_STATE), whose pixels it may
/// overwrite. Without a base, it makes that image the base instead. A failure leaves `outMvec` and `result` alone.
///
/// Both motions are optional, of the model's type and in pixels of the frame. `initMvec` is a guess at the result.
/// `refMvec` leads from a second reference, given in `refImages[0]`, to the base; that image's features are then
/// matched too, with four times the weight.
VTL_API vtl_Status vtl_MvecDetect_detectMvec(vtl_MvecDetect* md, const void* initMvec, const void* refMvec);

// The steps of a detection.

/// Builds the pyramid of a set from its level 0.
VTL_API vtl_Status vtl_MvecDetect_createMultiResoImages(vtl_MvecDetect* md, vtl_MvecDetectImageSet set);

/// Finds the features in the pyramid of the base, with their `featSpread`, or in that of the reference.
VTL_API vtl_Status vtl_MvecDetect_createFeatPntList(vtl_MvecDetect* md, vtl_MvecDetectImageSet set);

/// Exchanges the input's pyramid with the base's, and finds its features. After a detection, this makes the frame
/// just detected the new base.
VTL_API vtl_Status vtl_MvecDetect_setBaseImage(vtl_MvecDetect* md);

/// Refines `curMvec` on one level, starting from `initMvec` or else from the result of the next coarser level.
/// BAD_STATE unless the level of the base, and of the reference with `refMvec`, is a UINT8 image of the input's size
/// and each has its plane.
VTL_API vtl_Status vtl_MvecDetect_detectMvecAtEachResolution(vtl_MvecDetect* md, int32_t level, const void* initMvec,
                                                             const void* refMvec);

/// Turns `curMvec`, of level 0, into `outMvec` and `result`.
VTL_API vtl_Status vtl_MvecDetect_outputMvec(vtl_MvecDetect* md);
