#include "vantil/base/mem_pool.h"

#include <atomic>

#include "base/fixed_point.h"
#include "base/poison.h"
#include "base/scratch.h"
#include "base/try.h"

namespace vtl {
namespace {

constexpr int32_t kMostBlocks = 1 << 18;
constexpr int32_t kNoBlock = -1;

/// The tag makes a stale compare-and-swap fail, unless a multiple of 4096 changes came between.
constexpr int kTagBits = 12;
constexpr uint32_t kTagMask = (1 << kTagBits) - 1;

int32_t topOf(uint32_t head) { return static_cast<int32_t>(head) >> kTagBits; }
uint32_t withTop(uint32_t head, int32_t index) {
  return static_cast<uint32_t>(index) << kTagBits | ((head + 1) & kTagMask);
}

/// The start of a free block, which may lie at any address.
struct __attribute__((packed, may_alias)) FreeBlock {
  volatile int32_t next;
};

/// Another thread may have taken the block and be writing to it. The head has then changed, and the value is dropped.
VTL_UNSANITIZED __attribute__((noinline)) int32_t peekNext(const void* block) {
  return static_cast<const FreeBlock*>(block)->next;
}

bool isValidRequest(int32_t blockSize, int32_t count) { return blockSize >= 1 && count >= 1 && count <= kMostBlocks; }
int64_t strideOf(int32_t blockSize) { return std::max<int64_t>(blockSize, sizeof(FreeBlock)); }

/// The reciprocal is slightly too small, so rounding up gives the exact quotient.
int32_t indexOf(const vtl_MemPool& pool, const void* block) {
  const uint64_t offset = static_cast<const uint8_t*>(block) - pool.blocks;
  return static_cast<int32_t>((offset * pool.reciprocal + UINT32_MAX) >> 32);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_MemPool_getBufferSize(int32_t blockSize, int32_t count) {
  return isValidRequest(blockSize, count) ? saturate<uint32_t>(strideOf(blockSize) * count) : UINT32_MAX;
}

vtl_Status vtl_construct_MemPool(vtl_MemPool* pool, vtl_Env* env) {
  if (!pool) return VTL_STATUS_BAD_ARGUMENT;
  *pool = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_MemPool(vtl_MemPool* pool) {
  VTL_TRY(vtl_MemPool_recycle(pool));
  *pool = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_MemPool_init(vtl_MemPool* pool, int32_t blockSize, int32_t count) {
  if (!isValidRequest(blockSize, count)) return VTL_STATUS_BAD_ARGUMENT;
  VTL_TRY(vtl_MemPool_recycle(pool));
  const int64_t stride = strideOf(blockSize);
  pool->blocks = allocate<uint8_t>(pool->env, stride * count);
  if (!pool->blocks) return VTL_STATUS_OUT_OF_MEMORY;

  pool->blockSize = static_cast<uint32_t>(stride);
  pool->reciprocal = UINT32_MAX / pool->blockSize;
  pool->head = withTop(0, kNoBlock);
  for (int32_t index = count - 1; index >= 0; --index) vtl_MemPool_push(pool, pool->blocks + index * stride);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MemPool_recycle(vtl_MemPool* pool) {
  if (!pool) return VTL_STATUS_BAD_ARGUMENT;
  release(pool->env, pool->blocks);
  return VTL_STATUS_OK;
}

void* vtl_MemPool_pop(vtl_MemPool* pool) {
  if (!pool || !pool->blocks) return nullptr;
  const std::atomic_ref head(pool->head);
  for (uint32_t seen = head.load(std::memory_order_acquire); topOf(seen) != kNoBlock;) {
    void* block = pool->blocks + topOf(seen) * size_t{pool->blockSize};
    if (head.compare_exchange_weak(seen, withTop(seen, peekNext(block)), std::memory_order_acquire)) return block;
  }
  return nullptr;
}

vtl_Status vtl_MemPool_push(vtl_MemPool* pool, void* block) {
  if (!pool || !block) return VTL_STATUS_BAD_ARGUMENT;
  if (!pool->blocks) return VTL_STATUS_BAD_STATE;
  const int32_t index = indexOf(*pool, block);
  const std::atomic_ref head(pool->head);
  uint32_t seen = head.load(std::memory_order_relaxed);
  do {
    static_cast<FreeBlock*>(block)->next = topOf(seen);
  } while (!head.compare_exchange_weak(seen, withTop(seen, index), std::memory_order_release));
  return VTL_STATUS_OK;
}
