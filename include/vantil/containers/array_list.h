// A growable array of fixed-size elements in one heap block. It ignores what its callbacks return.
//
// An operation that cannot get the block it needs gives OUT_OF_MEMORY and leaves the list as it was.
#pragma once

#include "vantil/containers/element_func.h"

typedef struct vtl_ArrayList {
  vtl_Env* env;
  void* data;  ///< element i lies i * elementSize bytes in; null while there is no block
  int32_t size;
  int32_t capacity;
  int32_t minCapacity;  ///< 4 at first
  uint32_t elementSize;
  vtl_ElementFunc func;
} vtl_ArrayList;

/// An empty list. Allocates nothing.
VTL_API vtl_Status vtl_construct_ArrayList(vtl_ArrayList* list, vtl_Env* env, uint32_t elementSize);

/// Clears the list and zeroes the record.
VTL_API vtl_Status vtl_destruct_ArrayList(vtl_ArrayList* list);

/// Registers the element callbacks; see vtl_ElementFunc.
VTL_API vtl_Status vtl_ArrayList_setElementFunc(vtl_ArrayList* list, void* argument, vtl_ElementInit init,
                                                vtl_ElementDestroy destroy, vtl_ElementCopy copy);

/// One operation under three names: destroys the elements and releases the block. The callbacks stay.
VTL_API vtl_Status vtl_ArrayList_clear(vtl_ArrayList* list);
VTL_API vtl_Status vtl_ArrayList_init(vtl_ArrayList* list);
VTL_API vtl_Status vtl_ArrayList_recycle(vtl_ArrayList* list);

/// Destroys the elements beyond `size`, or prepares new ones up to it; BAD_ARGUMENT if it is negative. When the size
/// exceeds the capacity or falls below a quarter of it, the elements move to a block for the next power of two above
/// the size. Shrinking never fails.
VTL_API vtl_Status vtl_ArrayList_resize(vtl_ArrayList* list, int32_t size);

/// Appends a copy of the element.
VTL_API vtl_Status vtl_ArrayList_add(vtl_ArrayList* list, const void* element);

/// Puts a copy of the element before position `index`. BAD_ARGUMENT outside 0 to size.
VTL_API vtl_Status vtl_ArrayList_insert(vtl_ArrayList* list, int32_t index, const void* element);

/// Moves the later elements down over `index` and destroys the last slot. BAD_ARGUMENT outside 0 to size - 1.
VTL_API vtl_Status vtl_ArrayList_erase(vtl_ArrayList* list, int32_t index);

/// Gives `dst` the elements and minimum capacity of `src`. BAD_ARGUMENT unless both have the same element size,
/// callbacks and callback argument.
VTL_API vtl_Status vtl_ArrayList_copy(vtl_ArrayList* dst, const vtl_ArrayList* src);
