// The one form of record that the API works with.
#pragma once

#include "vantil/api/image_records.h"
#include "vantil/image/format.h"

namespace vtl {

vantil_ImageEx withTightPitches(const vantil_Image& record, vtl_ImageFormat format);

}  // namespace vtl
