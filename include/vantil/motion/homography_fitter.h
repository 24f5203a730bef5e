// The multi-image fitters of a homography, plain and restrained. Their operations are those of multi_fitter.h.
//
// The parameters of image k are h0 to h7 of the homography, with h8 = 1, that maps it into image 0. The error of a
// correspondence is the cross difference of its two mapped points before the division. A pair of images keeps 36 sums:
// the weighted products of a monomial of degree 0 to 2 in one point with one in the other.
#pragma once

#include "vantil/motion/multi_fitter.h"

typedef struct vtl_MILsm8 {
  uint32_t imageCount;
  vtl_MILsmFailureCode failureCode;
  double* blocks;  ///< a square of sums over images 1 and up; a pair with image 0 lies on the diagonal
  double* params;  ///< 8 for each image from 1 on
  vtl_Env* env;
} vtl_MILsm8;

/// Multiplies the error of an image by exp(sum of ((parameter - centre) / width)^2).
typedef struct vtl_MILsm8St {
  uint32_t imageCount;
  vtl_MILsmFailureCode failureCode;
  double* blocks;
  double* params;
  double* centres;  ///< the parameters of the starting motion
  double* widths;   ///< after a clear 1 for the linear terms, 1e10 for the translation and 0.001 for the perspective
  vtl_Env* env;
} vtl_MILsm8St;

/// The plain fitter. Two images take one linear solve; more iterate from their current motions. Only images from 1 on
/// take a starting motion, and a singular one is ignored. A singular fit is put out as the identity.
VTL_API vtl_Status vtl_construct_MILsm8(vtl_MILsm8* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm8(vtl_MILsm8* self);
VTL_API vtl_Status vtl_MILsm8_memClear(vtl_MILsm8* self);
VTL_API vtl_Status vtl_MILsm8_init(vtl_MILsm8* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8_clear(vtl_MILsm8* self);
VTL_API vtl_Status vtl_MILsm8_changeImageNum(vtl_MILsm8* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8_copy(vtl_MILsm8* self, const vtl_MILsm8* src);
VTL_API vtl_Status vtl_MILsm8_add(vtl_MILsm8* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                                  int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8_addF32(vtl_MILsm8* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                     int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8_addReal(vtl_MILsm8* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,
                                      double yB, double weight);
VTL_API vtl_Status vtl_MILsm8_solve(vtl_MILsm8* self);
VTL_API vtl_Status vtl_MILsm8_getFailureCode(const vtl_MILsm8* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm8_clearBlock(vtl_MILsm8* self, int32_t imageA, int32_t imageB);
VTL_API vtl_Status vtl_MILsm8_outputMvec(const vtl_MILsm8* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8_outputMvecReal(const vtl_MILsm8* self, vtl_Mvec8Real* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8_setInitialMvec(vtl_MILsm8* self, const vtl_Mvec8F32* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm8_setInitialMvecReal(vtl_MILsm8* self, const vtl_Mvec8Real* motion, int32_t image);

/// The restrained fitter, which always iterates. A starting motion is also the centre of the restraint.
VTL_API vtl_Status vtl_construct_MILsm8St(vtl_MILsm8St* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm8St(vtl_MILsm8St* self);
VTL_API vtl_Status vtl_MILsm8St_memClear(vtl_MILsm8St* self);
VTL_API vtl_Status vtl_MILsm8St_init(vtl_MILsm8St* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8St_clear(vtl_MILsm8St* self);
VTL_API vtl_Status vtl_MILsm8St_changeImageNum(vtl_MILsm8St* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8St_copy(vtl_MILsm8St* self, const vtl_MILsm8St* src);
VTL_API vtl_Status vtl_MILsm8St_add(vtl_MILsm8St* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                    int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8St_addF32(vtl_MILsm8St* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                       int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8St_addReal(vtl_MILsm8St* self, int32_t imageA, int32_t imageB, double xA, double yA,
                                        double xB, double yB, double weight);
VTL_API vtl_Status vtl_MILsm8St_solve(vtl_MILsm8St* self);
VTL_API vtl_Status vtl_MILsm8St_getFailureCode(const vtl_MILsm8St* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm8St_clearBlock(vtl_MILsm8St* self, int32_t imageA, int32_t imageB);
VTL_API vtl_Status vtl_MILsm8St_outputMvec(const vtl_MILsm8St* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8St_outputMvecReal(const vtl_MILsm8St* self, vtl_Mvec8Real* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8St_setInitialMvec(vtl_MILsm8St* self, const vtl_Mvec8F32* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm8St_setInitialMvecReal(vtl_MILsm8St* self, const vtl_Mvec8Real* motion, int32_t image);

/// Sets the eight widths of an image from 1 on, until the next clear.
VTL_API vtl_Status vtl_MILsm8St_setRestraint(vtl_MILsm8St* self, const double* widths, int32_t image);
