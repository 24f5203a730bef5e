// Blocks of one size that any number of threads can take and return without a lock.
//
// Every operation gives BAD_ARGUMENT, or null, for a null pool.
#pragma once

#include "vantil/base/env.h"

typedef struct vtl_MemPool {
  vtl_Env* env;
  uint8_t* blocks;
  uint32_t blockSize;   ///< at least 4: a free block starts with the index of the next
  uint32_t reciprocal;  ///< 0xFFFFFFFF / blockSize
  uint32_t head;        ///< the index of the top free block, or -1, above a 12-bit count of changes
} vtl_MemPool;

/// The heap bytes that init takes, or 0xFFFFFFFF for arguments that it refuses.
VTL_API uint32_t vtl_MemPool_getBufferSize(int32_t blockSize, int32_t count);

/// A pool without blocks. Allocates nothing.
VTL_API vtl_Status vtl_construct_MemPool(vtl_MemPool* pool, vtl_Env* env);

/// Recycles the pool and zeroes it.
VTL_API vtl_Status vtl_destruct_MemPool(vtl_MemPool* pool);

/// Replaces the blocks with 1 to 262144 free ones of at least 1 byte. Else BAD_ARGUMENT, or OUT_OF_MEMORY.
VTL_API vtl_Status vtl_MemPool_init(vtl_MemPool* pool, int32_t blockSize, int32_t count);

/// Releases all blocks, taken or not.
VTL_API vtl_Status vtl_MemPool_recycle(vtl_MemPool* pool);

/// Takes the block that was returned last, or gives null if none is free.
VTL_API void* vtl_MemPool_pop(vtl_MemPool* pool);

/// Returns a block that was taken from this pool. BAD_ARGUMENT for null, BAD_STATE if the pool has no blocks.
VTL_API vtl_Status vtl_MemPool_push(vtl_MemPool* pool, void* block);
