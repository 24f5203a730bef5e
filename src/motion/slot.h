// Puts a function on a typed object into a table whose slots take `void*`.
#pragma once

namespace vtl {

template <auto kFunction>
struct Slot;

/// Converts to the slot's own pointer type, since a call through a pointer of another type would be undefined.
template <class Result, class... Params, Result (*kFunction)(Params...)>
struct Slot<kFunction> {
  template <class SlotResult, class... SlotParams>
  using Pointer = SlotResult (*)(SlotParams...);

  template <class SlotResult, class... SlotParams>
  constexpr operator Pointer<SlotResult, SlotParams...>() const {
    return [](SlotParams... arguments) -> SlotResult { return kFunction(static_cast<Params>(arguments)...); };
  }
};

/// As in `ops.shift = slot<vtl_Mvec6F32_shift>`.
template <auto kFunction>
constexpr Slot<kFunction> slot;

}  // namespace vtl
