// Fits a motion to each of several images of one scene at once, from points that pairs of them share.
//
// Image 0 is the reference. The motion of image k maps coordinates of image 0 to those of image k. Correspondences are
// folded into sums as they arrive, so a solve costs the same however many there are. One thread at a time may use a
// fitter.
//
// Every operation but init, copy and memClear gives BAD_STATE until an init has succeeded, and BAD_ARGUMENT for an
// image index out of range. Pointers to a vtl_MILsm must be valid.
#pragma once

#include "vantil/base/env.h"
#include "vantil/motion/homography.h"

/// The model. Each has a fitter of its own, named here, which can also be used directly.
typedef uint32_t vtl_MILsmType;
enum {
  VTL_MILSM_RIGID = 0,                  ///< vtl_MILsm3R: rotation and translation
  VTL_MILSM_SIMILARITY = 1,             ///< vtl_MILsm4: those and a uniform scale
  VTL_MILSM_HOMOGRAPHY = 2,             ///< vtl_MILsm8
  VTL_MILSM_RESTRAINED_HOMOGRAPHY = 3,  ///< vtl_MILsm8St: held near its starting motion
  VTL_MILSM_ROTATION = 4,               ///< vtl_MILsm8R: a camera that turns about its centre
  VTL_MILSM_ROTATION_FIXED_POINT = 5    ///< vtl_MILsm8RFixedPoint: the same for tiny images, one step for each solve
};

/// The outcome of the last solve.
typedef uint32_t vtl_MILsmFailureCode;
enum {
  VTL_MILSM_SOLVED = 0,
  VTL_MILSM_FACTORISATION_FAILED = 1,  ///< the points do not determine the motion, or the solution is not finite
  VTL_MILSM_SOLUTION_FAILED = 2,       ///< the 3x3 system of a camera rotation between two images is singular
  VTL_MILSM_NOT_CONVERGED = 3,         ///< still moving after 100 iterations
  VTL_MILSM_NEVER_SOLVED = 4,
  VTL_MILSM_OUT_OF_MEMORY = 5
};

/// The operations of a model's fitter. A slot is null if the model lacks the operation.
typedef struct vtl_MILsmOps {
  vtl_Status (*construct)(void* variant, vtl_Env* env);
  vtl_Status (*destruct)(void* variant);
  vtl_Status (*init)(void* variant, uint32_t imageCount);
  vtl_Status (*clear)(void* variant);
  vtl_Status (*changeImageNum)(void* variant, uint32_t imageCount);
  vtl_Status (*copy)(void* variant, const void* src);
  vtl_Status (*add)(void* variant, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB, int32_t yB,
                    int32_t weight);
  vtl_Status (*addF32)(void* variant, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB, int32_t yB,
                       int32_t weight);
  vtl_Status (*addReal)(void* variant, int32_t imageA, int32_t imageB, double xA, double yA, double xB, double yB,
                        double weight);
  vtl_Status (*solve)(void* variant);
  vtl_Status (*outputMvec)(const void* variant, vtl_Mvec8F32* out, int32_t image);
  vtl_Status (*outputMvecReal)(const void* variant, vtl_Mvec8Real* out, int32_t image);
  vtl_Status (*setInitialMvec)(void* variant, const vtl_Mvec8F32* motion, int32_t image);
  vtl_Status (*setInitialMvecReal)(void* variant, const vtl_Mvec8Real* motion, int32_t image);
  vtl_Status (*setCameraParam)(void* variant, int32_t width, int32_t height, double fovDeg);
  vtl_Status (*getFailureCode)(const void* variant, vtl_MILsmFailureCode* code);
  vtl_Status (*clearBlock)(void* variant, int32_t imageA, int32_t imageB);
} vtl_MILsmOps;

typedef struct vtl_MILsm {
  void* variant;       ///< the model's own fitter, or null
  void* ownedVariant;  ///< the same, as a block of the heap
  vtl_MILsmOps ops;
  vtl_MILsmType type;
  uint32_t imageCount;
  vtl_Env* env;
} vtl_MILsm;

/// A fitter without a model. Allocates nothing.
VTL_API vtl_Status vtl_construct_MILsm(vtl_MILsm* self, vtl_Env* env);

/// Both release the model; init may follow.
VTL_API vtl_Status vtl_destruct_MILsm(vtl_MILsm* self);
VTL_API vtl_Status vtl_MILsm_memClear(vtl_MILsm* self);

/// Replaces the model with an empty one. BAD_ARGUMENT for an unknown type or too few images (none, or for the camera
/// rotations one), with the model that the fitter holds kept as it was; or OUT_OF_MEMORY, with none.
VTL_API vtl_Status vtl_MILsm_init(vtl_MILsm* self, vtl_MILsmType type, uint32_t imageCount);

/// Forgets all correspondences and, except for the similarity, all motions.
VTL_API vtl_Status vtl_MILsm_clear(vtl_MILsm* self);

/// Adds or drops images at the end and keeps what is known of the others. A failure changes nothing. The similarity
/// and the camera rotations cannot take back what a dropped image shared with the others: clear them before a solve.
VTL_API vtl_Status vtl_MILsm_changeImageNum(vtl_MILsm* self, uint32_t imageCount);

/// Takes over the model, correspondences and motions of `src`, but not its failure code. BAD_STATE if it has none.
VTL_API vtl_Status vtl_MILsm_copy(vtl_MILsm* self, const vtl_MILsm* src);

/// Says that (xA, yA) in one image and (xB, yB) in another show the same point: in integers, in Q15 (the weight too)
/// or in doubles. A negative weight takes a correspondence back.
VTL_API vtl_Status vtl_MILsm_add(vtl_MILsm* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                                 int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm_addF32(vtl_MILsm* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                                    int32_t yB, int32_t weight);
VTL_API vtl_Status vtl_MILsm_addReal(vtl_MILsm* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,
                                     double yB, double weight);

/// Forgets the correspondences between two images. UNSUPPORTED for the similarity and the camera rotations.
VTL_API vtl_Status vtl_MILsm_clearBlock(vtl_MILsm* self, int32_t imageA, int32_t imageB);

/// Where the next solve starts from, for the models that have a use for it.
VTL_API vtl_Status vtl_MILsm_setInitialMvec(vtl_MILsm* self, const vtl_Mvec8F32* motion, int32_t image);
VTL_API vtl_Status vtl_MILsm_setInitialMvecReal(vtl_MILsm* self, const vtl_Mvec8Real* motion, int32_t image);

/// The image size and the diagonal field of view. The camera rotations need them first; other models ignore them.
VTL_API vtl_Status vtl_MILsm_setCameraParam(vtl_MILsm* self, int32_t width, int32_t height, double fovDeg);

/// Fits the motions. A fit that fails is still OK: the failure code tells. OUT_OF_MEMORY without work memory.
VTL_API vtl_Status vtl_MILsm_solve(vtl_MILsm* self);
VTL_API vtl_Status vtl_MILsm_getFailureCode(const vtl_MILsm* self, vtl_MILsmFailureCode* code);

/// The motion of an image as it now stands; the identity for image 0.
VTL_API vtl_Status vtl_MILsm_outputMvec(const vtl_MILsm* self, vtl_Mvec8F32* out, int32_t image);
VTL_API vtl_Status vtl_MILsm_outputMvecReal(const vtl_MILsm* self, vtl_Mvec8Real* out, int32_t image);
