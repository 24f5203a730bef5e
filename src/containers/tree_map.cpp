#include "vantil/containers/tree_map.h"

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/try.h"
#include "containers/element_type.h"

static_assert(sizeof(vtl_TreeMap) == 184 && sizeof(vtl_TreeMapEntry) == 8 && sizeof(vtl_TreeMapIterator) == 24);

namespace vtl {
namespace {

using Entry = vtl_TreeMapEntry;

ElementType keyType(const vtl_TreeMap& map) { return {map.keyFunc, map.keySize}; }
ElementType valueType(const vtl_TreeMap& map) { return {map.valueFunc, map.valueSize}; }

const vtl_TreeMap& ownerOf(const void* entry) { return *static_cast<const Entry*>(entry)->owner; }
uint8_t* keyOf(void* entry) { return static_cast<uint8_t*>(entry) + sizeof(Entry); }
const uint8_t* keyOf(const void* entry) { return static_cast<const uint8_t*>(entry) + sizeof(Entry); }
auto* valueOf(auto* entry) { return keyOf(entry) + ownerOf(entry).keySize; }

// The tree's element callbacks.

vtl_Status initEntry(void* entry, void* map) {
  static_cast<Entry*>(entry)->owner = static_cast<vtl_TreeMap*>(map);
  const vtl_Status status = keyType(ownerOf(entry)).init(keyOf(entry));
  return status | valueType(ownerOf(entry)).init(valueOf(entry));
}

vtl_Status destroyEntry(void* entry) {
  const vtl_Status status = keyType(ownerOf(entry)).destroy(keyOf(entry));
  return status | valueType(ownerOf(entry)).destroy(valueOf(entry));
}

vtl_Status copyEntry(void* dst, const void* src) {
  const vtl_Status status = keyType(ownerOf(dst)).assign(keyOf(dst), keyOf(src));
  return status | valueType(ownerOf(dst)).assign(valueOf(dst), valueOf(src));
}

int32_t compareEntry(const void* a, const void* b) {
  const vtl_TreeMap& map = ownerOf(a);
  return ElementOrder{map.keyCompare, map.keySize}(keyOf(a), keyOf(b));
}

/// Allocates a scratch entry with room for the key and `valueBytes`, unless it is there already.
vtl_Status provideScratch(vtl_TreeMap& map, Entry*& entry, uint32_t valueBytes) {
  if (entry) return VTL_STATUS_OK;
  entry = reinterpret_cast<Entry*>(allocate<uint8_t>(map.tree.env, int64_t{sizeof(Entry)} + map.keySize + valueBytes));
  if (!entry) return VTL_STATUS_OUT_OF_MEMORY;
  entry->owner = &map;
  return VTL_STATUS_OK;
}

void releaseScratch(vtl_TreeMap& map) {
  release(map.tree.env, map.searchEntry);
  release(map.tree.env, map.insertEntry);
}

/// Makes a raw slot a copy of `source`. After a failure it is raw again.
vtl_Status stage(const ElementType& type, void* slot, const void* source) {
  VTL_TRY(type.init(slot));
  const vtl_Status status = type.assign(slot, source);
  if (status != VTL_STATUS_OK) type.destroy(slot);
  return status;
}

/// Copies the key into one of the map's scratch entries, which the caller then has to destroy.
vtl_Status stageKey(vtl_TreeMap& map, Entry* vtl_TreeMap::*scratch, const void* key) {
  if (!(map.*scratch)) VTL_TRY(vtl_TreeMap_init(&map));
  return stage(keyType(map), keyOf(map.*scratch), key);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_TreeMap(vtl_TreeMap* map, vtl_Env* env, uint32_t keySize, uint32_t valueSize) {
  *map = {.keySize = keySize, .keyFunc = {.argument = env}, .valueSize = valueSize, .valueFunc = {.argument = env}};
  // No heap can serve a size that has saturated.
  vtl_construct_RedBlackTree(&map->tree, env, saturate<uint32_t>(uint64_t{sizeof(Entry)} + keySize + valueSize));
  return vtl_RedBlackTree_setElementFunc(&map->tree, map, initEntry, destroyEntry, copyEntry, compareEntry);
}

vtl_Status vtl_destruct_TreeMap(vtl_TreeMap* map) {
  const vtl_Status status = vtl_TreeMap_clear(map);
  releaseScratch(*map);
  *map = {};
  return status;
}

vtl_Status vtl_TreeMap_init(vtl_TreeMap* map) {
  VTL_TRY(provideScratch(*map, map->searchEntry, 0));
  return provideScratch(*map, map->insertEntry, map->valueSize);
}

vtl_Status vtl_TreeMap_clear(vtl_TreeMap* map) { return vtl_RedBlackTree_clear(&map->tree); }

vtl_Status vtl_TreeMap_recycle(vtl_TreeMap* map) {
  VTL_TRY(vtl_TreeMap_clear(map));
  releaseScratch(*map);
  return VTL_STATUS_OK;
}

vtl_Status vtl_TreeMap_setKeyFunc(vtl_TreeMap* map, void* argument, vtl_ElementInit init, vtl_ElementDestroy destroy,
                                  vtl_ElementCopy copy, vtl_ElementCompare compare) {
  map->keyCompare = compare;
  return setCallbacks(map->keyFunc, argument, init, destroy, copy);
}

vtl_Status vtl_TreeMap_setValueFunc(vtl_TreeMap* map, void* argument, vtl_ElementInit init, vtl_ElementDestroy destroy,
                                    vtl_ElementCopy copy) {
  return setCallbacks(map->valueFunc, argument, init, destroy, copy);
}

vtl_Status vtl_TreeMap_put(vtl_TreeMap* map, const void* key, const void* value) {
  VTL_TRY(stageKey(*map, &vtl_TreeMap::insertEntry, key));
  Entry* entry = map->insertEntry;
  if (const vtl_Status status = stage(valueType(*map), valueOf(entry), value); status != VTL_STATUS_OK) {
    keyType(*map).destroy(keyOf(entry));
    return status;
  }
  const vtl_Status status = vtl_RedBlackTree_insert(&map->tree, entry, /*replace=*/1);
  destroyEntry(entry);
  return status;
}

void* vtl_TreeMap_get(vtl_TreeMap* map, const void* key) {
  if (stageKey(*map, &vtl_TreeMap::searchEntry, key) != VTL_STATUS_OK) return nullptr;
  void* entry = vtl_RedBlackTree_get(&map->tree, map->searchEntry);
  keyType(*map).destroy(keyOf(map->searchEntry));
  return entry ? valueOf(entry) : nullptr;
}

vtl_Status vtl_TreeMap_remove(vtl_TreeMap* map, const void* key) {
  VTL_TRY(stageKey(*map, &vtl_TreeMap::searchEntry, key));
  const vtl_Status status = vtl_RedBlackTree_delete(&map->tree, map->searchEntry);
  keyType(*map).destroy(keyOf(map->searchEntry));
  return status;
}

vtl_Status vtl_TreeMap_copy(vtl_TreeMap* dst, const vtl_TreeMap* src) {
  if (dst == src) return VTL_STATUS_OK;
  if (dst->keySize != src->keySize || dst->valueSize != src->valueSize) return VTL_STATUS_BAD_ARGUMENT;

  const vtl_Status status = vtl_TreeMap_clear(dst);
  dst->keyFunc = src->keyFunc;
  dst->keyCompare = src->keyCompare;
  dst->valueFunc = src->valueFunc;
  // A tree's copy takes over its callback argument, and that becomes the owner of every new entry.
  vtl_RedBlackTree model = src->tree;
  model.func.argument = dst;
  return status | vtl_RedBlackTree_copy(&dst->tree, &model);
}

vtl_Status vtl_TreeMap_iterator(const vtl_TreeMap* map, vtl_TreeMapIterator* iterator) {
  iterator->map = map;
  return vtl_RedBlackTree_iterator(&map->tree, &iterator->nodes);
}

int32_t vtl_TreeMapIterator_hasNext(const vtl_TreeMapIterator* iterator) {
  return vtl_RedBlackTreeIterator_hasNext(&iterator->nodes);
}

vtl_Status vtl_TreeMapIterator_next(vtl_TreeMapIterator* iterator, const void** key, const void** value) {
  *key = *value = nullptr;
  const vtl_RedBlackTreeNode* node = vtl_RedBlackTreeIterator_next(&iterator->nodes);
  if (!node) return VTL_STATUS_BAD_STATE;
  *key = keyOf(node->element);
  *value = valueOf(node->element);
  return VTL_STATUS_OK;
}
