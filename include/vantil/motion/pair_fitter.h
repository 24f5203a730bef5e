// Least-squares fits of the motion between two images, in software doubles.
//
// Every model has the same four operations, none of which can fail. init empties the sums. add folds in that (x, y)
// moved to (toX, toY). solve writes the best motion of the model or, if the points do not determine one, that of
// solveLowerDOF: the mean translation, or the identity without any weight. More points may follow a solve.
//
// The sums are named for what they add up, with w the weight and (u, v) the point moved to.
#pragma once

#include "vantil/motion/affine.h"
#include "vantil/motion/homography.h"
#include "vantil/motion/rolling_shutter.h"

typedef struct vtl_Lsm2 {
  int64_t w, wx, wy, wu, wv;
} vtl_Lsm2;

typedef struct vtl_LsmSimilaritySums {
  int64_t square;  ///< w (x x + y y)
  int64_t wx, wy, w;
  int64_t dot;    ///< w (x u + y v)
  int64_t cross;  ///< w (y u - x v)
  int64_t wu, wv;
} vtl_LsmSimilaritySums;

typedef struct vtl_Lsm3R {
  vtl_LsmSimilaritySums sums;
  int64_t x, y, count;             ///< over the points of positive weight
  vtl_Double pivotLow, pivotHigh;  ///< a pivot strictly between them ends the fit
} vtl_Lsm3R;

typedef struct vtl_Lsm4 {
  vtl_LsmSimilaritySums sums;
  int64_t count;
  vtl_Double pivotLow, pivotHigh;
} vtl_Lsm4, vtl_Lsm3S;

typedef struct vtl_Lsm6 {
  int64_t wxx, wyy, w, wxy, wy, wx;
  int64_t wxu, wyu, wu, wxv, wyv, wv;
  vtl_Double pivotLow, pivotHigh;
} vtl_Lsm6;

typedef struct vtl_LsmRolling {
  int64_t wyyyy, wyyy, wyy, wy, w;
  int64_t weyy, wey, we;  ///< e = u - x
  int64_t wvyy, wvy, wv;
} vtl_LsmRolling;

typedef struct vtl_Lsm8 {
  double w, wx, wy, wu, wv, wxx, wyy, wxy, wxu, wxv, wyu, wyv;
  double wxxu, wyyu, wxyu, wxxv, wyyv, wxyv;
  double wxr, wyr, wxxr, wxyr, wyyr;  ///< r = u u + v v
} vtl_Lsm8;

/// No motion: both solves write the identity, and `state` is not used.
VTL_API void vtl_Lsm0_init(void* state);
VTL_API void vtl_Lsm0_add(void* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm0_solve(const void* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm0_solveLowerDOF(const void* state, vtl_Mvec6F32* motion);

/// Translation. Here solveLowerDOF writes the identity.
VTL_API void vtl_Lsm2_init(vtl_Lsm2* state);
VTL_API void vtl_Lsm2_add(vtl_Lsm2* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm2_solve(const vtl_Lsm2* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm2_solveLowerDOF(const vtl_Lsm2* state, vtl_Mvec6F32* motion);

/// Rotation and translation: the similarity without its scale. It needs five points of positive weight.
VTL_API void vtl_Lsm3R_init(vtl_Lsm3R* state);
VTL_API void vtl_Lsm3R_add(vtl_Lsm3R* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm3R_solve(const vtl_Lsm3R* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm3R_solveLowerDOF(const vtl_Lsm3R* state, vtl_Mvec6F32* motion);

/// Uniform scale and translation. It needs five points of positive weight.
VTL_API void vtl_Lsm3S_init(vtl_Lsm3S* state);
VTL_API void vtl_Lsm3S_add(vtl_Lsm3S* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm3S_solve(const vtl_Lsm3S* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm3S_solveLowerDOF(const vtl_Lsm3S* state, vtl_Mvec6F32* motion);

/// Similarity. It needs five points of positive weight.
VTL_API void vtl_Lsm4_init(vtl_Lsm4* state);
VTL_API void vtl_Lsm4_add(vtl_Lsm4* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm4_solve(const vtl_Lsm4* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm4_solveLowerDOF(const vtl_Lsm4* state, vtl_Mvec6F32* motion);

/// Affine motion.
VTL_API void vtl_Lsm6_init(vtl_Lsm6* state);
VTL_API void vtl_Lsm6_add(vtl_Lsm6* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_Lsm6_solve(const vtl_Lsm6* state, vtl_Mvec6F32* motion);
VTL_API void vtl_Lsm6_solveLowerDOF(const vtl_Lsm6* state, vtl_Mvec6F32* motion);

/// Rolling shutter.
VTL_API void vtl_LsmRolling_init(vtl_LsmRolling* state);
VTL_API void vtl_LsmRolling_add(vtl_LsmRolling* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
VTL_API void vtl_LsmRolling_solve(const vtl_LsmRolling* state, vtl_MvecRolling* motion);
VTL_API void vtl_LsmRolling_solveLowerDOF(const vtl_LsmRolling* state, vtl_MvecRolling* motion);

/// The sums of a homography fit, and no more: solve and outputMvec do nothing. Note that the weight comes last.
VTL_API vtl_Status vtl_Lsm8_init(vtl_Lsm8* state);
VTL_API vtl_Status vtl_Lsm8_add(vtl_Lsm8* state, int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t weight);
VTL_API vtl_Status vtl_Lsm8_solve(const vtl_Lsm8* state);
VTL_API vtl_Status vtl_Lsm8_outputMvec(const vtl_Lsm8* state, vtl_Mvec8F32* motion);
