// An ordered map from fixed-size keys to fixed-size values, each with callbacks of its own.
//
// The entries point back at the map, so it must not be moved. A lookup copies its key into a scratch entry of the map,
// so not even lookups may run side by side.
#pragma once

#include "vantil/containers/red_black_tree.h"

/// The start of an entry. The key follows it and the value follows the key, with no padding. In a tree node the entry
/// is aligned to 4 bytes only.
typedef struct __attribute__((packed)) vtl_TreeMapEntry {
  struct vtl_TreeMap* owner;
} vtl_TreeMapEntry;

typedef struct vtl_TreeMap {
  vtl_RedBlackTree tree;
  uint32_t keySize;
  vtl_ElementFunc keyFunc;
  vtl_ElementCompare keyCompare;
  uint32_t valueSize;
  vtl_ElementFunc valueFunc;
  vtl_ElementCompare valueCompare;  ///< not used
  vtl_TreeMapEntry* searchEntry;    ///< scratch for get and remove, without room for a value
  vtl_TreeMapEntry* insertEntry;    ///< scratch for put
} vtl_TreeMap;

typedef struct vtl_TreeMapIterator {
  vtl_RedBlackTreeIterator nodes;
  const vtl_TreeMap* map;
} vtl_TreeMapIterator;

/// An empty map. Allocates nothing.
VTL_API vtl_Status vtl_construct_TreeMap(vtl_TreeMap* map, vtl_Env* env, uint32_t keySize, uint32_t valueSize);

/// Releases everything and zeroes the record. Returns the statuses of the destroy callbacks.
VTL_API vtl_Status vtl_destruct_TreeMap(vtl_TreeMap* map);

/// Allocates whichever scratch entries are missing, or gives OUT_OF_MEMORY. The first put, get or remove does it too.
VTL_API vtl_Status vtl_TreeMap_init(vtl_TreeMap* map);

/// Destroys the entries and returns the statuses of the destroy callbacks.
VTL_API vtl_Status vtl_TreeMap_clear(vtl_TreeMap* map);

/// Clears the map and, if that gives OK, releases the scratch entries.
VTL_API vtl_Status vtl_TreeMap_recycle(vtl_TreeMap* map);

/// Register the callbacks of the keys and of the values; see vtl_ElementFunc.
VTL_API vtl_Status vtl_TreeMap_setKeyFunc(vtl_TreeMap* map, void* argument, vtl_ElementInit init,
                                          vtl_ElementDestroy destroy, vtl_ElementCopy copy, vtl_ElementCompare compare);
VTL_API vtl_Status vtl_TreeMap_setValueFunc(vtl_TreeMap* map, void* argument, vtl_ElementInit init,
                                            vtl_ElementDestroy destroy, vtl_ElementCopy copy);

/// Stores copies of the key and the value, over those of an equal key if there is one. The entries stay as they were
/// on OUT_OF_MEMORY and when a callback fails on the scratch entry; otherwise the status is the tree's.
VTL_API vtl_Status vtl_TreeMap_put(vtl_TreeMap* map, const void* key, const void* value);

/// The key's value, valid until the next remove, copy or clear. Null if the key is absent or could not be copied.
VTL_API void* vtl_TreeMap_get(vtl_TreeMap* map, const void* key);

/// Removes the key's entry; BAD_ARGUMENT if there is none. Fails as put does if the key cannot be copied.
VTL_API vtl_Status vtl_TreeMap_remove(vtl_TreeMap* map, const void* key);

/// Clears `dst`, then gives it the callbacks and entries of `src`. OUT_OF_MEMORY leaves it empty. BAD_ARGUMENT, with
/// nothing changed, unless both have the same key size and the same value size.
VTL_API vtl_Status vtl_TreeMap_copy(vtl_TreeMap* dst, const vtl_TreeMap* src);

/// Starts a walk in ascending order of the keys.
VTL_API vtl_Status vtl_TreeMap_iterator(const vtl_TreeMap* map, vtl_TreeMapIterator* iterator);

/// 1 until the walk is over, then 0.
VTL_API int32_t vtl_TreeMapIterator_hasNext(const vtl_TreeMapIterator* iterator);

/// Points `*key` and `*value` into the walk's next entry. At the end both become null and the status is BAD_STATE.
VTL_API vtl_Status vtl_TreeMapIterator_next(vtl_TreeMapIterator* iterator, const void** key, const void** value);
