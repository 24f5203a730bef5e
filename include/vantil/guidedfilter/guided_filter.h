// An edge-preserving smoother of 8-bit luma that uses the image as its own guide.
//
// Each pixel becomes a * I + b. The coefficients are fitted to the local mean and variance on a grid that is shrunk by
// 2^numShrink, and interpolated back. A variance well under epsilon, in grey levels squared, counts as noise.
//
// Every function that returns a status gives BAD_ARGUMENT for a null argument, unless it says otherwise.
#pragma once

#include "vantil/guidedfilter/coefficients.h"
#include "vantil/imageproc/queue_resize.h"

enum { VTL_GUIDED_FILTER_MAX_WINDOW = 101 };

typedef struct vtl_GuidedFilterParam {
  uint32_t useEpsilonMap;  ///< whether getBufferSize counts the room for a map
  uint32_t numShrink;      ///< 0, 1 or 2; init takes a larger one, with which a call can only copy
} vtl_GuidedFilterParam;

/// One filter serves one call at a time.
typedef struct vtl_GuidedFilter {
  vtl_Env* env;
  vtl_Pel* pel;  ///< not owned; null runs everything on the calling thread
  vtl_GuidedFilterCoeff coeff;
  int32_t width, height;
  vtl_Image dstPlane, srcPlane;  ///< views of the last call's luma planes
  vtl_Image coefA, coefB;        ///< UINT8 on the grid; a is Q7
  vtl_Image sumI;                ///< UINT16 block sums of the guide; empty without shrinking
  vtl_Image sumI2;               ///< INT32 block sums of its squares; UINT16 without shrinking
  vtl_Image srcView, dstView;    ///< at `rect`

  vtl_Image coefAView, coefBView, sumIView, sumI2View;  ///< at `shrunkRect`

  vtl_Rect rect;        ///< the pixels that are filtered
  vtl_Rect shrunkRect;  ///< the same on the grid
  vtl_GuidedFilterParam param;
  vtl_ImageProc2 imageProc2;
  vtl_Image epsMap, epsMapView;  ///< the epsilon map on the grid, during a call
} vtl_GuidedFilter;

/// Room for a map, and a grid of a quarter of the width and height.
VTL_API vtl_Status vtl_GuidedFilterParam_setDefault(vtl_GuidedFilterParam* param);

/// The heap bytes of a filter's images, or 0xFFFFFFFF if 32 bits cannot count them. The format makes no difference,
/// and `param` must not be null.
VTL_API uint32_t vtl_GuidedFilter_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format,
                                                const vtl_GuidedFilterParam* param);

/// An empty filter on `env`. Allocates nothing.
VTL_API vtl_Status vtl_construct_GuidedFilter(vtl_GuidedFilter* gf, vtl_Env* env);

/// Recycles the filter and zeroes it.
VTL_API vtl_Status vtl_destruct_GuidedFilter(vtl_GuidedFilter* gf);

/// Recycles, allocates the working images and selects the whole of `width` x `height`. What was allocated before an
/// OUT_OF_MEMORY stays until the next recycle.
VTL_API vtl_Status vtl_GuidedFilter_init(vtl_GuidedFilter* gf, int32_t width, int32_t height,
                                         const vtl_GuidedFilterParam* param);

/// Releases the working images, and forgets the size and the parameters.
VTL_API vtl_Status vtl_GuidedFilter_recycle(vtl_GuidedFilter* gf);

/// Chooses the kernel queue, or none. Call it after init, which takes the queue away from the resizing of the map.
VTL_API vtl_Status vtl_GuidedFilter_setPel(vtl_GuidedFilter* gf, vtl_Pel* pel);

/// Restricts the filter to `rect`, widened to whole grid blocks and cut at the right and bottom edges. Null selects
/// nothing, which every execute call refuses.
VTL_API vtl_Status vtl_GuidedFilter_setRect(vtl_GuidedFilter* gf, const vtl_Rect* rect);

/// Filters the rectangle of the luma of `src` into that of `dst`, or in place if `dst` is null or `src`. Each point is
/// smoothed along those of eight lines, about `window` / 2 pixels long, that cross no edge. Lumas that share a byte
/// other than in place, with the same first byte and pitch, are BAD_ARGUMENT here and in every execute call; rows that
/// go upward (a negative pitch) are taken.
///
/// A window up to 1, or an epsilon within +-1e-12, only copies. UNSUPPORTED for an image without a luma plane and,
/// unless the call only copies, for a `numShrink` above 2. BAD_ARGUMENT for an image without a plane that its format
/// has, a `dst` whose rows overlap in any plane (a pitch shorter than a row), a window above the maximum, and a
/// rectangle that is empty, leaves an image, is lower than a line or, with shrinking, is narrower than a grid block or
/// lower than one and two rows.
VTL_API vtl_Status vtl_GuidedFilter_execute(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                            float eps);

/// The same with an epsilon of `eps` * m / 32, where m comes from a UINT8 map of any size that is stretched over the
/// whole image. Takes the map's shrunk copy from the heap; after a failure it stays until the next call or recycle. A
/// map with pixels but without a plane of its format is BAD_ARGUMENT, with nothing written, also where the call only
/// copies.
VTL_API vtl_Status vtl_GuidedFilter_execute_with_epsilon_map(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                             const vtl_Image* map, int32_t window, float eps);

/// As execute, with one square of `window` pixels a side in place of the lines.
VTL_API vtl_Status vtl_GuidedFilter_execute_square(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src, int32_t window,
                                                   float eps);

/// As execute, with the coefficients fitted by `eps2` to a guide that `eps1` has smoothed. Without shrinking, that
/// guide replaces the rectangle of `src`, whose luma rows must then lie apart (BAD_ARGUMENT, unless the call only
/// copies); the first step alone does the same.
VTL_API vtl_Status vtl_GuidedFilter_execute_two_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                     int32_t window, float eps1, float eps2);

/// The halves of execute_two_step. The first leaves `dst` alone unless it only copies. The second works on the images
/// of the call before it, which must still exist, and which a refused call in between leaves it; of its own it only
/// looks whether they are null.
VTL_API vtl_Status vtl_GuidedFilter_execute_first_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                       int32_t window, float eps1);
VTL_API vtl_Status vtl_GuidedFilter_execute_second_step(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                        int32_t window, float eps2);

/// As execute_two_step, but the first step smooths each grid block on its own. UNSUPPORTED without shrinking.
VTL_API vtl_Status vtl_GuidedFilter_execute_two_step_lite(vtl_GuidedFilter* gf, vtl_Image* dst, vtl_Image* src,
                                                          int32_t window, float eps1, float eps2);
