// The callbacks through which a container handles elements that own something, and the rules that all containers share.
//
// A slot is first prepared by `init` and then assigned by `copy`, so `copy` never meets raw memory. An element leaves
// through `destroy`, but one that is overwritten is not destroyed first. Containers move their own elements by `copy`
// too, so elements whose `destroy` releases something need a `copy` that duplicates it.
//
// A constructor allocates nothing and registers no callback. An add or insert may be handed one of the container's own
// elements. No container takes a lock, and callbacks run inside the operation that calls them.
#pragma once

#include "vantil/base/env.h"

typedef vtl_Status (*vtl_ElementInit)(void* element, void* argument);
typedef vtl_Status (*vtl_ElementDestroy)(void* element);
typedef vtl_Status (*vtl_ElementCopy)(void* dst, const void* src);

/// Negative if `a` orders before `b`, positive if after, else 0. Without one, elements are ordered by their first four
/// bytes (all of a shorter element) read as a signed integer.
typedef int32_t (*vtl_ElementCompare)(const void* a, const void* b);

/// Every setElementFunc stores its callbacks, null or not, but keeps the current argument when given a null one.
/// An ordered container has its vtl_ElementCompare directly behind this record.
typedef struct vtl_ElementFunc {
  void* argument;              ///< for `init`; at first the container's environment
  vtl_ElementInit init;        ///< null: nothing to prepare
  vtl_ElementDestroy destroy;  ///< null: nothing to release
  vtl_ElementCopy copy;        ///< null: a byte copy
} vtl_ElementFunc;
