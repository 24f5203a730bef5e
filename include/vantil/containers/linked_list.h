// A doubly linked list of fixed-size elements whose nodes lie in one array and name each other by index; -1 is no node.
//
// The nodes point back at the list, so it must not be moved. Construct it, init it, and only then register callbacks.
// Of their statuses only that of a destroy in erase is reported.
#pragma once

#include "vantil/containers/array_deque.h"
#include "vantil/containers/array_list.h"

/// The start of a node; the element follows. Nodes lie back to back, so they are only as aligned as the element size.
typedef struct __attribute__((packed)) vtl_LinkedListNode {
  struct vtl_LinkedList* owner;
  int32_t index;  ///< its own, or -1 while it is free
  int32_t next;
  int32_t prev;
  uint32_t padding;
} vtl_LinkedListNode;

typedef struct vtl_LinkedListEnds {
  int32_t head;
  int32_t tail;
} vtl_LinkedListEnds;

typedef struct vtl_LinkedList {
  vtl_Env* env;
  int32_t count;
  vtl_ArrayList nodes;
  vtl_ArrayDeque freeIndices;  ///< reused oldest first
  vtl_LinkedListEnds* ends;    ///< null until init
  uint32_t elementSize;
  vtl_ElementInit init;
  vtl_ElementDestroy destroy;
  vtl_ElementCopy copy;
} vtl_LinkedList;

typedef struct vtl_LinkedListIterator {
  const vtl_LinkedList* list;
  int32_t cursor;  ///< the current node; -1 is both before the head and after the tail
} vtl_LinkedListIterator;

/// An empty list that takes no elements before init. Allocates nothing.
VTL_API vtl_Status vtl_construct_LinkedList(vtl_LinkedList* list, vtl_Env* env, uint32_t elementSize);

/// Destroys the elements, releases everything and zeroes the record.
VTL_API vtl_Status vtl_destruct_LinkedList(vtl_LinkedList* list);

/// Forgets the callbacks, and then drops the elements without destroying them. Releases all storage.
VTL_API vtl_Status vtl_LinkedList_recycle(vtl_LinkedList* list);

/// One operation under two names: recycles the list and makes it ready for elements, or gives OUT_OF_MEMORY.
VTL_API vtl_Status vtl_LinkedList_init(vtl_LinkedList* list);
VTL_API vtl_Status vtl_LinkedList_clear(vtl_LinkedList* list);

/// Registers the element callbacks. `argument` is not used: `init` always gets the environment.
VTL_API vtl_Status vtl_LinkedList_setElementFunc(vtl_LinkedList* list, void* argument, vtl_ElementInit init,
                                                 vtl_ElementDestroy destroy, vtl_ElementCopy copy);

/// Appends a copy of the element, which may move the others. BAD_STATE before init; OUT_OF_MEMORY changes nothing.
VTL_API vtl_Status vtl_LinkedList_add(vtl_LinkedList* list, const void* element);

/// The same, but before the iterator's current node if it has one. The iterator stays where it is.
VTL_API vtl_Status vtl_LinkedList_insert(vtl_LinkedList* list, const vtl_LinkedListIterator* iterator,
                                         const void* element);

/// Removes the current node, steps the iterator back and returns the destroy callback's status. BAD_STATE, without a
/// current node, and OUT_OF_MEMORY, if the free index cannot be kept, change nothing.
VTL_API vtl_Status vtl_LinkedList_erase(vtl_LinkedList* list, vtl_LinkedListIterator* iterator);

/// Assigns the elements, head first, to the prepared slots of `out`. BAD_STATE if there are none, else BAD_ARGUMENT if
/// `out` is null.
VTL_API vtl_Status vtl_LinkedList_toArray(const vtl_LinkedList* list, void* out);

/// One operation under two names: an iterator without a current node. BAD_ARGUMENT if `iterator` is null.
VTL_API vtl_Status vtl_LinkedList_first(const vtl_LinkedList* list, vtl_LinkedListIterator* iterator);
VTL_API vtl_Status vtl_LinkedList_last(const vtl_LinkedList* list, vtl_LinkedListIterator* iterator);

/// 1 if there is a node after, or before, the cursor; else 0.
VTL_API int32_t vtl_LinkedListIterator_hasNext(const vtl_LinkedListIterator* iterator);
VTL_API int32_t vtl_LinkedListIterator_hasPrev(const vtl_LinkedListIterator* iterator);

/// Steps forward and returns the element there. Past the tail it returns null, and the next call starts at the head.
VTL_API void* vtl_LinkedListIterator_next(vtl_LinkedListIterator* iterator);
