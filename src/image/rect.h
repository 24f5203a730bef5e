// The size of a rectangle.
#pragma once

#include "base/fixed_point.h"
#include "vantil/image/image.h"

namespace vtl {

/// A side wraps if 32 bits cannot hold it, so check a caller's rectangle before relying on these.
constexpr int widthOf(const vtl_Rect& rect) { return wrappingSub(rect.right, rect.left); }
constexpr int heightOf(const vtl_Rect& rect) { return wrappingSub(rect.bottom, rect.top); }

constexpr bool isEmpty(const vtl_Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace vtl
