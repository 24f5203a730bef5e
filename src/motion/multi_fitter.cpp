/*
 * Runs any of six motion models behind one set of functions by calling through a table of function
 * pointers. Init picks a row of the table by type, allocates the model's state, copies the row's
 * slots into the fitter, and then constructs and initialises the model through those slots.
 * Adding, solving and output pass their arguments on to the model and hand back its status. Until
 * init, or a copy from a fitter that holds a model, has succeeded in allocating a state, these
 * calls give a bad-state status.
 */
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

// What init needs to build one model. The slots are copied whole into the fitter, so later calls
// do not go back to the table.
struct Variant {
  // In bytes, since init allocates the state without knowing its type.
  uint32_t size;
  uint32_t leastImages;  // that its init takes
  vtl_MILsmOps ops;
};

// The minimum of MILsm3R also serves MILsm4, MILsm8 and MILsm8St in the table below.
constexpr uint32_t kLeastImages = FitterModel<vtl_MILsm3R>::kLeastImages;
constexpr uint32_t kLeastRotationImages = RotationModel<vtl_MILsm8R>::kLeastImages;

// A model's slots: the entries that every model has, its motion through `output` and `output`Real, and a starting
// motion and a camera where `startingMotion` and `camera` name them (else null).
#define VTL_VARIANT(name, leastImages, output, startingMotion, camera)                                          \
  {                                                                                                             \
    sizeof(vtl_##name), leastImages, {                                                                          \
      slot<vtl_construct_##name>, slot<vtl_destruct_##name>, slot<vtl_##name##_init>, slot<vtl_##name##_clear>, \
          slot<vtl_##name##_changeImageNum>, slot<vtl_##name##_copy>, slot<vtl_##name##_add>,                   \
          slot<vtl_##name##_addF32>, slot<vtl_##name##_addReal>, slot<vtl_##name##_solve>,                      \
          slot<vtl_##name##_##output>, slot<vtl_##name##_##output##Real>, startingMotion(name), camera(name),   \
          slot<vtl_##name##_getFailureCode>, slot<vtl_##name##_clearBlock>                                      \
    }                                                                                                           \
  }
// The slots are filled by position, so a macro that stands for a starting motion must give two
// entries, even where both are null. With one entry, the camera and everything after it would move
// up by a slot.
#define VTL_STARTING_MOTION(name) slot<vtl_##name##_setInitialMvec>, slot<vtl_##name##_setInitialMvecReal>
#define VTL_NO_STARTING_MOTION(name) nullptr, nullptr
#define VTL_CAMERA(name) slot<vtl_##name##_setCameraParam>
#define VTL_NO_CAMERA(name) nullptr

/// By vtl_MILsmType.
constexpr Variant kVariants[] = {
    VTL_VARIANT(MILsm3R, kLeastImages, outputMvec8, VTL_STARTING_MOTION, VTL_NO_CAMERA),
    VTL_VARIANT(MILsm4, kLeastImages, outputMvec8, VTL_NO_STARTING_MOTION, VTL_NO_CAMERA),
    VTL_VARIANT(MILsm8, kLeastImages, outputMvec, VTL_STARTING_MOTION, VTL_NO_CAMERA),
    VTL_VARIANT(MILsm8St, kLeastImages, outputMvec, VTL_STARTING_MOTION, VTL_NO_CAMERA),
    VTL_VARIANT(MILsm8R, kLeastRotationImages, outputMvec, VTL_STARTING_MOTION, VTL_CAMERA),
    VTL_VARIANT(MILsm8RFixedPoint, kLeastRotationImages, outputMvec, VTL_STARTING_MOTION, VTL_CAMERA),
};

#undef VTL_VARIANT
#undef VTL_STARTING_MOTION
#undef VTL_NO_STARTING_MOTION
#undef VTL_CAMERA
#undef VTL_NO_CAMERA

/// Calls the variant through one of its slots, or gives `ifEmpty` if the model lacks the operation.
template <vtl_Status ifEmpty = VTL_STATUS_BAD_STATE>
vtl_Status call(const vtl_MILsm* self, auto operation, auto... arguments) {
  // Callers read the slot from `self->ops` before this test runs. That works without a model
  // because the slots are a member of the fitter, not of the model's state.
  if (!self->ownedVariant) return VTL_STATUS_BAD_STATE;
  // An empty slot is a different case from a missing model. For example, setCameraParam gives OK
  // on a MILsm3R, whose camera slot is null, but a bad state on a fitter that has no model.
  return operation ? operation(self->ownedVariant, arguments...) : ifEmpty;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// The members not named here become zero or null, so memClear and init can tell that there is no
// model to destroy. Nothing is allocated before init.
vtl_Status vtl_construct_MILsm(vtl_MILsm* self, vtl_Env* env) {
  *self = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_MILsm(vtl_MILsm* self) { return vtl_MILsm_memClear(self); }

// Drops the model but keeps the environment, so that init can follow. The type and the image count
// keep their old values.
vtl_Status vtl_MILsm_memClear(vtl_MILsm* self) {
  // The model's own destructor has to run while its state is still allocated, because the state
  // was taken as plain bytes and releasing those runs no destructor.
  if (self->ownedVariant) self->ops.destruct(self->ownedVariant);
  release(self->env, self->ownedVariant);
  self->variant = nullptr;
  return VTL_STATUS_OK;
}

// The arguments are checked before the old model is dropped. The comparison with the table's size
// is unsigned, so a type of 6 or more is refused before it can index the table.
vtl_Status vtl_MILsm_init(vtl_MILsm* self, vtl_MILsmType type, uint32_t imageCount) {
  // A refused model leaves the one that the fitter holds.
  if (type >= std::size(kVariants) || imageCount < kVariants[type].leastImages) return VTL_STATUS_BAD_ARGUMENT;
  vtl_MILsm_memClear(self);
  self->type = type;
  self->imageCount = imageCount;

  self->variant = self->ownedVariant = allocate<uint8_t>(self->env, kVariants[type].size);
  if (!self->variant) return VTL_STATUS_OUT_OF_MEMORY;
  // The slots must be in place before the next two calls, which go through them.
  self->ops = kVariants[type].ops;
  VTL_TRY(call(self, self->ops.construct, self->env));
  // If this fails, the model stays held, and the next init, memClear or destruct disposes of it.
  return call(self, self->ops.init, imageCount);
}

vtl_Status vtl_MILsm_clear(vtl_MILsm* self) { return call(self, self->ops.clear); }

vtl_Status vtl_MILsm_changeImageNum(vtl_MILsm* self, uint32_t imageCount) {
  // The count is recorded after the model has accepted it, because a copy passes the recorded
  // count to the init of its destination.
  VTL_TRY(call(self, self->ops.changeImageNum, imageCount));
  self->imageCount = imageCount;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm_copy(vtl_MILsm* self, const vtl_MILsm* src) {
  if (!src->ownedVariant) return VTL_STATUS_BAD_STATE;
  // Without this test the init below would destroy the model that is about to be copied.
  if (self == src) return VTL_STATUS_OK;
  // The init fills `self->ops`, which the next statement reads. The operands of | have no fixed
  // order of evaluation, so the init needs a statement of its own.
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

// Both image indices come before the coordinates here, whereas add and addF32 put each index in
// front of its own point.
vtl_Status vtl_MILsm_addReal(vtl_MILsm* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,
                             double yB, double weight) {
  return call<VTL_STATUS_UNSUPPORTED>(self, self->ops.addReal, imageA, imageB, xA, yA, xB, yB, weight);
}

vtl_Status vtl_MILsm_clearBlock(vtl_MILsm* self, int32_t imageA, int32_t imageB) {
  return call(self, self->ops.clearBlock, imageA, imageB);
}

// A model without a starting motion, such as MILsm4, ignores the call and reports OK, so callers
// need not ask for the type first.
vtl_Status vtl_MILsm_setInitialMvec(vtl_MILsm* self, const vtl_Mvec8F32* motion, int32_t image) {
  return call<VTL_STATUS_OK>(self, self->ops.setInitialMvec, motion, image);
}

vtl_Status vtl_MILsm_setInitialMvecReal(vtl_MILsm* self, const vtl_Mvec8Real* motion, int32_t image) {
  return call<VTL_STATUS_OK>(self, self->ops.setInitialMvecReal, motion, image);
}

// Takes effect for MILsm8R and MILsm8RFixedPoint. The other four models have an empty slot and
// report OK.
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
