#include "vantil/containers/factory.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/fixed_point.h"
#include "base/scratch.h"

/// The start of a chunk, which its elements follow, and of an element while it is free.
struct vtl_FactoryLink {
  vtl_FactoryLink* next;
};

static_assert(sizeof(vtl_Factory) == 48 && sizeof(vtl_Container) == 24);

namespace vtl {
namespace {

using Link = vtl_FactoryLink;

constexpr uint32_t kAlignment = 8;
constexpr int32_t kSmallestGrowth = 8;  // elements

void push(Link*& list, void* memory) { list = new (memory) Link{list}; }
Link* pop(Link*& list) { return std::exchange(list, list->next); }

vtl_Status addChunk(vtl_Factory& factory, uint32_t count) {
  const uint64_t bytes = sizeof(Link) + uint64_t{count} * factory.elementSize;
  uint8_t* chunk = allocate<uint8_t>(factory.env, saturate<int64_t>(bytes));
  if (!chunk) return VTL_STATUS_OUT_OF_MEMORY;

  push(factory.chunks, chunk);
  for (size_t i = 0; i < count; ++i) push(factory.freeList, chunk + sizeof(Link) + i * factory.elementSize);
  factory.capacity += static_cast<int32_t>(count);
  return VTL_STATUS_OK;
}

void releaseChunks(vtl_Factory& factory) {
  while (factory.chunks) {
    Link* chunk = pop(factory.chunks);
    release(factory.env, chunk);
  }
  factory.freeList = nullptr;
  factory.capacity = 0;
  factory.allocatedCount = 0;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_Factory(vtl_Factory* factory, vtl_Env* env) {
  *factory = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_Factory(vtl_Factory* factory) {
  if (factory->referenceCount != 0) return VTL_STATUS_BAD_STATE;
  releaseChunks(*factory);
  return VTL_STATUS_OK;
}

vtl_Status vtl_Factory_init(vtl_Factory* factory, uint32_t growable, uint32_t elementSize, uint32_t initialCount) {
  if (factory->allocatedCount != 0) return VTL_STATUS_BAD_STATE;
  if (elementSize == 0) return VTL_STATUS_BAD_ARGUMENT;
  const uint64_t rounded = roundUp<uint64_t>(elementSize, kAlignment);
  if (rounded > UINT32_MAX) return VTL_STATUS_OUT_OF_MEMORY;

  releaseChunks(*factory);
  factory->growable = growable;
  factory->elementSize = static_cast<uint32_t>(rounded);
  return initialCount != 0 ? addChunk(*factory, initialCount) : VTL_STATUS_OK;
}

void* vtl_Factory_alloc(vtl_Factory* factory) {
  if (!factory->freeList && factory->growable) addChunk(*factory, std::max(factory->capacity, kSmallestGrowth));
  if (!factory->freeList) return nullptr;
  ++factory->allocatedCount;
  return pop(factory->freeList);
}

vtl_Status vtl_Factory_free(vtl_Factory* factory, void* element) {
  if (!element) return VTL_STATUS_OK;
  push(factory->freeList, element);
  --factory->allocatedCount;
  return VTL_STATUS_OK;
}

vtl_Status vtl_construct_Container(vtl_Container* container, vtl_Env* env) {
  *container = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_Container(vtl_Container* container) {
  vtl_Container_recycle(container);
  *container = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Container_init(vtl_Container* container, uint32_t growable, uint32_t elementSize,
                              uint32_t initialCount) {
  vtl_Container_recycle(container);
  if (!growable && (elementSize == 0 || initialCount == 0)) return VTL_STATUS_OK;

  Scratch<vtl_Factory> factory(container->env, 1);
  if (!factory) return VTL_STATUS_OUT_OF_MEMORY;
  vtl_construct_Factory(factory.data(), container->env);
  const vtl_Status status = vtl_Factory_init(factory.data(), growable, elementSize, initialCount);
  // A factory that got as far as being growable lacks only its first chunk, and will try for one again.
  if (status != VTL_STATUS_OK && !factory[0].growable) return status;

  vtl_Container_setFactory(container, factory.keep());
  container->ownsFactory = 1;
  return VTL_STATUS_OK;
}

vtl_Status vtl_Container_setFactory(vtl_Container* container, vtl_Factory* factory) {
  if (container->factory) --container->factory->referenceCount;
  if (std::exchange(container->ownsFactory, 0)) {
    vtl_destruct_Factory(container->factory);
    release(container->env, container->factory);
  }
  container->factory = factory;
  if (factory) ++factory->referenceCount;
  return VTL_STATUS_OK;
}

vtl_Status vtl_Container_recycle(vtl_Container* container) { return vtl_Container_setFactory(container, nullptr); }
