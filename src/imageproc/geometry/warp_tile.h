// Draws one tile of a warp, with source positions that are linear along its edges and along each row.
#pragma once

#include <cstdint>

#include "vantil/imageproc/warp.h"

namespace vtl {

/// In Q15.
struct WarpPoint {
  int64_t x, y;
};

struct WarpTile {
  vtl_Rect area;                                         // in the destination, which it may leave
  WarpPoint topLeft, bottomLeft, topRight, bottomRight;  // the source positions of the area's corners
};

using TileKernel = void (*)(const vtl_Image& dst, const vtl_Image& src, const WarpTile& tile,
                            const vtl_ImageProcRenderParam& param);

/// The kernel for a UINT8, UINT16, INT32 or semiplanar 4:2:0 source; null for others, or if `dst` does not suit it.
TileKernel tileKernel(vtl_ImageFormat dst, vtl_ImageFormat src);

}  // namespace vtl
