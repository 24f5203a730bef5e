// A pool of raw, fixed-size elements carved from large heap blocks, and the base of the containers that take their
// nodes from one. Neither takes a lock.
#pragma once

#include "vantil/base/env.h"

typedef struct vtl_Factory {
  uint32_t growable;
  uint32_t elementSize;            ///< a multiple of 8
  struct vtl_FactoryLink* chunks;  ///< the newest first
  uint32_t allocatedCount;
  int32_t capacity;
  struct vtl_FactoryLink* freeList;  ///< the most recently freed first
  uint32_t referenceCount;           ///< the containers that it is attached to
  vtl_Env* env;
} vtl_Factory;

typedef struct vtl_Container {
  vtl_Factory* factory;
  uint32_t ownsFactory;  ///< an owned factory serves this container alone
  vtl_Env* env;
} vtl_Container;

/// A factory that has no elements before init. Allocates nothing.
VTL_API vtl_Status vtl_construct_Factory(vtl_Factory* factory, vtl_Env* env);

/// Releases all elements, handed out or not. BAD_STATE, with nothing released, while a container is attached.
VTL_API vtl_Status vtl_destruct_Factory(vtl_Factory* factory);

/// Starts afresh with `initialCount` elements, or with none and OUT_OF_MEMORY. Nothing changes on BAD_STATE, while
/// elements are handed out, or on BAD_ARGUMENT, for an element size of 0.
VTL_API vtl_Status vtl_Factory_init(vtl_Factory* factory, uint32_t growable, uint32_t elementSize,
                                    uint32_t initialCount);

/// An uninitialised element at a multiple of 8, or null. A growable factory that has run out doubles its capacity,
/// adding at least 8 elements.
VTL_API void* vtl_Factory_alloc(vtl_Factory* factory);

/// Takes back an element that this factory handed out. Null is ignored.
VTL_API vtl_Status vtl_Factory_free(vtl_Factory* factory, void* element);

/// A container without a factory.
VTL_API vtl_Status vtl_construct_Container(vtl_Container* container, vtl_Env* env);

/// Recycles the container and zeroes the record.
VTL_API vtl_Status vtl_destruct_Container(vtl_Container* container);

/// Lets go of the current factory and makes one of the container's own, with the status of vtl_Factory_init. A fixed
/// pool of no bytes is OK and makes none; a growable one is OK even if its first elements have to wait for memory.
/// After a failure the container has no factory.
VTL_API vtl_Status vtl_Container_init(vtl_Container* container, uint32_t growable, uint32_t elementSize,
                                      uint32_t initialCount);

/// Lets go of the current factory and attaches `factory`, which stays the caller's and may be null.
VTL_API vtl_Status vtl_Container_setFactory(vtl_Container* container, vtl_Factory* factory);

/// Lets go of the factory; an owned one is released.
VTL_API vtl_Status vtl_Container_recycle(vtl_Container* container);
