// The context's operations in the form that the harness runs.
#pragma once

#include "support/operation_harness.h"

namespace vtl::test {

/// `function(context, dst, src, arguments...)`.
template <class Function, class... Arguments>
Operation with(Function function, Arguments... arguments) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return function(on.proc, dst, src, arguments...);
  };
}

inline InPlace inPlaceIfSame(vtl_ImageFormat to, vtl_ImageFormat from) {
  return to == from ? InPlace::kYes : InPlace::kNo;
}

}  // namespace vtl::test
