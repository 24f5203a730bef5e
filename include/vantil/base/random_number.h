// A Mersenne Twister. It has its own seeding, so a seed gives another sequence than in other implementations.
#pragma once

#include "vantil/base/env.h"

typedef uint32_t vtl_RandomNumberType;
enum { VTL_RANDOM_NUMBER_MT11213B = 0, VTL_RANDOM_NUMBER_MT19937 = 1 };

/// The constants of a twister, under their customary letters.
typedef struct vtl_RandomNumberParams {
  uint32_t w, n, m, r;  ///< word size, words of state, offset of the recurrence, split of a word
  uint32_t upperMask, lowerMask;
  uint32_t u, l, s, t;  ///< the tempering shifts
  uint32_t a, b, c;     ///< the twist and the tempering masks
} vtl_RandomNumberParams;

typedef struct vtl_RandomNumber {
  vtl_RandomNumberParams params;
  uint32_t index;
  uint32_t* state;
  vtl_RandomNumberType type;  ///< may be changed between construct and init
  vtl_Env* env;
} vtl_RandomNumber;

/// The most heap bytes that init takes.
VTL_API uint32_t vtl_RandomNumber_getBufferSize(void);

/// An MT19937 without state. Allocates nothing.
VTL_API vtl_Status vtl_construct_RandomNumber(vtl_RandomNumber* self, vtl_Env* env);

/// Releases the state.
VTL_API vtl_Status vtl_destruct_RandomNumber(vtl_RandomNumber* self);

/// Seeds the generator; every draw needs this to have succeeded. FAILURE for an unknown type, or OUT_OF_MEMORY.
VTL_API vtl_Status vtl_RandomNumber_init(vtl_RandomNumber* self, uint32_t seed);

/// The next 32 bits.
VTL_API uint32_t vtl_RandomNumber_get(vtl_RandomNumber* self);

/// Uniform in [low, high). An empty range gives the next 32 bits as they are.
VTL_API int32_t vtl_RandomNumber_nextInt32(vtl_RandomNumber* self, int32_t low, int32_t high);

/// Uniform in [0, 1], or with `ex` in [0, 1). A float takes one draw and a double two.
VTL_API float vtl_RandomNumber_nextFloat32(vtl_RandomNumber* self);
VTL_API float vtl_RandomNumber_nextFloat32ex(vtl_RandomNumber* self);
VTL_API double vtl_RandomNumber_nextFloat64(vtl_RandomNumber* self);
VTL_API double vtl_RandomNumber_nextFloat64ex(vtl_RandomNumber* self);
