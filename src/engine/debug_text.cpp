// The line of text that describes the last merge.
#include <algorithm>
#include <cstdio>

#include "engine/frames.h"
#include "vantil/engine/steps.h"

using namespace vtl;

vtl_Status vtl_ImageStab4_getDebugInfo(const vtl_ImageStab4* engine, char* text) {
  int32_t order[kSlots];
  vtl_ImageStab4_getRecommendedOrder(engine, order, nullptr);
  // The order is listed only as far as there are both merges and frames.
  const int listed = std::min(engine->mergeCount, engine->frameCount);

  // `text` must have room for the whole line, which grows with the frames listed. Each piece
  // starts on the terminator of the one before.
  text +=
      std::sprintf(text, "VANTIL IMAGESTAB4 DEBUGINFO NUM:%d  MERGE_NUM:%d  VALID_NUM:%d  ORDER: ", engine->frameCount,
                   engine->mergeCount, engine->mergedCount);
  for (int k = 0; k < listed; ++k) text += std::sprintf(text, " %d ", order[k]);
  for (int k = 0; k < listed; ++k) {
    const int slot = order[k];
    const double* h = engine->motion[slot].h;
    // The shift is divided by h[8], the scale of the matrix, and printed in Q15 fixed point: 1.5
    // appears as 49152.
    text += std::sprintf(text, " | %d:  FCODE:%d  DX:%d  DY:%d ", slot, engine->failureCode[slot],
                         truncateTo(h[2] * kOneQ15 / h[8]), truncateTo(h[5] * kOneQ15 / h[8]));
    if (k > 0) text += std::sprintf(text, " GHOST:%d ", engine->ghost[slot]);
  }
  return VTL_STATUS_OK;
}
