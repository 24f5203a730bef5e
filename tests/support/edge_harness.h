// Calls at the smallest sizes and at the ends of their parameters' ranges, on images that end at a page.
#pragma once

#include <vector>

#include "support/operation_harness.h"

namespace vtl::test {

/// One image of a call: its size and format, whether the call may write it as a temporary, and whether it reads its
/// pixels first, so that they are an input.
struct Shape {
  int width = 0, height = 0;
  vtl_ImageFormat format = VTL_FORMAT_UINT8;
  bool written = false;
  bool readFirst = false;
};

/// Runs `operation` from an image of `src`'s shape into one of `dst`'s, with the other images of `args`, each plane in
/// a block of its own with no padding, every byte set to a pattern: once with each plane's last byte right before a
/// page that cannot be read, once with its first byte right after one, each time without and with workers (pool and
/// queue). The destination, unless it is an input, and the temporaries get a pattern of each run's own. Expects the
/// same status every time; after a refusal, every byte of every block as it was; after a success, in the destination's
/// `writtenPlanes` (0 for every plane) each byte the same every time or each run's own (`sameOrKept`), and no byte
/// changed outside them and the pixels of the temporaries. Returns the status.
vtl_Status expectSoundAtEdges(const Operation& operation, const Shape& dst, const Shape& src,
                              const std::vector<Shape>& args = {}, unsigned writtenPlanes = 0,
                              ReadsDestination reads = ReadsDestination::kNo);

/// The same for an operation that makes its destination an owned image, from an empty one of `dstFormat`: after a
/// refusal the destination is still empty; after a success it holds the same pixels every time, and nothing leaks once
/// it is released. The source changes in no way.
vtl_Status expectOwnedSoundAtEdges(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat);

}  // namespace vtl::test
