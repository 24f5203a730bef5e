// Blending a frame that needs no warp into a target.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// Blends `src` into `dst`, which have the same size and format, UINT8 or semiplanar 4:2:0. The UINT8 `ratioMap` is
/// stretched over them: the share of `dst`, from 0 to 128. `corrMap` is null or of the same size, and adds its value
/// less 128 to the luma of `src` first. The last row of an odd height is left alone. An empty map, or a frame of
/// another size or format than the target or that shares a byte with it, is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_updateImage(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                       const vtl_Image* src, const vtl_Image* ratioMap,
                                                       const vtl_Image* corrMap);
