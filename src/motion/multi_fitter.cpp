#include "vantil/motion/multi_fitter.h"

#include <iterator>

#include "base/scratch.h"
#include "base/try.h"
#include "motion/fitter_core.h"
#include "motion/rotation_model.h"
#include "motion/slot.h"
#include "vantil/motion/homography_fitter.h"
#include "vantil/motion/rigid_fitter.h"
#include "vantil/motion/rotation_fitter.h"
#include "vantil/motion/similarity_fitter.h"

namespace vtl {
namespace {

struct Variant {
  uint32_t size;
  uint32_t leastImages;  // that its init takes
  vtl_MILsmOps ops;
};

constexpr uint32_t kLeastImages = FitterModel<vtl_MILsm3R>::kLeastImages;
constexpr uint32_t kLeastRotationImages = RotationModel<vtl_MILsm8R>::kLeastImages;

/// By vtl_MILsmType.
constexpr Variant kVariants[] = {
    {sizeof(vtl_MILsm3R),
     kLeastImages,
     {slot<vtl_construct_MILsm3R>, slot<vtl_destruct_MILsm3R>, slot<vtl_MILsm3R_init>, slot<vtl_MILsm3R_clear>,
      slot<vtl_MILsm3R_changeImageNum>, slot<vtl_MILsm3R_copy>, slot<vtl_MILsm3R_add>, slot<vtl_MILsm3R_addF32>,
      slot<vtl_MILsm3R_addReal>, slot<vtl_MILsm3R_solve>, slot<vtl_MILsm3R_outputMvec8>,
      slot<vtl_MILsm3R_outputMvec8Real>, slot<vtl_MILsm3R_setInitialMvec>, slot<vtl_MILsm3R_setInitialMvecReal>,
      nullptr, slot<vtl_MILsm3R_getFailureCode>, slot<vtl_MILsm3R_clearBlock>}},
    {sizeof(vtl_MILsm4),
     kLeastImages,
     {slot<vtl_construct_MILsm4>, slot<vtl_destruct_MILsm4>, slot<vtl_MILsm4_init>, slot<vtl_MILsm4_clear>,
      slot<vtl_MILsm4_changeImageNum>, slot<vtl_MILsm4_copy>, slot<vtl_MILsm4_add>, slot<vtl_MILsm4_addF32>,
      slot<vtl_MILsm4_addReal>, slot<vtl_MILsm4_solve>, slot<vtl_MILsm4_outputMvec8>, slot<vtl_MILsm4_outputMvec8Real>,
      nullptr, nullptr, nullptr, slot<vtl_MILsm4_getFailureCode>, slot<vtl_MILsm4_clearBlock>}},
    {sizeof(vtl_MILsm8),
     kLeastImages,
     {slot<vtl_construct_MILsm8>, slot<vtl_destruct_MILsm8>, slot<vtl_MILsm8_init>, slot<vtl_MILsm8_clear>,
      slot<vtl_MILsm8_changeImageNum>, slot<vtl_MILsm8_copy>, slot<vtl_MILsm8_add>, slot<vtl_MILsm8_addF32>,
      slot<vtl_MILsm8_addReal>, slot<vtl_MILsm8_solve>, slot<vtl_MILsm8_outputMvec>, slot<vtl_MILsm8_outputMvecReal>,
      slot<vtl_MILsm8_setInitialMvec>, slot<vtl_MILsm8_setInitialMvecReal>, nullptr, slot<vtl_MILsm8_getFailureCode>,
      slot<vtl_MILsm8_clearBlock>}},
    {sizeof(vtl_MILsm8St),
     kLeastImages,
     {slot<vtl_construct_MILsm8St>, slot<vtl_destruct_MILsm8St>, slot<vtl_MILsm8St_init>, slot<vtl_MILsm8St_clear>,
      slot<vtl_MILsm8St_changeImageNum>, slot<vtl_MILsm8St_copy>, slot<vtl_MILsm8St_add>, slot<vtl_MILsm8St_addF32>,
      slot<vtl_MILsm8St_addReal>, slot<vtl_MILsm8St_solve>, slot<vtl_MILsm8St_outputMvec>,
      slot<vtl_MILsm8St_outputMvecReal>, slot<vtl_MILsm8St_setInitialMvec>, slot<vtl_MILsm8St_setInitialMvecReal>,
      nullptr, slot<vtl_MILsm8St_getFailureCode>, slot<vtl_MILsm8St_clearBlock>}},
    {sizeof(vtl_MILsm8R),
     kLeastRotationImages,
     {slot<vtl_construct_MILsm8R>, slot<vtl_destruct_MILsm8R>, slot<vtl_MILsm8R_init>, slot<vtl_MILsm8R_clear>,
      slot<vtl_MILsm8R_changeImageNum>, slot<vtl_MILsm8R_copy>, slot<vtl_MILsm8R_add>, slot<vtl_MILsm8R_addF32>,
      slot<vtl_MILsm8R_addReal>, slot<vtl_MILsm8R_solve>, slot<vtl_MILsm8R_outputMvec>,
      slot<vtl_MILsm8R_outputMvecReal>, slot<vtl_MILsm8R_setInitialMvec>, slot<vtl_MILsm8R_setInitialMvecReal>,
      slot<vtl_MILsm8R_setCameraParam>, slot<vtl_MILsm8R_getFailureCode>, slot<vtl_MILsm8R_clearBlock>}},
    {sizeof(vtl_MILsm8RFixedPoint),
     kLeastRotationImages,
     {slot<vtl_construct_MILsm8RFixedPoint>, slot<vtl_destruct_MILsm8RFixedPoint>, slot<vtl_MILsm8RFixedPoint_init>,
      slot<vtl_MILsm8RFixedPoint_clear>, slot<vtl_MILsm8RFixedPoint_changeImageNum>, slot<vtl_MILsm8RFixedPoint_copy>,
      slot<vtl_MILsm8RFixedPoint_add>, slot<vtl_MILsm8RFixedPoint_addF32>, slot<vtl_MILsm8RFixedPoint_addReal>,
      slot<vtl_MILsm8RFixedPoint_solve>, slot<vtl_MILsm8RFixedPoint_outputMvec>,
      slot<vtl_MILsm8RFixedPoint_outputMvecReal>, slot<vtl_MILsm8RFixedPoint_setInitialMvec>,
      slot<vtl_MILsm8RFixedPoint_setInitialMvecReal>, slot<vtl_MILsm8RFixedPoint_setCameraParam>,
      slot<vtl_MILsm8RFixedPoint_getFailureCode>, slot<vtl_MILsm8RFixedPoint_clearBlock>}},
};

/// Calls the variant through one of its slots, or gives `ifEmpty` if the model lacks the operation.
template <vtl_Status ifEmpty = VTL_STATUS_BAD_STATE>
vtl_Status call(const vtl_MILsm* self, auto operation, auto... arguments) {
  if (!self->ownedVariant) return VTL_STATUS_BAD_STATE;
  return operation ? operation(self->ownedVariant, arguments...) : ifEmpty;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_MILsm(vtl_MILsm* self, vtl_Env* env) {
  *self = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_MILsm(vtl_MILsm* self) { return vtl_MILsm_memClear(self); }

vtl_Status vtl_MILsm_memClear(vtl_MILsm* self) {
  if (self->ownedVariant) self->ops.destruct(self->ownedVariant);
  release(self->env, self->ownedVariant);
  self->variant = nullptr;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm_init(vtl_MILsm* self, vtl_MILsmType type, uint32_t imageCount) {
  // A refused model leaves the one that the fitter holds.
  if (type >= std::size(kVariants) || imageCount < kVariants[type].leastImages) return VTL_STATUS_BAD_ARGUMENT;
  vtl_MILsm_memClear(self);
  self->type = type;
  self->imageCount = imageCount;

  self->variant = self->ownedVariant = allocate<uint8_t>(self->env, kVariants[type].size);
  if (!self->variant) return VTL_STATUS_OUT_OF_MEMORY;
  self->ops = kVariants[type].ops;
  VTL_TRY(call(self, self->ops.construct, self->env));
  return call(self, self->ops.init, imageCount);
}

vtl_Status vtl_MILsm_clear(vtl_MILsm* self) { return call(self, self->ops.clear); }

vtl_Status vtl_MILsm_changeImageNum(vtl_MILsm* self, uint32_t imageCount) {
  VTL_TRY(call(self, self->ops.changeImageNum, imageCount));
  self->imageCount = imageCount;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm_copy(vtl_MILsm* self, const vtl_MILsm* src) {
  if (!src->ownedVariant) return VTL_STATUS_BAD_STATE;
  if (self == src) return VTL_STATUS_OK;
  const vtl_Status status = vtl_MILsm_init(self, src->type, src->imageCount);
  return status | call(self, self->ops.copy, src->ownedVariant);
}

vtl_Status vtl_MILsm_add(vtl_MILsm* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                         int32_t yB, int32_t weight) {
  return call(self, self->ops.add, imageA, xA, yA, imageB, xB, yB, weight);
}

vtl_Status vtl_MILsm_addF32(vtl_MILsm* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,
                            int32_t yB, int32_t weight) {
  return call(self, self->ops.addF32, imageA, xA, yA, imageB, xB, yB, weight);
}

vtl_Status vtl_MILsm_addReal(vtl_MILsm* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,
                             double yB, double weight) {
  return call<VTL_STATUS_UNSUPPORTED>(self, self->ops.addReal, imageA, imageB, xA, yA, xB, yB, weight);
}

vtl_Status vtl_MILsm_clearBlock(vtl_MILsm* self, int32_t imageA, int32_t imageB) {
  return call(self, self->ops.clearBlock, imageA, imageB);
}

vtl_Status vtl_MILsm_setInitialMvec(vtl_MILsm* self, const vtl_Mvec8F32* motion, int32_t image) {
  return call<VTL_STATUS_OK>(self, self->ops.setInitialMvec, motion, image);
}

vtl_Status vtl_MILsm_setInitialMvecReal(vtl_MILsm* self, const vtl_Mvec8Real* motion, int32_t image) {
  return call<VTL_STATUS_OK>(self, self->ops.setInitialMvecReal, motion, image);
}

vtl_Status vtl_MILsm_setCameraParam(vtl_MILsm* self, int32_t width, int32_t height, double fovDeg) {
  return call<VTL_STATUS_OK>(self, self->ops.setCameraParam, width, height, fovDeg);
}

vtl_Status vtl_MILsm_solve(vtl_MILsm* self) { return call(self, self->ops.solve); }

vtl_Status vtl_MILsm_getFailureCode(const vtl_MILsm* self, vtl_MILsmFailureCode* code) {
  return call(self, self->ops.getFailureCode, code);
}

vtl_Status vtl_MILsm_outputMvec(const vtl_MILsm* self, vtl_Mvec8F32* out, int32_t image) {
  return call(self, self->ops.outputMvec, out, image);
}

vtl_Status vtl_MILsm_outputMvecReal(const vtl_MILsm* self, vtl_Mvec8Real* out, int32_t image) {
  return call(self, self->ops.outputMvecReal, out, image);
}
