// What the lock, the condition and the thread share in wrapping POSIX calls behind function slots.
#pragma once

#include "vantil/base/status.h"

namespace vtl {

/// The status of a POSIX call that returns an error number.
inline vtl_Status systemStatus(int error) { return error == 0 ? VTL_STATUS_OK : VTL_STATUS_SYSTEM_FAILURE; }

/// Calls one of an object's function slots, refusing a null object and an empty slot.
template <class Object, class Slot, class... Args>
vtl_Status callSlot(Object* object, Slot Object::*slot, Args... args) {
  if (!object) return VTL_STATUS_BAD_ARGUMENT;
  return object->*slot ? (object->*slot)(object, args...) : VTL_STATUS_BAD_STATE;
}

}  // namespace vtl
