// The multi-image fitter of a rotation and a translation. Its operations are those of multi_fitter.h.
#pragma once

#include "vantil/motion/affine.h"
#include "vantil/motion/multi_fitter.h"

typedef struct vtl_MILsm3R {
  uint32_t imageCount;
  uint32_t blockStride;  ///< equal to imageCount
  vtl_MILsmFailureCode failureCode;
  double* pairBlocks;  ///< a square of 13 sums for each pair of images, the lower index first
  double* params;      ///< for each image the angle, tx and ty that map it into image 0
  vtl_Env* env;
} vtl_MILsm3R;

/// The rigid fitter. A correspondence within one image is accepted and has no effect.
VTL_API vtl_Status vtl_construct_MILsm3R(vtl_MILsm3R* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm3R(vtl_MILsm3R* self);
VTL_API vtl_Status vtl_MILsm3R_memClear(vtl_MILsm3R* self);
VTL_API vtl_Status vtl_MILsm3R_init(vtl_MILsm3R* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm3R_clear(vtl_MILsm3R* self);
VTL_API vtl_Status vtl_MILsm3R_changeImageNum(vtl_MILsm3R* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm3R_copy(vtl_MILsm3R* self, const vtl_MILsm3R* src);
VTL_API vtl_Status vtl_MILsm3R_add(vtl_MILsm3R* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                   int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm3R_addF32(vtl_MILsm3R* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                      int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm3R_addReal(vtl_MILsm3R* self, int32_t imageA, int32_t imageB, double xA, double yA,
                                       double xB, double yB, double weight);
VTL_API vtl_Status vtl_MILsm3R_solve(vtl_MILsm3R* self);
VTL_API vtl_Status vtl_MILsm3R_getFailureCode(const vtl_MILsm3R* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm3R_clearBlock(vtl_MILsm3R* self, int32_t imageA, int32_t imageB);

/// The motion of an image, as an affine motion or a homography. The angles of `out` are left as they are.
VTL_API vtl_Status vtl_MILsm3R_outputMvec(const vtl_MILsm3R* self, vtl_Mvec6F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm3R_outputMvec8(const vtl_MILsm3R* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm3R_outputMvec8Real(const vtl_MILsm3R* self, vtl_Mvec8Real* out, int32_t image);

/// These do nothing: every solve starts from the identity.
VTL_API vtl_Status vtl_MILsm3R_setInitialMvec(vtl_MILsm3R* self, const vtl_Mvec8F32* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm3R_setInitialMvecReal(vtl_MILsm3R* self, const vtl_Mvec8Real* motion, int32_t image);
