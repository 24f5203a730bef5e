// For modules that put kernels of their own on the kernel queue. A plain loop needs only forEachItem (bands.h).
//
//   vtl_Status filterTile(const Tile& tile);
//   constexpr vtl_PelKernel kFilterTile = taskKernel<const Tile, filterTile>();
#pragma once

#include <atomic>
#include <span>

#include "vantil/concurrent/pel.h"

namespace vtl {

/// The launcher of a kernel whose items `Body` runs.
template <auto Body>
vtl_Status launch(const vtl_PelWorkerInfo* info, void* args, uint32_t* counter, uint32_t end, uint32_t cpuMask,
                  uint32_t* maskApplied) {
  vtl_Status result = VTL_STATUS_OK;
  for (uint32_t index; (index = std::atomic_ref(*counter).fetch_add(1, std::memory_order_relaxed)) < end;) {
    if (!*maskApplied) {
      *maskApplied = cpuMask == 0 || vtl_Syscall_setThreadAffinityMask(nullptr, cpuMask) == VTL_STATUS_OK;
    }
    result |= Body(args, index, info);
  }
  return result;
}

namespace detail {

template <class Args, auto Body>
vtl_Status itemBody(void* args, uint32_t index, const vtl_PelWorkerInfo* info) {
  return Body(*static_cast<Args*>(args), static_cast<int>(index), *info);
}

template <class Args, auto Body>
vtl_Status taskBody(void* args, const vtl_PelWorkerInfo*) {
  return Body(*static_cast<Args*>(args));
}

template <auto TaskBody>
vtl_Status onlyItem(void* args, uint32_t, const vtl_PelWorkerInfo* info) {
  return TaskBody(args, info);
}

}  // namespace detail

/// The kernel whose items are `Body(args, item, info)`, where `args` is the record that it was enqueued with.
template <class Args, vtl_Status (*Body)(Args& args, int item, const vtl_PelWorkerInfo& info)>
constexpr vtl_PelKernel itemKernel() {
  constexpr auto* body = &detail::itemBody<Args, Body>;
  return {launch<body>, {.item = body}};
}

/// The kernel of the task `Body(args)`.
template <class Args, vtl_Status (*Body)(Args& args)>
constexpr vtl_PelKernel taskKernel() {
  constexpr auto* body = &detail::taskBody<Args, Body>;
  return {launch<&detail::onlyItem<body>>, {.task = body}};
}

/// The queue if it is initialised, else null, on which enqueued work runs at once instead of not at all.
vtl_Pel* runningOrNull(vtl_Pel* pel);

/// Waits for the events however long they take, releases each, and returns the OR of their results; with `results`,
/// the OR goes there instead. OK without a running queue, or without events.
vtl_Status finishEvents(vtl_Pel* pel, std::span<const vtl_PelEvent> events, vtl_Status* results = nullptr);

}  // namespace vtl
