// Tables through which a motion search drives a motion and a single-pair fitter without knowing their model.
#pragma once

#include "vantil/base/env.h"

/// The operations of vtl_Mvec6F32 or of vtl_MvecRolling.
typedef struct vtl_MvecOps {
  void* (*create)(vtl_Env* env);
  vtl_Status (*destroy)(vtl_Env* env, void* motion);
  vtl_Status (*copy)(void* dst, const void* src);
  vtl_Status (*setIdentity)(void* motion);
  vtl_Status (*setZero)(void* motion);  ///< left empty
  vtl_Status (*shift)(void* motion, int32_t dx, int32_t dy);
  vtl_Status (*mult)(void* out, const void* a, const void* b);  ///< left empty
  vtl_Status (*trans)(const void* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y);
  vtl_Status (*changeOrigin)(void* motion, int32_t ox, int32_t oy);
  vtl_Status (*scale)(void* motion, int32_t sx, int32_t sy);
} vtl_MvecOps;

/// The state of one of the fitters of pair_fitter.h, and its operations.
typedef struct vtl_LsmOps {
  void* state;
  void (*init)(void* state);
  void (*add)(void* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY);
  void (*solve)(const void* state, void* motion);
  void (*solveLowerDOF)(const void* state, void* motion);
} vtl_LsmOps;
