// Blending a frame that needs no warp into a target.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

/// Blends `src` into `dst`, which have the same size and format, UINT8 or semiplanar 4:2:0. The UINT8 `ratioMap` is
/// stretched over them, at any size: the share of `dst`, from 0 to 128. `corrMap` is null or of the ratio map's size,
/// stretched alike, and adds its value less 128 to the luma of `src` first. Plane 0 of each is taken as a byte for
/// each pixel whatever the format. The last row of an odd height is left alone. An empty ratio map, a correction map of
/// another size, a frame of another size or format than the target, a frame or map that shares a byte with the
/// target, an image whose own format and pitch do not lay out the bytes that are read or written in rows that lie
/// apart, or an image of some pixels without a plane that its format has, is BAD_ARGUMENT, and nothing is written.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_updateImage(vtl_ParallelExecutor* exec, vtl_Env* env, vtl_Image* dst,
                                                       const vtl_Image* src, const vtl_Image* ratioMap,
                                                       const vtl_Image* corrMap);
