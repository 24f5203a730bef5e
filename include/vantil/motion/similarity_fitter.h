// The multi-image fitter of a rotation, a uniform scale and a translation. Its operations are those of multi_fitter.h.
#pragma once

#include "vantil/motion/affine.h"
#include "vantil/motion/multi_fitter.h"

typedef struct vtl_MILsm4 {
  uint32_t imageCount;
  uint32_t fittedImages;  ///< all but image 0
  vtl_MILsmFailureCode failureCode;
  double* blocks;  ///< the normal matrix: a square of 7 sums for each pair of fitted images
  double* rhs;     ///< its right-hand side: 4 sums for each fitted image
  double* params;  ///< for each fitted image (a, b, tx, ty) of the map [a -b; b a] p + t into image 0
  vtl_Env* env;
} vtl_MILsm4;

/// The similarity fitter. The fit is one linear solve. clear keeps the motions; clearBlock is UNSUPPORTED.
VTL_API vtl_Status vtl_construct_MILsm4(vtl_MILsm4* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm4(vtl_MILsm4* self);
VTL_API vtl_Status vtl_MILsm4_memClear(vtl_MILsm4* self);
VTL_API vtl_Status vtl_MILsm4_init(vtl_MILsm4* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm4_clear(vtl_MILsm4* self);
VTL_API vtl_Status vtl_MILsm4_changeImageNum(vtl_MILsm4* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm4_copy(vtl_MILsm4* self, const vtl_MILsm4* src);
VTL_API vtl_Status vtl_MILsm4_add(vtl_MILsm4* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                                  int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm4_addF32(vtl_MILsm4* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                     int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm4_addReal(vtl_MILsm4* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,
                                      double yB, double weight);
VTL_API vtl_Status vtl_MILsm4_solve(vtl_MILsm4* self);
VTL_API vtl_Status vtl_MILsm4_getFailureCode(const vtl_MILsm4* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm4_clearBlock(vtl_MILsm4* self, int32_t imageA, int32_t imageB);

/// The motion of an image, as an affine motion or a homography. The angles of `out` are left as they are. FAILURE if
/// the fit shrinks the image to a point.
VTL_API vtl_Status vtl_MILsm4_outputMvec(const vtl_MILsm4* self, vtl_Mvec6F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm4_outputMvec8(const vtl_MILsm4* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm4_outputMvec8Real(const vtl_MILsm4* self, vtl_Mvec8Real* out, int32_t image);
