// Raw frames and a text of the settings, written to a folder for tuning on a device. A dump never fails a call.
#pragma once

#include <ctime>

#include "api/context.h"

namespace vtl {

/// Sends the dumps to another folder, whose name must outlive its use; null restores the device's. For tests.
void redirectDumps(const char* folder);

/// Writes a frame, if the system property for input dumps is set.
void dumpInput(const Context& context, const vtl_Image& frame, timespec time, int index);

/// Writes the context's output and the settings that made it, if the system property for output dumps is set.
void dumpOutput(const Context& context, timespec time);

}  // namespace vtl
