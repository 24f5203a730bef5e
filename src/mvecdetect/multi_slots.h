// What every use of the joint aligner's slots checks first.
#pragma once

#include "vantil/mvecdetect/multi_detector.h"

namespace vtl {

/// The ring of recent frames needs a slot at least.
constexpr bool isValidBaseNum(int baseNum, int slots) { return baseNum >= 0 && baseNum < slots; }

inline vtl_Status checkSlots(const vtl_MvecDetectMulti* mdm) {
  if (!mdm) return VTL_STATUS_BAD_ARGUMENT;
  if (!mdm->trackers) return VTL_STATUS_BAD_STATE;
  return isValidBaseNum(mdm->baseNum, mdm->slotNum) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace vtl
