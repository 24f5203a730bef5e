// Early return for operations made of steps.
#pragma once

#include "vantil/base/status.h"

/// Runs a step and, unless its status is OK, returns that status from the enclosing function.
#define VTL_TRY(...)                                                                                 \
  do {                                                                                               \
    if (const vtl_Status stepStatus = (__VA_ARGS__); stepStatus != VTL_STATUS_OK) return stepStatus; \
  } while (false)
