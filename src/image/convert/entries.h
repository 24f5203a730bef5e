// The three exported names of a converter that can take a rectangle.
#pragma once

#include "vantil/image/image.h"

/// Defines `name`, `name_withRect` and `name_inRect`, each a call of `convert(families..., dst, src[, rect])`. The
/// plain name passes no rectangle, and `_inRect` is `_withRect` under another name.
#define VTL_CONVERTER_WITH_RECT(name, convert, ...)                                                \
  vtl_Status name(vtl_Image* dst, const vtl_Image* src) { return convert(__VA_ARGS__, dst, src); } \
  vtl_Status name##_withRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {               \
    return convert(__VA_ARGS__, dst, src, rect);                                                   \
  }                                                                                                \
  vtl_Status name##_inRect(vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect) {                 \
    return name##_withRect(dst, src, rect);                                                        \
  }
