// The heap that all of the library's memory comes from, laid over a region that the caller owns.
//
// First fit with boundary tags; free neighbours merge at once. Any thread may allocate and release.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

typedef struct vtl_Heap2Link {
  struct vtl_Heap2Link* next;
  struct vtl_Heap2Link* prev;
} vtl_Heap2Link;

/// The heap's header. Free blocks point back at it, so it must not be copied; see vtl_swap_Env.
typedef struct vtl_Heap2 {
  uint32_t lockWord;
  uint8_t* firstBlock;
  uint8_t* endSentinel;
  vtl_Heap2Link freeAnchor;  ///< the free blocks, the most recently freed first
  uint32_t usedBytes;        ///< headers and rounding included
  uint32_t maxUsedBytes;
} vtl_Heap2;

/// Lays a heap over `region`, which must outlive it. A null region of size 0 gives a valid, empty heap; any other
/// null region, or one too small for a block, gives BAD_ARGUMENT and an empty heap.
VTL_API vtl_Status vtl_construct_Heap2(vtl_Heap2* heap, void* region, uint32_t size);

/// Empties the heap. BAD_STATE if a block was still in use, or if the heap is damaged (it is then left as it is).
VTL_API vtl_Status vtl_destruct_Heap2(vtl_Heap2* heap);

/// At least `size` bytes at a multiple of 16, or null. Size 0 gives a fixed address that owns no storage.
VTL_API void* vtl_Heap2_malloc(vtl_Heap2* heap, uint32_t size);

/// Releases a block. Anything that is not a block in use, null included, is ignored. Always OK.
VTL_API vtl_Status vtl_Heap2_free(vtl_Heap2* heap, void* block);

/// The bytes in use now, and the most that ever were.
VTL_API uint32_t vtl_Heap2_getUsedSize(const vtl_Heap2* heap);
VTL_API uint32_t vtl_Heap2_getMaxUsedSize(const vtl_Heap2* heap);

/// The largest request that would succeed now.
VTL_API uint32_t vtl_Heap2_getFreeSize(vtl_Heap2* heap);

/// Walks every block: 1 if the heap is consistent, else 0.
VTL_API int32_t vtl_Heap2_checks(vtl_Heap2* heap);

/// The same walk as a status, OK or BAD_STATE. It prints nothing.
VTL_API vtl_Status vtl_Heap2_dump(vtl_Heap2* heap);
