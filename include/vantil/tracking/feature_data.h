// A tracker's base as a block of bytes, so that frames can be tracked against one that is no longer in memory.
//
// The block is in native byte order, without gaps; its numbers have 32 bits:
//
//   the number of levels
//   for each level: the number of points, then their packed block matchers
//   `fullResolution`; unless it is 0, the number of points of that pass and their packed matchers
//   `withImage`; unless it is 0, the pixels of the coarsest level, row after row
//
// It records neither the settings nor its own length. The tracker that loads it needs the same `blockType` and the
// same levels, and **a truncated block cannot be detected**: whoever stores one must keep and check its size.
#pragma once

#include "vantil/tracking/tracker.h"

/// The bytes of the block, rounded up to a multiple of 4. BAD_STATE without a base.
VTL_API vtl_Status vtl_FeatTracker_getFeatDataSize(const vtl_FeatTracker* self, uint32_t* size, int32_t withImage);

/// Writes all of those bytes. The image serves the global search; a band-pass level does not fit into it.
VTL_API vtl_Status vtl_FeatTracker_dumpFeatData(const vtl_FeatTracker* self, void* buffer, int32_t withImage);

/// Gives an initialised tracker the block's base, and keeps its estimate. Without an image, the global search pauses
/// until it has something to compare with. BAD_ARGUMENT for a wrong number of levels, an impossible number of points,
/// a point outside its level or an unusable record. After that, or OUT_OF_MEMORY, the tracker has no points and no
/// base.
VTL_API vtl_Status vtl_FeatTracker_loadFeatData(vtl_FeatTracker* self, const void* buffer);
