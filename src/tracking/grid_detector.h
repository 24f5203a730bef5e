// Finds feature points that are spread over a whole image: the best of each cell of a grid.
#pragma once

#include "vantil/tracking/feature_points.h"

namespace vtl {

struct GridSettings {
  int maxPoints;
  int border;      // no points within half of this from an edge
  bool subdivide;  // leave out weak points, and divide cells until there are enough
  int scale;       // Q15, of the strengths
  int window = 4;  // of the corner response, which knows no other
};

/// Replaces the points of `list` by those of a UINT8 image, strongest first. The executor may be null.
vtl_Status detectGridFeatures(vtl_FeatPntList& list, const vtl_Image& image, const GridSettings& settings,
                              vtl_ParallelExecutor* executor = nullptr);

/// The cells of the finest grid, and so the most points that an image can have without `subdivide`.
int64_t maxUndividedCells(const vtl_Image& image);

}  // namespace vtl
