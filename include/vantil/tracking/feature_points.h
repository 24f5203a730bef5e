// Feature points: an image is tiled with square cells, and each cell gives its strongest corner.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/image/image.h"

typedef struct vtl_FeatPnt {
  int32_t cellLeft, cellTop, cellRight, cellBottom;  ///< the cell it came from; right and bottom are exclusive
  int32_t x, y;                                      ///< a multiple of the response image's step
  int32_t matchedX, matchedY;                        ///< for block-matching detection; 0 until then
  int32_t strength;                                  ///< 0 to 255
  int32_t blockMean, weight;                         ///< for block-matching detection; 0 until then
} vtl_FeatPnt;

typedef struct vtl_FeatPntList {
  vtl_FeatPnt* points;
  int32_t count;
  int32_t capacity;
  vtl_Env* heap;
} vtl_FeatPntList;

/// An empty list that already holds the memory for `capacity` points, until it is destructed.
VTL_API vtl_Status vtl_construct_FeatPntList(vtl_FeatPntList* list, int32_t capacity, vtl_Env* heap);
VTL_API vtl_Status vtl_destruct_FeatPntList(vtl_FeatPntList* list);

/// Empties the list and keeps its memory.
VTL_API vtl_Status vtl_FeatPntList_init(vtl_FeatPntList* list);

/// Appends a copy and returns the new count; BAD_STATE if the list is full.
VTL_API vtl_Status vtl_FeatPntList_add(vtl_FeatPntList* list, const vtl_FeatPnt* record);

/// Appends the point of `cell`, in pixels, with the largest response, the last of equals. Its strength is the fourth
/// root of the response times the Q15 `scale`. Returns as `add` does, or BAD_STATE if the cell has no response or,
/// with `rejectWeak`, a strength under 6. BAD_ARGUMENT for a cell without samples or outside `response`, and for a
/// response whose rows do not start on whole words.
VTL_API vtl_Status vtl_FeatPntList_addFeatPnt(vtl_FeatPntList* list, const vtl_Rect* cell, const vtl_Image* response,
                                              int32_t step, int32_t rejectWeak, int32_t scale);

/// Sorts by falling strength, equals in the order they had, and keeps the first `max`, which is at least 1.
VTL_API vtl_Status vtl_FeatPntList_strip(vtl_FeatPntList* list, int32_t max);

/// Appends the points of the quadrants of point `index`'s cell, except weak ones, then moves the list's last point
/// into its place. BAD_STATE for a cell with a side under two steps; BAD_ARGUMENT, with nothing changed, for a response
/// that lacks any of the cell's samples, has pixels but no plane, or has rows that do not start on whole words.
VTL_API vtl_Status vtl_FeatPntList_div(vtl_FeatPntList* list, int32_t index, const vtl_Image* response, int32_t step,
                                       int32_t scale);

/// Makes `out` an INT32 image of the corner response, det - trace^2 / 16 within 0 to INT32_MAX, at every `step`-th
/// pixel of the UINT8 `src`. It is 0 within `border` / 2 of the edges and wherever the window would leave the image.
/// `window` must be 4 and `border` at least 2, `src` must have its plane if it has pixels, and `out` must be neither
/// `src` nor the owner of a block that holds a byte of it; else BAD_ARGUMENT, with `out` as it was.
VTL_API vtl_Status vtl_calcFeatImage(vtl_Image* out, const vtl_Image* src, int32_t step, int32_t border,
                                     int32_t window);

/// Fills the list with at most `max` points of `src`, strongest first, from a grid of about `max` cells. Cells are
/// taken from the top until the list is full. With `subdivide`, weak points are left out and cells are divided until
/// there are enough. An image with a side under 24 has no points. `executor` may be null. BAD_ARGUMENT, with the list
/// as it was, for an image with pixels but no plane.
VTL_API vtl_Status vtl_FeatTrackerFeatPntList_calc(vtl_FeatPntList* list, const vtl_Image* src, int32_t max,
                                                   int32_t border, int32_t subdivide, int32_t scale, int32_t window,
                                                   vtl_ParallelExecutor* executor);

/// Local contrast: 128 plus each pixel's difference from the mean of its 5 x 5 neighbourhood, in plane 0 of two 8-bit
/// luma images of one size. `dst` may be `src` or share bytes with it in any way; `src` then takes a copy from its
/// heap. BAD_ARGUMENT, with nothing written, for an image with pixels but a null plane that its format has, and for a
/// `dst` whose rows of plane 0 do not lie apart (a pitch shorter than a row).
VTL_API vtl_Status vtl_ImageUint8_calcLocalY(vtl_Image* dst, const vtl_Image* src);
