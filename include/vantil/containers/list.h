// A doubly linked list of 64-bit values whose nodes come from a factory.
//
// Before the first insert, give `base` a factory with elements of at least sizeof(vtl_ListNode).
#pragma once

#include "vantil/containers/factory.h"

typedef struct vtl_ListNode {
  uint64_t value;
  struct vtl_ListNode* prev;
  struct vtl_ListNode* next;
} vtl_ListNode;

typedef struct vtl_List {
  vtl_Container base;
  vtl_ListNode* head;
  vtl_ListNode* tail;
  uint32_t count;
} vtl_List;

/// The same as vtl_construct_Factory.
VTL_API vtl_Status vtl_construct_ListFactory(vtl_Factory* factory, vtl_Env* env);

/// An empty list without a factory.
VTL_API vtl_Status vtl_construct_List(vtl_List* list, vtl_Env* env);

/// Recycles the list and zeroes the record.
VTL_API vtl_Status vtl_destruct_List(vtl_List* list);

/// Erases every node. The factory stays attached.
VTL_API vtl_Status vtl_List_clear(vtl_List* list);

/// Clears the list and lets go of its factory.
VTL_API vtl_Status vtl_List_recycle(vtl_List* list);

/// Puts the value before the node `before`, or last if that is null. Returns its node, or null if none can be had.
VTL_API vtl_ListNode* vtl_List_insert(vtl_List* list, uint64_t value, vtl_ListNode* before);

/// Gives a node of this list back to the factory.
VTL_API vtl_Status vtl_List_erase(vtl_List* list, vtl_ListNode* node);

/// The first node that holds the value, or null.
VTL_API vtl_ListNode* vtl_List_find(const vtl_List* list, uint64_t value);

/// Exchanges the nodes of two lists, which must share one factory.
VTL_API vtl_Status vtl_List_swap(vtl_List* a, vtl_List* b);
