// How the items of one kernel are shared out among the workers that run it.
#pragma once

#include <span>

#include "vantil/concurrent/pel.h"

namespace vtl {

/// Gives each worker an equal share of the items or, for stealing, all of them to the first.
void divideAmong(std::span<vtl_PelRange> ranges, uint32_t itemCount, bool stealing);

/// Runs a slot's items as `worker` until none is left to claim, and returns the OR of their results.
vtl_Status claimAndRunItems(vtl_Pel& pel, vtl_PelEventSlot& slot, int worker, uint32_t cpuMask, bool maskApplied);

}  // namespace vtl
