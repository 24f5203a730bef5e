#include "vantil/base/random_number.h"

#include <bit>
#include <iterator>

#include "base/scratch.h"

namespace vtl {
namespace {

/// By vtl_RandomNumberType.
constexpr vtl_RandomNumberParams kTwisters[] = {
    {32, 351, 175, 19, 0xFFF80000, 0x0007FFFF, 11, 17, 7, 15, 0xCCAB8EE7, 0x31B6AB00, 0xFFE50000},
    {32, 624, 397, 31, 0x80000000, 0x7FFFFFFF, 11, 18, 7, 15, 0x9908B0DF, 0x9D2C5680, 0xEFC60000},
};

constexpr int kSeedTableBits = 12;
constexpr uint32_t kSeedTableSize = 1 << kSeedTableBits;

uint32_t nextSeed(uint32_t x) { return (2 * x + 3) * x + 1; }

/// The low bits of the seed sequence are poor. Only its high halves go into a table, from which the state is picked.
void seedState(std::span<uint32_t> state, std::span<uint32_t> table, uint32_t seed) {
  for (uint32_t& entry : table) {
    const uint32_t next = nextSeed(seed);
    entry = (next & 0xFFFF0000) | seed >> 16;
    seed = nextSeed(next);
  }
  for (uint32_t& word : state) {
    word = table[seed >> (32 - kSeedTableBits)];
    seed = nextSeed(seed);
  }
}

float draw24Bits(vtl_RandomNumber* self) { return static_cast<float>(vtl_RandomNumber_get(self) >> 8); }

double draw53Bits(vtl_RandomNumber* self) {
  const uint64_t first = vtl_RandomNumber_get(self);
  return static_cast<double>(first << 21 | vtl_RandomNumber_get(self) >> 11);
}

/// Uniform in [0, span), for a span below 2^31.
uint32_t drawBelow(vtl_RandomNumber* self, uint32_t span) {
  while (true) {
    const uint32_t draw = vtl_RandomNumber_get(self) >> 1;
    if (std::has_single_bit(span)) return static_cast<uint32_t>(uint64_t{draw} * span >> 31);
    const uint32_t lastOfBucket = draw - draw % span + span - 1;
    if (lastOfBucket <= INT32_MAX) return draw % span;  // an incomplete bucket would favour low values
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_RandomNumber_getBufferSize() {
  return (kTwisters[VTL_RANDOM_NUMBER_MT19937].n + kSeedTableSize) * sizeof(uint32_t);
}

vtl_Status vtl_construct_RandomNumber(vtl_RandomNumber* self, vtl_Env* env) {
  *self = {.type = VTL_RANDOM_NUMBER_MT19937, .env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_RandomNumber(vtl_RandomNumber* self) {
  release(self->env, self->state);
  return VTL_STATUS_OK;
}

vtl_Status vtl_RandomNumber_init(vtl_RandomNumber* self, uint32_t seed) {
  release(self->env, self->state);
  if (self->type >= std::size(kTwisters)) return VTL_STATUS_FAILURE;
  self->params = kTwisters[self->type];

  Scratch<uint32_t> state(self->env, self->params.n);
  const Scratch<uint32_t> table(self->env, kSeedTableSize);
  if (!state || !table) return VTL_STATUS_OUT_OF_MEMORY;
  seedState(state.span(), table.span(), seed);
  self->state = state.keep();
  self->index = 0;
  return VTL_STATUS_OK;
}

uint32_t vtl_RandomNumber_get(vtl_RandomNumber* self) {
  const vtl_RandomNumberParams& p = self->params;
  const auto wrapped = [&](uint32_t index) { return index < p.n ? index : index - p.n; };
  uint32_t* state = self->state;
  const uint32_t i = std::exchange(self->index, wrapped(self->index + 1));

  const uint32_t y = (state[i] & p.upperMask) | (state[self->index] & p.lowerMask);
  uint32_t z = state[i] = state[wrapped(i + p.m)] ^ y >> 1 ^ (y & 1) * p.a;
  z ^= z >> p.u;
  z ^= z << p.s & p.b;
  z ^= z << p.t & p.c;
  return z ^ z >> p.l;
}

int32_t vtl_RandomNumber_nextInt32(vtl_RandomNumber* self, int32_t low, int32_t high) {
  const int64_t span = int64_t{high} - low;
  if (span > 0 && span <= INT32_MAX) return low + static_cast<int32_t>(drawBelow(self, static_cast<uint32_t>(span)));
  while (true) {  // more than half of all draws fall into a range this wide
    const auto draw = static_cast<int32_t>(vtl_RandomNumber_get(self));
    if (span <= 0 || (low <= draw && draw < high)) return draw;
  }
}

float vtl_RandomNumber_nextFloat32(vtl_RandomNumber* self) { return draw24Bits(self) / (0x1p24f - 1); }
float vtl_RandomNumber_nextFloat32ex(vtl_RandomNumber* self) { return draw24Bits(self) * 0x1p-24f; }
double vtl_RandomNumber_nextFloat64(vtl_RandomNumber* self) { return draw53Bits(self) / (0x1p53 - 1); }
double vtl_RandomNumber_nextFloat64ex(vtl_RandomNumber* self) { return draw53Bits(self) * 0x1p-53; }
