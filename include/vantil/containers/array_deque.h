// A double-ended queue of fixed-size elements in a ring that doubles when it is full. It ignores what its callbacks
// return.
//
// An operation that cannot get the ring it needs gives OUT_OF_MEMORY and leaves the deque as it was.
#pragma once

#include "vantil/containers/element_func.h"

/// The elements have the positions head to tail - 1, and position i lies in slot i mod capacity.
typedef struct vtl_ArrayDeque {
  vtl_Env* env;
  void* buffer;  ///< null while there is no ring
  int32_t head;  ///< below the capacity
  int32_t tail;
  int32_t capacity;
  int32_t minCapacity;  ///< 4 at first
  uint32_t elementSize;
  vtl_ElementFunc func;
} vtl_ArrayDeque;

/// An empty deque. Allocates nothing.
VTL_API vtl_Status vtl_construct_ArrayDeque(vtl_ArrayDeque* deque, vtl_Env* env, uint32_t elementSize);

/// Clears the deque and zeroes the record.
VTL_API vtl_Status vtl_destruct_ArrayDeque(vtl_ArrayDeque* deque);

/// Registers the element callbacks; see vtl_ElementFunc.
VTL_API vtl_Status vtl_ArrayDeque_setElementFunc(vtl_ArrayDeque* deque, void* argument, vtl_ElementInit init,
                                                 vtl_ElementDestroy destroy, vtl_ElementCopy copy);

/// One operation under three names: destroys the elements and releases the ring. The callbacks stay.
VTL_API vtl_Status vtl_ArrayDeque_clear(vtl_ArrayDeque* deque);
VTL_API vtl_Status vtl_ArrayDeque_init(vtl_ArrayDeque* deque);
VTL_API vtl_Status vtl_ArrayDeque_recycle(vtl_ArrayDeque* deque);

/// Adds a copy of the element at one end.
VTL_API vtl_Status vtl_ArrayDeque_addFirst(vtl_ArrayDeque* deque, const void* element);
VTL_API vtl_Status vtl_ArrayDeque_addLast(vtl_ArrayDeque* deque, const void* element);

/// The element at one end, valid until the deque changes; null if it is empty.
VTL_API void* vtl_ArrayDeque_getFirst(const vtl_ArrayDeque* deque);
VTL_API void* vtl_ArrayDeque_getLast(const vtl_ArrayDeque* deque);

/// Destroys the element at one end; BAD_STATE if there is none. The ring never shrinks.
VTL_API vtl_Status vtl_ArrayDeque_popFirst(vtl_ArrayDeque* deque);
VTL_API vtl_Status vtl_ArrayDeque_popLast(vtl_ArrayDeque* deque);

/// Gives `dst` the elements and both capacities of `src`, from slot 0 on. BAD_ARGUMENT unless both have the same
/// element size, callbacks and callback argument.
VTL_API vtl_Status vtl_ArrayDeque_copy(vtl_ArrayDeque* dst, const vtl_ArrayDeque* src);
