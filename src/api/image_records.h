// The one form of record that the API works with.
#pragma once

#include "vantil/api/image_records.h"
#include "vantil/image/format.h"

namespace vtl {

vantil_ImageEx withTightPitches(const vantil_Image& record, vtl_ImageFormat format);

/// Whether two planes of an image, in its own format, share a byte.
bool planesMeet(const vtl_Image& image);

/// Whether two images of one format share a byte, other than as one image: the same planes at the same pitches.
bool meetOtherThanInPlace(const vtl_Image& a, const vtl_Image& b);

}  // namespace vtl
