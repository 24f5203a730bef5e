// The multi-image fitters of a camera that turns about its centre. Their operations are those of multi_fitter.h.
//
// Each point becomes a direction of view, and the fit turns the directions of each image onto those of the others.
// Call setCameraParam before anything that takes a point or a motion. Both fitters need two images or more, copy only
// between equal image counts (else BAD_STATE), ignore setInitialMvec and give UNSUPPORTED for clearBlock.
#pragma once

#include "vantil/motion/multi_fitter.h"

/// What two images other than image 0 have in common.
typedef struct vtl_MILsm8RPairMoments {
  uint32_t count;
  double sum[9];  ///< of w u v^T, with u the direction in the lower-numbered image
} vtl_MILsm8RPairMoments;

typedef struct vtl_MILsm8R {
  uint32_t imageCount;
  vtl_MILsmFailureCode failureCode;
  int32_t width, height;
  double fovDeg;
  double focal, centerX, centerY;  ///< pixels
  double tolerance;                ///< the step, in radians, below which a solve ends
  double* params;                  ///< for each image from 1 on, (a, b, c) of the turn Ry(a) Rx(b) Rz(c) into image 0
  double* imageBlocks;             ///< for each of them 6 sums of w v v^T, and 9 of w u v^T with u in image 0
  vtl_MILsm8RPairMoments* pairMoments;  ///< (1, 2), (1, 3), ... (2, 3), ...
  vtl_Mvec8Real reference;              ///< the starting motion of image 0, which those of the others are relative to
  uint8_t* axisFlags;                   ///< three for each image; kept, but without effect
  vtl_Env* env;
} vtl_MILsm8R;

typedef struct vtl_MILsm8RFixedPoint {
  uint32_t imageCount;
  vtl_MILsmFailureCode failureCode;
  int32_t width, height;
  double fovDeg;
  double focal, centerX, centerY;
  double* params;  ///< for each image from 1 on, (a, b, c) of the turn Rz(c) Rx(b) Ry(a) into image 0
  uint32_t fixedAccumulation, scaledAccumulation;  ///< set until a side of the image exceeds 80 pixels
  int32_t focalQ5, centerXQ5, centerYQ5;
  double* imageBlocks;  ///< with fixedAccumulation the sums are in Q7 square pixels
  vtl_MILsm8RPairMoments* pairMoments;
  uint8_t* axisFlags;  ///< three for each image; a set flag zeroes the derivative by that angle
  vtl_Env* env;
} vtl_MILsm8RFixedPoint;

/// The fitter in doubles. A solve iterates from the current angles to convergence. Motions come with their angles.
VTL_API vtl_Status vtl_construct_MILsm8R(vtl_MILsm8R* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm8R(vtl_MILsm8R* self);
VTL_API vtl_Status vtl_MILsm8R_memClear(vtl_MILsm8R* self);
VTL_API vtl_Status vtl_MILsm8R_init(vtl_MILsm8R* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8R_clear(vtl_MILsm8R* self);
VTL_API vtl_Status vtl_MILsm8R_changeImageNum(vtl_MILsm8R* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8R_copy(vtl_MILsm8R* self, const vtl_MILsm8R* src);
VTL_API vtl_Status vtl_MILsm8R_add(vtl_MILsm8R* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                   int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8R_addF32(vtl_MILsm8R* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB,
                                      int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8R_addReal(vtl_MILsm8R* self, int32_t imageA, int32_t imageB, double xA, double yA,
                                       double xB, double yB, double weight);
VTL_API vtl_Status vtl_MILsm8R_solve(vtl_MILsm8R* self);
VTL_API vtl_Status vtl_MILsm8R_getFailureCode(const vtl_MILsm8R* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm8R_clearBlock(vtl_MILsm8R* self, int32_t imageA, int32_t imageB);
VTL_API vtl_Status vtl_MILsm8R_outputMvec(const vtl_MILsm8R* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8R_outputMvecReal(const vtl_MILsm8R* self, vtl_Mvec8Real* out, int32_t image);
VTL_API vtl_Status vtl_MILsm8R_setInitialMvec(vtl_MILsm8R* self, const vtl_Mvec8F32* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm8R_setInitialMvecReal(vtl_MILsm8R* self, const vtl_Mvec8Real* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm8R_setCameraParam(vtl_MILsm8R* self, int32_t width, int32_t height, double fovDeg);

/// The fitter with Q15 rotation matrices. A solve takes a single step; call it again for more. While
/// fixedAccumulation is set, addF32 keeps 5 fraction bits of the coordinates and the weight.
VTL_API vtl_Status vtl_construct_MILsm8RFixedPoint(vtl_MILsm8RFixedPoint* self, vtl_Env* env);
VTL_API vtl_Status vtl_destruct_MILsm8RFixedPoint(vtl_MILsm8RFixedPoint* self);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_memClear(vtl_MILsm8RFixedPoint* self);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_init(vtl_MILsm8RFixedPoint* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_clear(vtl_MILsm8RFixedPoint* self);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_changeImageNum(vtl_MILsm8RFixedPoint* self, uint32_t imageCount);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_copy(vtl_MILsm8RFixedPoint* self, const vtl_MILsm8RFixedPoint* src);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_add(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t xA, int32_t yA,
                                             int32_t imageB, int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_addF32(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t xA, int32_t yA,
                                                int32_t imageB, int32_t xB, int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_addReal(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t imageB, double xA,
                                                 double yA, double xB, double yB, double weight);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_solve(vtl_MILsm8RFixedPoint* self);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_getFailureCode(const vtl_MILsm8RFixedPoint* self, vtl_MILsmFailureCode* code);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_clearBlock(vtl_MILsm8RFixedPoint* self, int32_t imageA, int32_t imageB);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_outputMvec(const vtl_MILsm8RFixedPoint* self, vtl_Mvec8F32* out,
                                                    int32_t image);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_outputMvecReal(const vtl_MILsm8RFixedPoint* self, vtl_Mvec8Real* out,
                                                        int32_t image);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_setInitialMvec(vtl_MILsm8RFixedPoint* self, const vtl_Mvec8F32* motion,
                                                        int32_t image);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_setInitialMvecReal(vtl_MILsm8RFixedPoint* self, const vtl_Mvec8Real* motion,
                                                            int32_t image);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_setCameraParam(vtl_MILsm8RFixedPoint* self, int32_t width, int32_t height,
                                                        double fovDeg);

/// The rotation matrix (nine doubles) behind a motion of the fitter's camera, up to a factor.
VTL_API vtl_Status vtl_MILsm8R_calcRotMat(const vtl_MILsm8R* self, double* rotation, const vtl_Mvec8Real* motion);
VTL_API vtl_Status vtl_MILsm8RFixedPoint_calcRotMat(const vtl_MILsm8RFixedPoint* self, double* rotation,
                                                    const vtl_Mvec8Real* motion);

/// Adds the Q7 moments xx, xy, xz, yy, yz and zz of one Q15 point to six sums, saturating.
VTL_API vtl_Status vtl_MILsm8RFixedPoint_accumDiagF32(const vtl_MILsm8RFixedPoint* self, int32_t* sums, int32_t x,
                                                      int32_t y, int32_t weight);
