// Images that end at a page that cannot be touched, for calls that read or write them in another format.
#pragma once

#include "support/guarded_block.h"
#include "support/operation_harness.h"

namespace vtl::test {

/// An image of `format` whose planes each end right before a page that cannot be touched, of random pixels; or, for
/// VTL_FORMAT_NONE, a descriptor with a plane of one such byte and pixels, and the pitch 0 that its format gives.
struct PageEndImage {
  PageEndImage(vtl_ImageFormat format, int width, int height)
      : pixels(
            randomImage(width, height, format == VTL_FORMAT_NONE ? vtl_ImageFormat{VTL_FORMAT_UINT8} : format, 0, 9)),
        guarded(pixels),
        none(1, true),
        image(guarded) {
    if (format == VTL_FORMAT_NONE) image = {width, height, VTL_FORMAT_NONE, 1, none.data()};
  }

  /// Whether the call left its pixels as they were.
  bool untouched() const { return image.format == VTL_FORMAT_NONE || samePixels(guarded, pixels); }

  TestImage pixels;
  GuardedImage guarded;
  GuardedBlock none;
  vtl_Image image;
};

}  // namespace vtl::test
