// How much two aligned frames differ in colour.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// Fills the UINT8 `map`, which both frames must cover, with the largest of the red, green and blue differences.
/// YUV420_SEMIPLANAR frames scale it by 900/1024. YVU420_SEMIPLANAR frames use the Q13 `weights` instead:
/// max(w1 * max(w0 * red, green), w2 * blue). Other or unequal formats are UNSUPPORTED. A map of fewer than two
/// columns, one larger than either frame, that shares a byte with one or whose rows do not lie apart (a pitch shorter
/// than a row), and an image of some pixels without a plane that its format has, are BAD_ARGUMENT, and nothing is
/// written.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_diff(vtl_ParallelExecutor* exec, vtl_Image* map, const vtl_Image* a,
                                                const vtl_Image* b, const uint32_t weights[3]);
