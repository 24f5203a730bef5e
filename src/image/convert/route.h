// The one table of conversions, behind both the named converters and the entries that choose among them.
#pragma once

#include "image/format_set.h"
#include "vantil/image/image.h"

namespace vtl {

/// Runs the converter between two families, which must be in the table. A family of one format is taken on trust; of
/// several, the image must have one.
vtl_Status convertAs(FormatSet to, FormatSet from, vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect = nullptr);

/// Runs the converter that is offered for the images' formats; does nothing if these are the same.
vtl_Status convertByFormat(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect);

}  // namespace vtl
