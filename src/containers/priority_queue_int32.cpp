#include "vantil/containers/priority_queue_int32.h"

#include <algorithm>

#include "base/scratch.h"
#include "base/try.h"
#include "containers/sift.h"

static_assert(sizeof(vtl_PriorityQueueInt32) == 24);

namespace vtl {
namespace {

constexpr int32_t kGrowthStep = 4096;

struct IntegerSlots {
  int32_t* data;

  int32_t at(int32_t index) const { return data[index]; }
  void put(int32_t index, int32_t value) const { data[index] = value; }
  static bool outranks(int32_t a, int32_t b) { return a > b; }
};

/// Fills the slot with the last value and moves that to where it belongs.
void removeAt(vtl_PriorityQueueInt32& queue, int32_t index) {
  if (index == --queue.size) return;
  const IntegerSlots slots{queue.data};
  const int32_t last = slots.at(queue.size);
  siftDown(slots, queue.size, index, last);
  if (slots.at(index) == last) siftUp(slots, index, last);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_PriorityQueueInt32(vtl_PriorityQueueInt32* queue, vtl_Env* env) {
  *queue = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_PriorityQueueInt32(vtl_PriorityQueueInt32* queue) {
  vtl_PriorityQueueInt32_clear(queue);
  *queue = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_PriorityQueueInt32_clear(vtl_PriorityQueueInt32* queue) {
  release(queue->env, queue->data);
  queue->size = queue->capacity = 0;
  return VTL_STATUS_OK;
}

vtl_Status vtl_PriorityQueueInt32_init(vtl_PriorityQueueInt32* queue) { return vtl_PriorityQueueInt32_clear(queue); }

vtl_Status vtl_PriorityQueueInt32_recycle(vtl_PriorityQueueInt32* queue) { return vtl_PriorityQueueInt32_clear(queue); }

vtl_Status vtl_PriorityQueueInt32_setCapacity(vtl_PriorityQueueInt32* queue, int32_t capacity) {
  if (capacity <= queue->capacity) return VTL_STATUS_OK;
  int32_t* data = allocate<int32_t>(queue->env, capacity);
  if (!data) return VTL_STATUS_OUT_OF_MEMORY;

  std::copy_n(queue->data, queue->size, data);
  release(queue->env, queue->data);
  queue->data = data;
  queue->capacity = capacity;
  return VTL_STATUS_OK;
}

vtl_Status vtl_PriorityQueueInt32_add(vtl_PriorityQueueInt32* queue, int32_t value) {
  if (queue->size == queue->capacity) VTL_TRY(vtl_PriorityQueueInt32_setCapacity(queue, queue->capacity + kGrowthStep));
  siftUp(IntegerSlots{queue->data}, queue->size++, value);
  return VTL_STATUS_OK;
}

int32_t vtl_PriorityQueueInt32_remove(vtl_PriorityQueueInt32* queue) {
  if (queue->size <= 0) return -1;
  const int32_t greatest = queue->data[0];
  removeAt(*queue, 0);
  return greatest;
}

vtl_Status vtl_PriorityQueueInt32_removeX(vtl_PriorityQueueInt32* queue, int32_t value) {
  if (!queue) return VTL_STATUS_BAD_ARGUMENT;
  const auto index = static_cast<int32_t>(std::find(queue->data, queue->data + queue->size, value) - queue->data);
  if (index == queue->size) return VTL_STATUS_NOT_FOUND;
  removeAt(*queue, index);
  return VTL_STATUS_OK;
}
